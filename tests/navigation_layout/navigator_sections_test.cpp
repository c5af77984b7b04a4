// Folding of dynamic sections against a model of nested sections over random record layouts.
#include "text_store/StoreTestUtil.h"

#include <array>
#include <random>

namespace vela::test {
namespace {

// The records of the text in order: an opening record raises the collapse level by one, a closing
// one lowers it, others keep it. A section runs from its opening record to the first later record
// of a lower level (or the text end); folding it hides the paragraphs after the opening one, up to
// and including the one where it closes.
struct SectionModel {
    struct Rec {
        int32_t par, pos, level;
        bool opens;
    };
    std::vector<Rec> recs;
    std::vector<bool> folded; // per record, for opening records
    int32_t count;

    // The record in effect at a position: the last one before it, -1 for none.
    int32_t InEffect(int32_t pos) const {
        int32_t e = -1;
        for (int32_t i = 0; i < static_cast<int32_t>(recs.size()) && recs[i].pos < pos; ++i) e = i;
        return e;
    }
    int32_t LevelAt(int32_t pos) const {
        const int32_t e = InEffect(pos);
        return e < 0 ? 0 : recs[e].level;
    }
    // The opening record of the level-a section that record i lies in.
    int32_t Opening(int32_t i, int32_t a) const {
        while (i > 0 && recs[i - 1].level >= a) --i;
        return i;
    }
    int32_t Closing(int32_t o) const {
        for (int32_t j = o + 1; j < static_cast<int32_t>(recs.size()); ++j)
            if (recs[j].level < recs[o].level) return j;
        return -1;
    }
    int32_t LastPar(int32_t o) const {
        const int32_t c = Closing(o);
        return c < 0 ? count - 1 : recs[c].par;
    }
    bool Holds(int32_t o, int32_t pos) const {
        const int32_t c = Closing(o);
        return recs[o].pos < pos && (c < 0 || recs[c].pos >= pos);
    }
    bool Hidden(int32_t p) const {
        for (int32_t o = 0; o < static_cast<int32_t>(recs.size()); ++o)
            if (folded[o] && recs[o].par < p && p <= LastPar(o)) return true;
        return false;
    }
    // A record is marked folded when the section of its own level that holds it is.
    bool Marked(int32_t i) const { return i >= 0 && recs[i].level > 0 && folded[Opening(i, recs[i].level)]; }

    bool Collapse(int32_t pos, bool outer) {
        const int32_t e = InEffect(pos);
        if (e < 0 || recs[e].level == 0) return false;
        if (!outer && (!recs[e].opens || folded[e])) return false;
        folded[Opening(e, recs[e].level)] = true;
        return true;
    }
    bool Expand(int32_t pos, bool outer) {
        const int32_t e = InEffect(pos);
        if (e < 0 || recs[e].level == 0 || (!outer && !recs[e].opens)) return false;
        const int32_t o = Opening(e, recs[e].level);
        if (!folded[o]) return false;
        folded[o] = false;
        return true;
    }
    bool ExpandAll(int32_t pos) {
        bool any = false;
        for (int32_t o = 0; o < static_cast<int32_t>(recs.size()); ++o)
            if (recs[o].opens && folded[o] && Holds(o, pos)) folded[o] = false, any = true;
        return any;
    }
};

DynInfoRec SectionRec(int32_t level, bool opens) {
    DynInfoRec r = DefaultDynInfo;
    r.DynStyle = vmdsActive;
    r.CollpsLevel = static_cast<int8_t>(level);
    if (opens) r.CollpsState.Include(vmdCollapsible);
    return r;
}

struct Placed {
    int32_t par, off, level;
    bool opens;
};

// Paragraphs of the given lengths holding the records (at most one each, in text order); paragraphs
// that begin inside a record share one counted copy of it as their start record.
SectionModel Layout(TTestHost& memo, const std::vector<int32_t>& lengths, const std::vector<Placed>& recs) {
    const int32_t n = static_cast<int32_t>(lengths.size());
    std::string text;
    for (int32_t p = 0; p < n; ++p) text += (p ? "\r\n" : "") + std::string(lengths[p], 'a' + p % 26);
    LoadText(memo, U(text));
    TParagraphsList& list = *memo.fParagraphs;
    SectionModel m{{}, {}, n};
    TVelaNavigator nav(&memo);
    DynInfoRec* shared = nullptr;
    size_t r = 0;
    for (int32_t p = 0; p < n; ++p) {
        if (p > 0 && !m.recs.empty() && m.recs.back().par == p - 1)
            shared = NewSharedDynAttrib(GetDynArray(*list.Par(p - 1)).back());
        if (shared) SetStartDynAttrib(*list.Par(p), shared, false);
        if (r == recs.size() || recs[r].par != p) continue;
        const Placed& rec = recs[r++];
        nav.SetParNumber(p);
        nav.SetParOffset(rec.off);
        nav.AddDyn(SectionRec(rec.level, rec.opens));
        m.recs.push_back({p, nav.Pos(), rec.level, rec.opens});
    }
    m.folded.assign(m.recs.size(), false);
    return m;
}

// n short paragraphs; each of most holds a record that opens a section (up to level 3), closes one or
// two, or keeps the level.
SectionModel RandomLayout(TTestHost& memo, std::mt19937& rng, int32_t n) {
    auto rnd = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    std::vector<int32_t> lengths;
    std::vector<Placed> recs;
    int32_t level = 0;
    for (int32_t p = 0; p < n; ++p) {
        lengths.push_back(rnd(0, 5));
        if (rnd(0, 9) < 3) continue;
        const int kind = rnd(0, 2);
        bool opens = false;
        if ((kind == 0 || level == 0) && level < 3) {
            opens = true;
            ++level;
        } else if (kind == 1 && level > 0) {
            level -= level >= 2 && rnd(0, 3) == 0 ? 2 : 1;
        }
        recs.push_back({p, rnd(0, lengths[p]), level, opens});
    }
    return Layout(memo, lengths, recs);
}

void ExpectMatches(TTestHost& memo, const SectionModel& m) {
    TParagraphsList& list = *memo.fParagraphs;
    try {
        CheckAll(list);
    } catch (const tk::Exception& e) {
        FAIL() << Utf8(e.Message());
    }
    TVelaNavigator nav(&memo);
    size_t r = 0;
    for (int32_t p = 0; p < m.count; ++p) {
        SCOPED_TRACE(p);
        ParInfo& par = *list.Par(p);
        ASSERT_EQ(par.ParState.Contains(vmpHidden), m.Hidden(p));
        const int32_t atStart = m.InEffect(par.StartOffset);
        ASSERT_EQ(GetStartDynAttrib(par)->CollpsState.Contains(vmdCollapsed), m.Marked(atStart));
        const bool hasRec = r < m.recs.size() && m.recs[r].par == p;
        if (hasRec) {
            ASSERT_EQ(GetDynArray(par)[0].CollpsState.Contains(vmdCollapsed), m.Marked(int32_t(r)));
        }
        // The folding bar of the paragraph's line.
        const int32_t start = atStart < 0 ? 0 : m.recs[atStart].level;
        const int32_t end = hasRec ? m.recs[r].level : start;
        const bool collapsed = hasRec && m.recs[r].opens && m.folded[r];
        int32_t s, e, bar;
        nav.SetParNumber(p);
        ASSERT_EQ(nav.GetCollapseLevels(s, e, bar), collapsed);
        ASSERT_EQ((std::array<int32_t, 3>{s, e, bar}),
                  (std::array<int32_t, 3>{start, end, std::max(start, end)}));
        if (hasRec) ++r;
    }
}

// Each case once failed the random test below.
TEST(NavigatorSections, UnfoldingFindsTheRightSections) {
    // Paragraph 1 opens a level-1 section, 2 a level-2 one and 3 a level-3 one; they close in
    // paragraphs 5 (to level 2), 7 (to level 1) and 8 (to level 0).
    const std::vector<Placed> nested = {{1, 1, 1, true},  {2, 1, 2, true},  {3, 1, 3, true},
                                        {5, 1, 2, false}, {7, 1, 1, false}, {8, 1, 0, false}};
    // Paragraph 1 opens a level-1 section with a level-2 one inside it (paragraphs 2 to 3).
    const std::vector<Placed> sibling = {
        {1, 1, 1, true}, {2, 1, 2, true}, {3, 1, 1, false}, {6, 1, 0, false}};
    struct Case {
        const char* name;
        std::vector<Placed> recs;
        std::vector<int32_t> folds; // paragraphs whose section is folded, in turn
        int32_t unfoldPar;          // where the outer section is unfolded
        bool all;                   // with every level, else that section only
        std::vector<int32_t> hidden;
    };
    const Case cases[] = {
        {"the text after a folded inner section that closed above the outer level is shown",
         nested,
         {3, 1},
         1,
         false,
         {4, 5}},
        {"unfolding every level from after a closed inner section unfolds the section holding it",
         sibling,
         {1},
         4,
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto memo = std::make_unique<TTestHost>();
        memo->SetWordWrap(false);
        SectionModel m = Layout(*memo, std::vector<int32_t>(10, 2), c.recs);
        TParagraphsList& list = *memo->fParagraphs;
        TVelaNavigator nav(memo.get());
        for (int32_t p : c.folds) {
            nav.SetPos(list.Par(p)->StartOffset + 2);
            EXPECT_TRUE(nav.Collapse(false));
            m.Collapse(nav.Pos(), false);
        }
        nav.SetPos(list.Par(c.unfoldPar)->StartOffset + 2);
        EXPECT_TRUE(c.all ? nav.ExpandAllLevels() : nav.Expand(false));
        c.all ? m.ExpandAll(nav.Pos()) : m.Expand(nav.Pos(), false);
        ExpectMatches(*memo, m);
        std::vector<int32_t> hidden;
        for (int32_t p = 0; p < list.Count(); ++p)
            if (list.Par(p)->ParState.Contains(vmpHidden)) hidden.push_back(p);
        EXPECT_EQ(hidden, c.hidden);
    }
}

TEST(NavigatorSections, RandomFoldsMatchANestedSectionModel) {
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto rnd = [&](int32_t lo, int32_t hi) {
            return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
        };
        auto memo = std::make_unique<TTestHost>();
        memo->SetWordWrap(false);
        const int32_t n = rnd(2, 14);
        SectionModel m = RandomLayout(*memo, rng, n);
        TParagraphsList& list = *memo->fParagraphs;
        ExpectMatches(*memo, m);
        std::string trail;
        for (int step = 0; step < 40; ++step) {
            // Folding starts where a user stands, on a visible paragraph; unfolding every level also
            // starts inside folded text, as an edit there does.
            const int kind = rnd(0, 2);
            int32_t p = rnd(0, n - 1);
            while (kind < 2 && list.Par(p)->ParState.Contains(vmpHidden)) p = (p + 1) % n;
            TVelaNavigator nav(memo.get());
            nav.SetPos(list.Par(p)->StartOffset + rnd(0, GetParLength(*list.Par(p))));
            const bool outer = rnd(0, 1);
            const int32_t pos = nav.Pos();
            trail += "; " +
                     std::string(kind == 0   ? "collapse"
                                 : kind == 1 ? "expand"
                                             : "expand all") +
                     " at " + std::to_string(pos) + (outer ? " outer" : "");
            SCOPED_TRACE(trail);
            if (kind == 0)
                ASSERT_EQ(nav.Collapse(outer), m.Collapse(pos, outer));
            else if (kind == 1)
                ASSERT_EQ(nav.Expand(outer), m.Expand(pos, outer));
            else
                ASSERT_EQ(nav.ExpandAllLevels(), m.ExpandAll(pos));
            ExpectMatches(*memo, m);
            if (testing::Test::HasFatalFailure()) return;
        }
    }
}

} // namespace
} // namespace vela::test
