// Random paragraphs and widths on the headless metrics keep the layout invariants (see
// CheckRandomLayouts); laying out again from an edited line gives the records of a full layout.
#include "layout_fixture.h"

#include <random>

namespace vela::test {
namespace {

TEST(LayoutProperty, RandomParagraphsKeepTheLayoutInvariants) {
    CheckRandomLayouts(20261220, 300);
}

// Words shorter than a line, so that no broken word is left for a pull-back to re-break.
TEST(LayoutProperty, RelayoutAfterADeletionMatchesAFullLayout) {
    std::mt19937 rng(7);
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    const std::u16string alphabet = u"aaimw    \x02";
    for (int round = 0; round < 500; ++round) {
        TLayoutMemo memo(pick(80, 200));
        memo.fColumnWrap = pick(0, 2) == 0 ? pick(6, 14) : 0;
        std::u16string text;
        for (int32_t n = pick(1, 60), word = 0; n > 0; --n) {
            const char16_t c = alphabet[pick(0, int32_t(alphabet.size()) - 1)];
            word = c == u' ' ? 0 : word + 1;
            text += word > 4 ? u' ' : c;
            if (word > 4) word = 0;
        }
        Load(memo, text, true);
        LayoutAll(memo);
        const int32_t len = int32_t(text.size());
        const int32_t off = pick(0, len - 1), count = pick(1, std::min(3, len - off));
        TVelaNavigator a(&memo), b(&memo);
        a.SetPos(off);
        b.SetPos(off + count);
        int32_t first = a.ParLine(), last = 0, change = 0, lines = 0, lc = 0;
        bool removed = false;
        // An edit that reaches into a later line leaves that line's records to be laid out again:
        // only a complete layout may follow it.
        const bool complete = a.ParLine() != b.ParLine() || pick(0, 1);
        memo.IParList()->InsertBuf(nullptr, a, b, false, false, lc, lines, removed);
        ReformatParP(memo, memo.LayoutCanvas(), true, memo.LayoutWidth(), nullptr, 0, first, last, complete,
                     memo.fRunningSpaceWidth, memo.fSpaceKern, change, lines);
        const std::string incremental = Breaks(memo);
        const std::vector<LineInfo> records = LinesOf(memo, 0);
        ASSERT_EQ(int32_t(records.size()), lines);
        LayoutAll(memo);
        const std::string where = "round " + std::to_string(round) + " [" + Utf8(text) + "] delete " +
                                  std::to_string(off) + "+" + std::to_string(count) +
                                  (complete ? " complete" : "");
        ASSERT_EQ(incremental, Breaks(memo)) << where;
        ASSERT_EQ(records, LinesOf(memo, 0)) << where;
    }
}

} // namespace
} // namespace vela::test
