// Random paragraphs and widths: lines are contiguous and within the wrap limit unless they hold one
// unbreakable character, and writing DisplayX with the value read lands on the same column.
#include "layout_fixture.h"

#include <random>

namespace vela::test {
namespace {

TEST(LayoutProperty, RandomParagraphsKeepTheLayoutInvariants) {
    std::mt19937 rng(20261220);
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    const std::u16string alphabet = u"ailmwxyz.    -\t";
    for (int round = 0; round < 300; ++round) {
        const int32_t client = pick(17, 220);
        TLayoutMemo memo(client);
        memo.SetWordWrap(pick(0, 3) != 0);
        memo.SetAlignment(static_cast<TAlignment>(pick(0, 2)));
        memo.fJustified = pick(0, 2) == 0;
        memo.fColumnWrap = pick(0, 3) == 0 ? pick(1, 12) : 0;
        // Stops on multiples of 4 pixels, so that no tab is narrower than 2 pixels: hit-testing puts a
        // point on a character's middle to its right, and a 1-pixel character has its middle on its left.
        memo.fTabStops = pick(-1, 2) == 0 ? -4 * pick(2, 10) : pick(1, 6); // 0: tabs without width
        if (pick(0, 1)) memo.fWordWrapChars.assign(1, u'-');
        memo.fDisplayLeft = pick(0, 3) == 0 ? pick(0, 30) : 0;
        std::u16string text;
        const int32_t pars = pick(1, 3);
        for (int32_t p = 0; p < pars; ++p) {
            if (p) text += u"\r\n";
            for (int32_t n = pick(0, 70); n > 0; --n) text += alphabet[pick(0, int32_t(alphabet.size()) - 1)];
        }
        Load(memo, text);
        LayoutAll(memo);
        CheckAll(*memo.IParList());

        const bool wraps = memo.WordWrap() || memo.Alignment() != taLeftJustify;
        const int32_t limit = memo.fColumnWrap > 0 ? memo.fColumnWrap : client - 16;
        TVelaNavigator nav(&memo);
        for (int32_t p = 0; p < memo.IParList()->Count(); ++p) {
            const ParInfo* par = memo.IParList()->getParPointers(p);
            const auto lines = LinesOf(memo, p);
            int32_t at = 0;
            for (size_t l = 0; l < lines.size(); ++l) {
                const LineInfo& li = lines[l];
                ASSERT_EQ(li.Start, at);
                ASSERT_GE(li.Stop, li.Start);
                at = li.Stop;
                int32_t visible = li.Stop; // without trailing blanks
                while (visible > li.Start &&
                       (par->ParText[visible - 1] == u' ' || par->ParText[visible - 1] == u'\t'))
                    --visible;
                const bool last = l + 1 == lines.size();
                // Blanks that end a paragraph stay on its last line.
                if (wraps && (!last || visible == li.Stop) && visible - li.Start > 1) {
                    EXPECT_LE(li.LineWidth, limit) << "round " << round << " par " << p << " line " << l;
                }
                if (!last) {
                    EXPECT_GT(li.Stop, li.Start);
                }

                for (int32_t col = 0; col <= li.Stop - li.Start; ++col) {
                    nav.SetParNumber(p);
                    nav.SetParLine(static_cast<int32_t>(l));
                    nav.SetCol(col);
                    const int32_t x = DisplayX(nav);
                    SetDisplayX(nav, x);
                    ASSERT_EQ(nav.Col(), col)
                        << "round " << round << " par " << p << " line " << l << " x " << x << " text ["
                        << Utf8(text) << "] client " << client << " align " << memo.Alignment() << " just "
                        << memo.fJustified << " tabs " << memo.fTabStops << " cw " << memo.fColumnWrap
                        << " lw " << li.LineWidth << " breaks " << Breaks(memo, p);
                }
            }
            ASSERT_EQ(at, GetParLength(*par));
        }
    }
}

} // namespace
} // namespace vela::test
