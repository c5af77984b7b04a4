// Paragraph blocks: declaring, folding, unfolding and removing them.
#include "text_store/StoreTestUtil.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <random>

namespace vela::test {
namespace {

// A control holding n one-line paragraphs "p0" .. "p<n-1>", perChunk records to a chunk.
std::unique_ptr<TTestHost> Paragraphs(int n, uint16_t perChunk = vmParsPerChunk) {
    std::string text;
    for (int k = 0; k < n; ++k) text += (k ? "\r\np" : "p") + std::to_string(k);
    return MemoWith(text, false, perChunk);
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

// Lays visible paragraph p out on k display lines: one character on each but the last.
void Wrap(TParagraphsList& list, int32_t p, int32_t k) {
    ParInfo& par = *list.Par(p);
    SetParExtras(par);
    TLinesList lines;
    lines.LLPar = &par;
    lines.SetCount(k);
    for (int32_t l = 0; l < k; ++l) {
        LineInfo li = lines.GetItem(l);
        li.Start = l;
        li.Stop = l == k - 1 ? GetParLength(par) : l + 1;
        lines.SetItem(l, li);
    }
    list.UpdateLines(p + 1, k - 1);
    list.fTrueLineCount += k - 1;
    list.fVisibleLineCount += k - 1;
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
    Wrap(list, 1, 3); // "p1" as "p", "1" and an empty last line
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

// check false leaves the store unread, so that folds deferred chunk by chunk stay deferred.
void Apply(TParagraphsList& list, BlockModel& m, const Op& op, bool check = true) {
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
    if (check) ExpectMatches(list, m);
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

// With a few records to a chunk, folds of whole chunks are deferred and dropped again by the unfold
// when nothing read the chunk in between; the store is compared with the model only now and then.
TEST(Blocks, RandomSequencesOnSmallChunksMatchTheModel) {
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const int32_t n = std::uniform_int_distribution<int32_t>(6, 40)(rng);
        auto memo = Paragraphs(n, static_cast<uint16_t>(2 + seed % 3));
        TParagraphsList& list = *memo->fParagraphs;
        for (int32_t p = 0; p < n; ++p)
            if (rng() % 5 == 0) Wrap(list, p, 2 + static_cast<int32_t>(rng() % 3));
        BlockModel m{n, {}};
        // Folds and unfolds of the blocks made first, many in a row unread.
        for (int k = 0; k < 6; ++k) Apply(list, m, RandomOp(rng, m));
        std::vector<Op> ops;
        for (int step = 0; step < 80; ++step) {
            Op op = RandomOp(rng, m);
            if (op.kind == 'm' || op.kind == 'r')
                op = {rng() % 2 ? 'f' : 'u', op.a, 1 + static_cast<int32_t>(rng() % 3), 0};
            ops.push_back(op);
            const bool check = step % 7 == 6 || step == 79;
            Apply(list, m, op, check);
            if (check) {
                ASSERT_EQ(
                    list.fVisibleLineCount, list.fTrueLineCount - [&] {
                        int32_t hidden = 0;
                        for (int32_t p = 0; p < n; ++p)
                            if (list.Par(p)->ParState.Contains(vmpHidden))
                                hidden += GetLineCount(*list.Par(p));
                        return hidden;
                    }());
            }
            if (testing::Test::HasFatalFailure()) {
                std::string all;
                for (const Op& o : ops) all += Describe(o) + "; ";
                FAIL() << n << " paragraphs: " << all;
            }
        }
    }
}

// Folding a block over many chunks defers them; unfolding it unread restores every record, and a
// record read in between carries its fold out in its chunk alone.
TEST(Blocks, DeferredFoldsAreDroppedOrCarriedOut) {
    for (bool readBetween : {false, true}) {
        SCOPED_TRACE(readBetween);
        auto memo = Paragraphs(60, 4);
        TParagraphsList& list = *memo->fParagraphs;
        Wrap(list, 30, 3);
        list.MakeCollapsibleBlock(1, 57);
        list.MakeCollapsibleBlock(20, 24); // an inner block, folded first
        ASSERT_TRUE(list.CollapseExpandBlock(20, 2, true));
        CheckAll(list);
        const std::vector<Row> inner = StoreRows(list);
        const int32_t lines = list.fVisibleLineCount;
        ASSERT_TRUE(list.CollapseExpandBlock(1, 1, true));
        EXPECT_EQ(list.fVisibleLineCount, 4); // paragraphs 0, 1, 58 and 59 show
        EXPECT_EQ(list.ParStartLine(40), 2);  // a deferred record reads its line
        if (readBetween) {
            EXPECT_TRUE(list.Par(41)->ParState.Contains(vmpHidden));
        }
        ASSERT_TRUE(list.CollapseExpandBlock(1, 1, false));
        EXPECT_EQ(list.fVisibleLineCount, lines);
        CheckAll(list);
        EXPECT_EQ(StoreRows(list), inner);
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

const char16_t* const kEditTexts[] = {u"", u"z", u"\r\n", u"q\rw", u"\n\n"};

// Between the two characters of a break there is no position to edit at.
bool Editable(TTestHost& memo, int32_t pos) {
    TVelaNavigator x(&memo);
    x.SetPos(pos);
    return x.ParOffset() <= GetParLength(*x.Par());
}

void EditAt(TTestHost& memo, int32_t from, int32_t to, int32_t text) {
    TVelaNavigator x(&memo), y(&memo);
    x.SetPos(from);
    y.SetPos(to);
    int32_t length, lines;
    bool removed;
    memo.fParagraphs->InsertBuf(kEditTexts[text], x, y, false, false, length, lines, removed);
}

TEST(Blocks, RandomEditsKeepFoldsWhole) {
    // Edits anywhere, across block starts and ends, between random block operations.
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
                if (!Editable(*memo, from) || !Editable(*memo, to)) continue;
                EditAt(*memo, from, to, rng() % 5);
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

// The block ends, hidden runs and line lookups that the store finds by chunk, against a walk over
// every record: on small chunks, with every chunk's summary taken before each step, so that a step
// that leaves one out of date shows. Folds stay deferred until the walk reads their records.
TEST(Blocks, BlockEndsAndHiddenRunsMatchAWalkUnderEdits) {
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        std::mt19937 rng(seed);
        auto memo = Paragraphs(30, static_cast<uint16_t>(2 + seed % 4));
        TParagraphsList& list = *memo->fParagraphs;
        std::string log;
        for (int step = 0; step < 50; ++step) {
            const int32_t n = list.Count();
            for (int32_t p = 0; p < n; ++p) list.BlockEndPar(p, 1 + static_cast<int32_t>(rng() % 3));
            const int32_t a = rng() % n, b = rng() % n, op = rng() % 7;
            if (op == 0) {
                list.MakeCollapsibleBlock(std::min(a, b), std::max(a, b));
                log += "m" + std::to_string(std::min(a, b)) + "," + std::to_string(std::max(a, b)) + " ";
            } else if (op == 1) {
                list.RemoveCollapsibleBlock(a);
                log += "r" + std::to_string(a) + " ";
            } else if (op <= 3) {
                const int32_t level = 1 + rng() % 3;
                const bool collapse = op == 2;
                list.CollapseExpandPar(a, level, level + rng() % 2, collapse);
                log += (collapse ? "F" : "U") + std::to_string(a) + " ";
            } else {
                const int32_t from = rng() % (list.fTextLen + 1),
                              to = std::min(list.fTextLen, from + int32_t(rng() % 12));
                if (!Editable(*memo, from) || !Editable(*memo, to)) continue;
                EditAt(*memo, from, to, rng() % 5);
                log += "e" + std::to_string(from) + "-" + std::to_string(to) + " ";
            }
            const int32_t count = list.Count();
            // Asked before anything reads the records, so that deferred folds are still deferred.
            std::vector<int32_t> next(count + 1), ends;
            for (int32_t p = -1; p < count; ++p) next[p + 1] = list.NextVisiblePar(p);
            std::vector<int32_t> atLine;
            for (int32_t l = -1; l <= list.fVisibleLineCount + 1; ++l)
                atLine.push_back(list.LastParAtLine(l));
            for (int32_t p = 0; p < count; ++p)
                for (int32_t lv = 1; lv <= 4; ++lv) ends.push_back(list.BlockEndPar(p, lv));
            ASSERT_TRUE(list.BlockEndsCurrent()) << "seed " << seed << ": " << log;
            size_t k = 0;
            for (int32_t p = -1; p < count; ++p) {
                int32_t q = p + 1;
                while (q < count && list.Par(q)->ParState.Contains(vmpHidden)) ++q;
                ASSERT_EQ(next[p + 1], q) << "seed " << seed << ": " << log << "after " << p;
            }
            for (int32_t l = -1; l <= list.fVisibleLineCount + 1; ++l) {
                int32_t q = 0;
                while (q < count - 1 && list.Par(q + 1)->StartLine <= l) ++q;
                ASSERT_EQ(atLine[l + 1], q) << "seed " << seed << ": " << log << "line " << l;
            }
            for (int32_t p = 0; p < count; ++p)
                for (int32_t lv = 1; lv <= 4; ++lv) {
                    int32_t q = p;
                    while (q < count - 1 && vmsGetParBlockEndLevel(*list.Par(q)) >= lv) ++q;
                    ASSERT_EQ(ends[k++], q)
                        << "seed " << seed << ": " << log << "from " << p << " level " << lv;
                }
            try {
                CheckAll(list);
            } catch (const tk::Exception& e) {
                FAIL() << "seed " << seed << ": " << log << Utf8(e.Message());
            }
        }
    }
}

// Blocks declared over any range: ranges that cross existing blocks, start or end on hidden paragraphs,
// or pile up past the deepest level.

// What a user relies on whatever was declared, or an empty text: levels chain from paragraph to
// paragraph within 0 .. 31 with start and stop counts that match them, every paragraph of a block carries
// that block's fold flag, a paragraph is hidden exactly when a folded block holds it below its first
// paragraph, no block stays open after the last paragraph, and the visible lines are those on screen.
std::string BlockFault(TParagraphsList& list) {
    try {
        CheckAll(list);
    } catch (const tk::Exception& e) {
        return Utf8(e.Message());
    }
    int32_t visible = 0, prevEnd = 0;
    std::array<int32_t, 32> first{}; // first paragraph of the block of each level holding the paragraph
    for (int32_t p = 0; p < list.Count(); ++p) {
        const ParInfo& par = *list.Par(p);
        const int32_t level = BlockLevel(par.BlockState), s = vmsGetParBlockStartLevel(par),
                      e = vmsGetParBlockEndLevel(par);
        const std::string at = " in paragraph " + std::to_string(p);
        if (s < 0 || e < 0 || s > level || e > level) return "level before or after out of range" + at;
        if (par.HasExtra() &&
            (par.ParExtra->StartBlockCount != level - s || par.ParExtra->StopBlockCount != level - e))
            return "start or stop count differs from the levels" + at;
        bool hidden = false;
        for (int32_t lv = 1; lv <= level; ++lv) {
            if (lv > s) first[lv] = p;
            const bool folded = vmsGetParCollapsed(*list.Par(first[lv]), lv);
            if (vmsGetParCollapsed(par, lv) != folded) return "fold flag differs from its block's" + at;
            hidden = hidden || (folded && lv <= s);
        }
        if (par.ParState.Contains(vmpHidden) != hidden) return "hidden without a fold, or shown in one" + at;
        if (!hidden) visible += GetLineCount(par);
        prevEnd = e;
    }
    if (prevEnd != 0) return "a block is left open after the last paragraph";
    if (visible != list.fVisibleLineCount) return "visible line count differs from the lines on screen";
    return {};
}

// The levels (level, level before, level after) a declared block gives: the range takes the level
// after its first paragraph's, that paragraph keeps the level before it, and the range ends on the
// level its last paragraph ended on, or on the first paragraph's level when that was deeper; the
// paragraph after the range starts from there.
std::vector<Row> Declared(TParagraphsList& list, std::vector<Row> rows, int32_t s, int32_t e) {
    if (s >= e || e >= list.Count() || rows[s][0] >= 31) return rows;
    const int32_t a = rows[s][0], b = a + 1, noted = rows[e][2] >= b ? a : rows[e][2];
    for (int32_t p = s; p <= e; ++p) rows[p] = {b, p == s ? rows[s][1] : b, p == e ? noted : b};
    if (e + 1 < list.Count()) rows[e + 1][1] = noted;
    return rows;
}

std::vector<Row> Levels(TParagraphsList& list) {
    std::vector<Row> rows = StoreRows(list);
    for (Row& r : rows) r[3] = r[4] = 0;
    return rows;
}

// Operations as in RunOps, and besides: e = replace positions a .. b by edit text c; w = lay paragraph a
// out on b lines (on a fresh store only); X = unfold every level of every paragraph; R = remove every
// block. Returns the first fault, or an empty text.
std::string ApplyAny(TTestHost& memo, const Op& op) {
    TParagraphsList& list = *memo.fParagraphs;
    auto hiddenColumn = [&] {
        std::vector<int32_t> h;
        for (const Row& r : StoreRows(list)) h.push_back(r[4]);
        return h;
    };
    const std::vector<int32_t> hiddenBefore = hiddenColumn();
    const std::vector<Row> levelsBefore = Levels(list);
    bool result = false;
    switch (op.kind) {
    case 'm':
        list.MakeCollapsibleBlock(op.a, op.b);
        if (Levels(list) != Declared(list, levelsBefore, op.a, op.b)) return "levels of the declared block";
        break;
    case 'r':
        list.RemoveCollapsibleBlock(op.a);
        break;
    case 'f':
    case 'u':
        result = list.CollapseExpandBlock(op.a, op.b, op.kind == 'f');
        break;
    case 'F':
    case 'U':
        result = list.CollapseExpandPar(op.a, op.b, op.c, op.kind == 'F');
        break;
    case 'e':
        EditAt(memo, op.a, op.b, op.c);
        break;
    case 'w':
        Wrap(list, op.a, op.b);
        break;
    case 'X':
        for (int32_t p = 0; p < list.Count(); ++p) list.CollapseExpandPar(p, 1, 31, false);
        for (int32_t p = 0; p < list.Count(); ++p)
            if (list.Par(p)->ParState.Contains(vmpHidden)) return "hidden after unfolding everything";
        break;
    case 'R':
        for (int32_t p = 0, guard = 0; p < list.Count() && guard < 64 * list.Count(); ++guard)
            if (BlockLevel(list.Par(p)->BlockState) > 0)
                list.RemoveCollapsibleBlock(p);
            else
                ++p;
        for (int32_t p = 0; p < list.Count(); ++p)
            if (list.Par(p)->BlockState.bits != 0 || list.Par(p)->ParState.Contains(vmpHidden))
                return "block state or hidden paragraph left after removing every block";
        break;
    }
    if (strchr("fuFU", op.kind) && result != (hiddenColumn() != hiddenBefore))
        return "result differs from whether a paragraph changed visibility";
    return BlockFault(list);
}

std::string Describe(const std::vector<Op>& ops) {
    std::string all;
    for (const Op& op : ops)
        all += "{'" + std::string(1, op.kind) + "', " + std::to_string(op.a) + ", " + std::to_string(op.b) +
               ", " + std::to_string(op.c) + "}, ";
    return all;
}

// A random operation on n paragraphs: blocks over any range, now and then a pile of blocks declared at
// one paragraph, so that levels reach the deepest one.
std::vector<Op> RandomAnyOp(std::mt19937& rng, TTestHost& memo) {
    auto rnd = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    TParagraphsList& list = *memo.fParagraphs;
    const int32_t n = list.Count(), p = rnd(0, n - 1), kind = rnd(0, 99);
    const bool collapse = rnd(0, 1);
    if (kind < 30) return {{'m', p, rnd(0, n - 1), 0}};
    if (kind < 33) {
        std::vector<Op> pile;
        for (int k = rnd(8, 20); k > 0; --k) pile.push_back({'m', p, rnd(p, n - 1), 0});
        return pile;
    }
    if (kind < 45) return {{'r', p, 0, 0}};
    if (kind < 62) return {{collapse ? 'f' : 'u', p, rnd(0, BlockLevel(list.Par(p)->BlockState) + 1), 0}};
    if (kind < 85) return {{collapse ? 'F' : 'U', p, rnd(0, 3), rnd(0, 32)}};
    if (kind < 97) {
        const int32_t from = rnd(0, list.fTextLen), to = std::min(list.fTextLen, from + rnd(0, 7));
        if (!Editable(memo, from) || !Editable(memo, to)) return {};
        return {{'e', from, to, rnd(0, 4)}};
    }
    return {{'X', 0, 0, 0}};
}

// The levels of every paragraph as three digit strings: level, level before it, level after it; and
// which paragraphs are hidden.
std::array<std::string, 4> Picture(TParagraphsList& list) {
    std::array<std::string, 4> out;
    for (const Row& r : StoreRows(list)) {
        for (int k = 0; k < 3; ++k) out[k] += char('0' + r[k]);
        out[3] += r[4] ? 'h' : '.';
    }
    return out;
}

TEST(Blocks, ACrossingRangeIsFlattenedIntoOneNewBlock) {
    // The range takes the level after its first paragraph's, whatever blocks it cut, and is folded as
    // that paragraph is; the blocks it ran into go on after it from the level its last paragraph ended
    // on. The new block folds and unfolds exactly its own paragraphs.
    struct Case {
        const char* name;
        std::vector<Op> before;
        int32_t start, stop;
        std::array<std::string, 4> expected;
    };
    const Case cases[] = {
        {"from inside a block to beyond it: the block now ends with the new one",
         {{'m', 2, 6, 0}},
         4,
         8,
         {"0011222220", "0001122220", "0011222200", ".........."}},
        {"from before a block into it: the rest of it is a block of its own",
         {{'m', 4, 8, 0}},
         2,
         6,
         {"0011111110", "0001111010", "0011110100", ".........."}},
        {"from the last paragraph of a block: the block goes on around the new one",
         {{'m', 1, 3, 0}},
         3,
         5,
         {"0112220000", "0011220000", "0112200000", ".........."}},
        {"from a folded block into another: both are one folded block",
         {{'m', 0, 2, 0}, {'f', 0, 1, 0}, {'m', 4, 7, 0}},
         1,
         5,
         {"1222221100", "0122221100", "1222211000", ".hhhhhhh.."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto memo = Paragraphs(10);
        TParagraphsList& list = *memo->fParagraphs;
        for (const Op& op : c.before) ASSERT_EQ(ApplyAny(*memo, op), "");
        ASSERT_EQ(ApplyAny(*memo, {'m', c.start, c.stop, 0}), "");
        EXPECT_EQ(Picture(list), c.expected);
        const int32_t level = BlockLevel(list.Par(c.start)->BlockState);
        const std::string shown = Picture(list)[3];
        std::string folded = shown;
        for (int32_t p = c.start + 1; p <= c.stop; ++p) folded[p] = 'h';
        EXPECT_EQ(list.CollapseExpandBlock(c.start, level, true), folded != shown);
        EXPECT_EQ(BlockFault(list), "");
        EXPECT_EQ(Picture(list)[3], folded);
        list.CollapseExpandBlock(c.start, level, false);
        EXPECT_EQ(BlockFault(list), "");
        EXPECT_EQ(Picture(list)[3], shown);
    }
}

// Each case once failed one of the random tests here: the shortest sequence that showed the fault.
// Cases of nested blocks are matched against the nested-range model, the others are checked step by step.
TEST(Blocks, RegressionSequences) {
    struct Case {
        const char* name;
        int32_t paragraphs;
        bool nested;
        std::vector<Op> ops;
    };
    const Case cases[] = {
        {"a removed block takes the blocks nested at its start along, with their count",
         3,
         true,
         {{'m', 0, 2, 0}, {'m', 0, 1, 0}, {'r', 2, 0, 0}, {'m', 0, 2, 0}, {'m', 0, 2, 0}}},
        {"a block declared from the last paragraph of another leaves no stop count there",
         4,
         false,
         {{'m', 1, 2, 0}, {'m', 2, 3, 0}}},
        {"a folded block that a range runs into is folded with the first paragraph's block",
         4,
         false,
         {{'m', 0, 1, 0}, {'F', 0, 3, 27}, {'m', 2, 3, 0}, {'m', 0, 2, 0}}},
        {"a folded block that a range runs into from an unfolded one is shown",
         8,
         false,
         {{'m', 0, 2, 0}, {'m', 3, 6, 0}, {'F', 3, 1, 1}, {'m', 1, 4, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.nested) {
            RunOps(c.paragraphs, c.ops);
            continue;
        }
        auto memo = Paragraphs(c.paragraphs);
        for (const Op& op : c.ops) {
            const std::string fault = ApplyAny(*memo, op);
            if (!fault.empty()) {
                ADD_FAILURE() << fault << " after " << Describe(op);
                break;
            }
        }
    }
}

TEST(Blocks, RandomBlocksOverAnyRangeKeepTheStoreConsistent) {
    for (uint32_t seed = 1; seed <= 600; ++seed) {
        std::mt19937 rng(seed);
        const int32_t n = std::uniform_int_distribution<int32_t>(3, 14)(rng);
        auto memo = Paragraphs(n);
        std::vector<Op> ops;
        auto apply = [&](const Op& op) {
            ops.push_back(op);
            const std::string fault = ApplyAny(*memo, op);
            if (!fault.empty())
                ADD_FAILURE() << "seed " << seed << ", " << n << " paragraphs: " << fault << " after "
                              << Describe(ops);
            return fault.empty();
        };
        bool ok = true;
        for (int32_t p = 0; p < n && ok; ++p)
            if (rng() % 5 == 0) ok = apply({'w', p, 2 + int32_t(rng() % 2), 0});
        for (int step = 0; step < 50 && ok; ++step)
            for (const Op& op : RandomAnyOp(rng, *memo)) ok = ok && apply(op);
        ok = ok && apply({'X', 0, 0, 0}) && apply({'R', 0, 0, 0});
        if (!ok) return;
    }
}

} // namespace
} // namespace vela::test
