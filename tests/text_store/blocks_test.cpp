// Paragraph blocks: declaring, folding, unfolding and removing them.
#include "text_store/StoreTestUtil.h"

#include <algorithm>
#include <array>
#include <random>

namespace vela::test {
namespace {

// A control holding n one-line paragraphs "p0" .. "p<n-1>".
std::unique_ptr<TVelaMemo> Paragraphs(int n) {
    std::string text;
    for (int k = 0; k < n; ++k) text += (k ? "\r\np" : "p") + std::to_string(k);
    return MemoWith(text);
}

// The blocks as nested ranges of whole paragraphs; a paragraph's level is the number of blocks
// holding it, and it is hidden when a folded block holds it below that block's first paragraph.
struct BlockModel {
    struct Block {
        int32_t start, stop, depth;
        bool collapsed;
    };
    int32_t count;
    std::vector<Block> blocks;

    bool Holds(const Block& b, int32_t p) const { return b.start <= p && p <= b.stop; }
    int32_t Level(int32_t p) const {
        return static_cast<int32_t>(
            std::count_if(blocks.begin(), blocks.end(), [&](auto& b) { return Holds(b, p); }));
    }
    Block* At(int32_t p, int32_t depth) {
        for (Block& b : blocks)
            if (Holds(b, p) && b.depth == depth) return &b;
        return nullptr;
    }
    int32_t StartLevel(int32_t p) const {
        return static_cast<int32_t>(
            std::count_if(blocks.begin(), blocks.end(), [&](auto& b) { return Holds(b, p) && b.start < p; }));
    }
    // Blocks inside [start, stop] deeper than depth go (they are flattened into the new level).
    void DropInner(int32_t start, int32_t stop, int32_t depth) {
        std::erase_if(blocks, [&](auto& b) { return b.depth > depth && b.start >= start && b.stop <= stop; });
    }
    void Make(int32_t s, int32_t e) {
        const int32_t a = Level(s);
        if (s >= e || a >= 31) return;
        DropInner(s, e, a);
        blocks.push_back({s, e, a + 1, false});
    }
    void Remove(int32_t p) {
        const int32_t L = Level(p);
        if (L == 0) return;
        const Block b = *At(p, L);
        DropInner(b.start, b.stop, L - 1);
    }
    // What CollapseExpandBlock changes: nothing unless a block of that level (or the innermost one,
    // for a deeper level) starts at the paragraph.
    void Fold(int32_t s, int32_t level, bool collapse) {
        const int32_t a = std::min(Level(s), level);
        if (StartLevel(s) < a) At(s, a)->collapsed = collapse;
    }
};

// Per paragraph: level, level before it, level after it, collapsed flags (bit n-1 for level n), hidden.
using Row = std::array<int32_t, 5>;

std::vector<Row> StoreRows(TParagraphsList& list) {
    std::vector<Row> rows;
    for (int32_t p = 0; p < list.Count(); ++p) {
        const ParInfo& par = *list.Par(p);
        const int32_t level = BlockLevel(par.BlockState);
        int32_t collapsed = 0;
        for (int32_t lv = 1; lv <= level; ++lv) collapsed |= vmsGetParCollapsed(par, lv) << (lv - 1);
        rows.push_back({level, vmsGetParBlockStartLevel(par), vmsGetParBlockEndLevel(par), collapsed,
                        par.ParState.Contains(vmpHidden)});
    }
    return rows;
}

std::vector<Row> ModelRows(const BlockModel& m) {
    std::vector<Row> rows(m.count, Row{});
    for (const auto& b : m.blocks)
        for (int32_t p = b.start; p <= b.stop; ++p) {
            Row& r = rows[p];
            ++r[0];
            r[1] += b.start < p;
            r[2] += b.stop > p;
            r[3] |= b.collapsed << (b.depth - 1);
            r[4] |= b.collapsed && b.start < p;
        }
    return rows;
}

void ExpectMatches(TParagraphsList& list, const BlockModel& m) {
    try {
        CheckAll(list);
    } catch (const tk::Exception& e) {
        FAIL() << Utf8(e.Message());
    }
    ASSERT_EQ(StoreRows(list), ModelRows(m));
}

TEST(Blocks, MakeAndFoldOnLevelZero) {
    auto memo = Paragraphs(12);
    TParagraphsList& list = *memo->fParagraphs;
    list.MakeCollapsibleBlock(5, 5); // a block needs two paragraphs at least
    EXPECT_EQ(BlockLevel(list.Par(5)->BlockState), 0);
    list.MakeCollapsibleBlock(5, 9);
    CheckAll(list);
    const ParInfo& start = *list.Par(5);
    EXPECT_EQ(BlockLevel(start.BlockState), 1);
    EXPECT_TRUE(start.BlockState.Contains(vmbStartBlock));
    EXPECT_FALSE(start.HasExtra());
    EXPECT_TRUE(list.Par(9)->BlockState.Contains(vmbEndBlock));
    EXPECT_EQ(vmsGetParBlockEndLevel(*list.Par(9)), 0);

    EXPECT_FALSE(list.CollapseExpandBlock(6, 1, true)); // no block starts there
    EXPECT_TRUE(list.CollapseExpandBlock(5, 1, true));
    CheckAll(list);
    EXPECT_EQ(list.fVisibleLineCount, 8);
    EXPECT_EQ(+list.Par(10)->StartLine, 6);
    for (int p = 6; p <= 9; ++p) EXPECT_EQ(+list.Par(p)->StartLine, 6) << p; // the next visible line
    int32_t s, e, bar;
    bool collapsed;
    vmsGetParLevels(*list.Par(5), 0, s, e, bar, collapsed);
    EXPECT_EQ((std::vector<int32_t>{s, e, bar, collapsed}), (std::vector<int32_t>{0, 1, 1, 1}));
    vmsGetParLevels(*list.Par(2), 0, s, e, bar, collapsed);
    EXPECT_EQ((std::vector<int32_t>{s, e, bar, collapsed}), (std::vector<int32_t>{0, 0, 0, 0}));

    // Removing a folded block shows its paragraphs first.
    list.RemoveCollapsibleBlock(7);
    CheckAll(list);
    EXPECT_EQ(list.fVisibleLineCount, 12);
    for (int p = 0; p < 12; ++p) EXPECT_EQ(list.Par(p)->BlockState.bits, 0) << p;
}

TEST(Blocks, ExpandingAnOuterBlockKeepsAnInnerOneFolded) {
    auto memo = Paragraphs(10);
    TParagraphsList& list = *memo->fParagraphs;
    list.MakeCollapsibleBlock(1, 8);
    list.MakeCollapsibleBlock(3, 5);
    EXPECT_TRUE(list.CollapseExpandPar(4, 2, 2, true));
    EXPECT_TRUE(list.CollapseExpandPar(4, 1, 1, true));
    CheckAll(list);
    EXPECT_EQ(list.fVisibleLineCount, 3);
    EXPECT_TRUE(list.CollapseExpandBlock(1, 1, false));
    CheckAll(list);
    for (int p = 0; p < 10; ++p) EXPECT_EQ(list.Par(p)->ParState.Contains(vmpHidden), p == 4 || p == 5) << p;
}

TEST(Blocks, FoldingKeepsTheWrappedLinesOfTheFirstParagraph) {
    // The first paragraph of a folded block stays on screen with every one of its display lines.
    auto memo = Paragraphs(6);
    TParagraphsList& list = *memo->fParagraphs;
    ParInfo& first = *list.Par(1);
    SetParExtras(first);
    TLinesList lines;
    lines.LLPar = &first;
    lines.SetCount(3);
    for (int32_t l = 0; l < 3; ++l) {
        LineInfo li = lines.GetItem(l);
        li.Start = l; // "p1" as "p", "1" and an empty last line
        li.Stop = l == 0 ? 1 : 2;
        lines.SetItem(l, li);
    }
    list.UpdateLines(2, 2);
    list.fTrueLineCount += 2;
    list.fVisibleLineCount += 2;
    list.MakeCollapsibleBlock(1, 4);
    EXPECT_NO_THROW(CheckAll(list));
    EXPECT_TRUE(list.CollapseExpandBlock(1, 1, true));
    EXPECT_NO_THROW(CheckAll(list));
    EXPECT_EQ(list.fVisibleLineCount, 5); // p0, the three lines of p1, p5
    EXPECT_EQ(+list.Par(5)->StartLine, 4);
    EXPECT_TRUE(list.CollapseExpandBlock(1, 1, false));
    EXPECT_NO_THROW(CheckAll(list));
    EXPECT_EQ(list.fVisibleLineCount, 8);
}

// One operation on the store and the model: m = make(a, b); r = remove(a); f / u = fold / unfold
// the block at a of level b; F / U = fold / unfold levels b .. c of the blocks holding a.
struct Op {
    char kind;
    int32_t a, b, c;
};

std::string Describe(const Op& op) {
    return std::string(1, op.kind) + " " + std::to_string(op.a) + " " + std::to_string(op.b) + " " +
           std::to_string(op.c);
}

std::vector<int32_t> HiddenColumn(const BlockModel& m) {
    std::vector<int32_t> hidden;
    for (const Row& r : ModelRows(m)) hidden.push_back(r[4]);
    return hidden;
}

void Apply(TParagraphsList& list, BlockModel& m, const Op& op) {
    const std::vector<int32_t> before = HiddenColumn(m);
    bool result = false;
    switch (op.kind) {
    case 'm':
        list.MakeCollapsibleBlock(op.a, op.b);
        m.Make(op.a, op.b);
        break;
    case 'r':
        list.RemoveCollapsibleBlock(op.a);
        m.Remove(op.a);
        break;
    case 'f':
    case 'u':
        result = list.CollapseExpandBlock(op.a, op.b, op.kind == 'f');
        m.Fold(op.a, op.b, op.kind == 'f');
        break;
    default: {
        result = list.CollapseExpandPar(op.a, op.b, op.c, op.kind == 'F');
        const int32_t L = m.Level(op.a);
        for (int32_t lv = std::max(1, std::min(op.b, L)); lv <= std::min(op.c, L); ++lv)
            m.At(op.a, lv)->collapsed = op.kind == 'F';
    }
    }
    if (op.kind != 'm' && op.kind != 'r') {
        ASSERT_EQ(result, HiddenColumn(m) != before);
    }
    ExpectMatches(list, m);
}

void RunOps(int32_t n, const std::vector<Op>& ops) {
    auto memo = Paragraphs(n);
    TParagraphsList& list = *memo->fParagraphs;
    BlockModel m{n, {}};
    for (const Op& op : ops) {
        Apply(list, m, op);
        if (testing::Test::HasFatalFailure()) FAIL() << "at " << Describe(op);
    }
}

// Each case once failed the random test below: the shortest sequence that showed the fault.
TEST(Blocks, RegressionSequences) {
    struct Case {
        const char* name;
        int32_t paragraphs;
        std::vector<Op> ops;
    };
    const Case cases[] = {
        {"a removed block takes the blocks nested at its start along, with their count",
         3,
         {{'m', 0, 2, 0}, {'m', 0, 1, 0}, {'r', 2, 0, 0}, {'m', 0, 2, 0}, {'m', 0, 2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunOps(c.paragraphs, c.ops);
    }
}

// A random operation that keeps blocks nested: a new block lies inside the innermost one holding its
// start and never cuts another block in two.
Op RandomOp(std::mt19937& rng, BlockModel& m) {
    auto rnd = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    const int kind = rnd(0, 9);
    const int32_t p = rnd(0, m.count - 1);
    if (kind < 4) {
        const int32_t a = m.Level(p);
        const int32_t limit = a > 0 ? m.At(p, a)->stop : m.count - 1;
        int32_t e = p < limit ? rnd(p + 1, limit) : p;
        for (bool moved = true; moved;) {
            moved = false;
            for (const auto& b : m.blocks)
                if (b.depth == a + 1 && b.start > p && b.start <= e && b.stop > e) e = b.stop, moved = true;
        }
        return {'m', p, e, 0};
    }
    if (kind < 6) return {'r', p, 0, 0};
    const bool collapse = rnd(0, 1);
    if (kind < 8) return {collapse ? 'f' : 'u', p, rnd(0, m.Level(p) + 1), 0};
    return {collapse ? 'F' : 'U', p, rnd(0, 3), rnd(0, 4)};
}

TEST(Blocks, RandomSequencesMatchANestedRangeModel) {
    for (uint32_t seed = 1; seed <= 800; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const int32_t n = std::uniform_int_distribution<int32_t>(3, 16)(rng);
        auto memo = Paragraphs(n);
        TParagraphsList& list = *memo->fParagraphs;
        for (int32_t p = 0; p < n; ++p)
            if (rng() % 4 == 0) vmsSetParForegnd(*list.Par(p), 0x123456); // an extension on some
        BlockModel m{n, {}};
        std::vector<Op> ops;
        for (int step = 0; step < 60; ++step) {
            ops.push_back(RandomOp(rng, m));
            Apply(list, m, ops.back());
            if (testing::Test::HasFatalFailure()) {
                std::string all;
                for (const Op& op : ops) all += Describe(op) + "; ";
                FAIL() << n << " paragraphs: " << all;
            }
        }
    }
}

// Hidden exactly when the first paragraph of a block holding it below that paragraph is folded.
bool HiddenByAFold(TParagraphsList& list, int32_t p) {
    for (int32_t lv = 1; lv <= vmsGetParBlockStartLevel(*list.Par(p)); ++lv) {
        int32_t s = p;
        while (s > 0 && vmsGetParBlockStartLevel(*list.Par(s)) >= lv) --s;
        if (vmsGetParCollapsed(*list.Par(s), lv)) return true;
    }
    return false;
}

TEST(Blocks, RandomEditsKeepFoldsWhole) {
    // Edits anywhere, across block starts and ends, between random block operations.
    const char16_t* const texts[] = {u"", u"z", u"\r\n", u"q\rw", u"\n\n"};
    for (uint32_t seed = 1; seed <= 1500; ++seed) {
        std::mt19937 rng(seed);
        auto memo = Paragraphs(12);
        TParagraphsList& list = *memo->fParagraphs;
        std::string log;
        for (int step = 0; step < 60; ++step) {
            const int32_t n = list.Count();
            const int32_t a = rng() % n, b = rng() % n, op = rng() % 6;
            if (op == 0) {
                // Only blocks that nest: inside the block holding the first paragraph, and not
                // cutting a deeper one.
                const int32_t lo = std::min(a, b), hi = std::max(a, b);
                const int32_t level = BlockLevel(list.Par(lo)->BlockState);
                bool nests = vmsGetParBlockEndLevel(*list.Par(hi)) <= level;
                for (int32_t q = lo; q < hi; ++q)
                    nests = nests && vmsGetParBlockEndLevel(*list.Par(q)) >= level;
                if (!nests) continue;
                list.MakeCollapsibleBlock(lo, hi);
                log += "m" + std::to_string(lo) + "," + std::to_string(hi) + " ";
            } else if (op == 1) {
                list.RemoveCollapsibleBlock(a);
                log += "r" + std::to_string(a) + " ";
            } else if (op == 2) {
                const int32_t level = 1 + rng() % 4;
                const bool collapse = rng() % 2;
                list.CollapseExpandPar(a, level, level + rng() % 2, collapse);
                log += (collapse ? "F" : "U") + std::to_string(a) + " ";
            } else {
                const int32_t from = rng() % (list.fTextLen + 1),
                              to = std::min(list.fTextLen, from + int32_t(rng() % 8));
                TVelaNavigator x(memo.get()), y(memo.get());
                x.SetPos(from);
                y.SetPos(to);
                // Not between the two characters of a break.
                if (x.ParOffset() > GetParLength(*x.Par()) || y.ParOffset() > GetParLength(*y.Par()))
                    continue;
                int32_t length, lines;
                bool removed;
                list.InsertBuf(texts[rng() % 5], x, y, false, false, length, lines, removed);
                log += "e" + std::to_string(from) + "-" + std::to_string(to) + " ";
            }
            try {
                CheckAll(list);
            } catch (const tk::Exception& e) {
                FAIL() << "seed " << seed << ": " << log << Utf8(e.Message());
            }
            for (int32_t p = 0; p < list.Count(); ++p)
                if (list.Par(p)->ParState.Contains(vmpHidden) != HiddenByAFold(list, p))
                    FAIL() << "seed " << seed << ": " << log << "paragraph " << p;
        }
    }
}

} // namespace
} // namespace vela::test
