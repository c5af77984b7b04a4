// The layout checks both the headless and the Qt programs run: on the headless metrics and on real
// font metrics.
#include "layout_fixture.h"

#include "VelaMemo/toolkit/headless/HeadlessGraphics.h"

#include <random>

namespace vela::test {

// Redraws laid-out lines on a headless context and checks random layouts against both that drawing
// and the display coordinates. PaintedCharX turns one line record into character offsets and left
// edges measured from x 0. CheckRandomLayouts builds a memo from seeded settings, loads and lays
// out its text, then verifies each line record, the round trip from column to x and back, and the
// painted edges. Settings and font have to be in place before LayoutAll, because the records
// checked afterwards depend on them.
std::vector<std::pair<int32_t, int32_t>> PaintedCharX(TLayoutMemo& memo, int32_t par, int32_t line) {
    const ParInfo* p = memo.IParList()->getParPointers(par);
    const LineInfo li = LinesOf(memo, par)[static_cast<size_t>(line)];
    const char16_t* text = p->ParText ? p->ParText : u"";
    const bool lastLine = li.Stop >= GetParLength(*p);
    tk::THeadlessDC dc(4, 4);
    tk::SelectObject(&dc, memo.MemoFont().Handle());
    tk::SetTextAlign(&dc, tk::TA_BASELINE | tk::TA_UPDATECP);
    // Pixels left over for justification. With client width 79, margins of 8 and a line measuring
    // 56, 79 - 8 - 8 - 56 leaves 7 to share among li.Spaces.
    const int32_t extra = memo.fLineWidth - memo.fLeftMargin - memo.fRightMargin - li.LineWidth;
    if (memo.fJustified && li.JustifyStart == li.Start && li.Spaces > 0)
        tk::SetTextJustification(&dc, extra, li.Spaces);
    // Positive tab stops count space widths and negative ones are pixels: 4 with a space of 8
    // gives 32, -20 gives 20. A zero step leaves the point where it is at a tab.
    const int32_t step = memo.fTabStops > 0 ? memo.fTabStops * memo.fSpaceWidth : -memo.fTabStops;

    std::vector<std::pair<int32_t, int32_t>> out;
    tk::TPoint P{0, 20};
    int32_t end = li.Stop;
    if (!lastLine)
        while (end > li.Start && text[end - 1] == u' ') --end;
    for (int32_t run = li.Start; run < end;) {
        int32_t stop = run;
        while (stop < end && text[stop] != u'\t') ++stop;
        // PutText may split a long run into several draws, so all draws added since this count are
        // read back, with the offset running on across them.
        const size_t before = dc.TextDraws().size();
        PutText(&dc, P, text + run, stop - run, memo.fMaxOneShotChars, INT32_MAX / 2, false, 0, false);
        int32_t at = run;
        for (size_t d = before; d < dc.TextDraws().size(); ++d)
            for (int32_t x : dc.TextDraws()[d].CharX) out.push_back({at++, x});
        if (stop >= end) break;
        // Moves to the next stop strictly to the right: with step 32, x 8 goes to 32 and x 32 goes
        // to 64. The tab itself adds no entry to the result.
        if (step > 0) P.x = (P.x / step + 1) * step;
        // Text ahead of JustifyStart is drawn without extra pixels; a tab at or after that offset
        // turns the sharing on for the runs that follow.
        if (memo.fJustified && li.JustifyStart <= stop && li.Spaces > 0)
            tk::SetTextJustification(&dc, extra, li.Spaces);
        run = stop + 1;
    }
    return out;
}

void CheckRandomLayouts(uint32_t seed, int32_t rounds, const UnicodeString& face) {
    std::mt19937 rng(seed);
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    const std::u16string alphabet = u"ailmwxyz.    -\t";
    for (int round = 0; round < rounds; ++round) {
        // A client width of 17 leaves a single pixel between the margins, which forces lines of
        // one character.
        const int32_t client = pick(17, 220);
        TLayoutMemo memo(client);
        if (!face.empty()) {
            memo.MemoFont().SetName(face);
            // The constructor derived line height and space width from the default font, so they
            // are computed again for the new face.
            memo.UpdateFontDependantFields();
        }
        memo.SetWordWrap(pick(0, 3) != 0);
        memo.SetAlignment(static_cast<TAlignment>(pick(0, 2)));
        memo.fJustified = pick(0, 2) == 0;
        memo.fColumnWrap = pick(0, 3) == 0 ? pick(1, 12) : 0;
        memo.fTabStops = pick(-1, 2) == 0 ? -4 * pick(2, 10) : pick(1, 6);
        if (pick(0, 1)) memo.fWordWrapChars.assign(1, u'-');
        // Has to follow SetAlignment, which resets fDisplayLeft to 0 when the alignment changes.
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

        // Centred and right-aligned text wraps even with word wrap off, so the width limit applies
        // to it too.
        const bool wraps = memo.WordWrap() || memo.Alignment() != taLeftJustify;
        // Under column wrap LineWidth is held to the column count; otherwise to the client width
        // less two margins of 8.
        const int32_t limit = memo.fColumnWrap > 0 ? memo.fColumnWrap : client - 16;
        TVelaNavigator nav(&memo);
        for (int32_t p = 0; p < memo.IParList()->Count(); ++p) {
            const ParInfo* par = memo.IParList()->getParPointers(p);
            const auto lines = LinesOf(memo, p);
            // Tracks the previous line's Stop. Together with the check after the loop it proves
            // that the lines cover the paragraph without gap or overlap.
            int32_t at = 0;
            for (size_t l = 0; l < lines.size(); ++l) {
                const LineInfo& li = lines[l];
                const std::string where = "round " + std::to_string(round) + " par " + std::to_string(p) +
                                          " line " + std::to_string(l) + " text [" + Utf8(text) +
                                          "] client " + std::to_string(client) + " breaks " + Breaks(memo, p);
                ASSERT_EQ(li.Start, at) << where;
                ASSERT_GE(li.Stop, li.Start) << where;
                at = li.Stop;
                int32_t visible = li.Stop; // without trailing blanks
                while (visible > li.Start &&
                       (par->ParText[visible - 1] == u' ' || par->ParText[visible - 1] == u'\t'))
                    --visible;
                const bool last = l + 1 == lines.size();
                // Blanks that end a paragraph stay on its last line.
                if (wraps && (!last || visible == li.Stop) && visible - li.Start > 1) {
                    // A lone visible character is exempt, since it cannot be broken: an 8 pixel
                    // letter stays on its line even when the limit is 1.
                    EXPECT_LE(li.LineWidth, limit) << where;
                }
                if (!last) {
                    // A line with a successor must take at least one character; just the last
                    // line, such as that of an empty paragraph, may be empty.
                    EXPECT_GT(li.Stop, li.Start) << where;
                }

                // Holds one entry more than the line has characters, the last being its right end.
                // Each x includes margin, alignment and scrolling, so the painting check subtracts
                // xs[0].
                std::vector<int32_t> xs;
                for (int32_t col = 0; col <= li.Stop - li.Start; ++col) {
                    nav.SetParNumber(p);
                    nav.SetParLine(static_cast<int32_t>(l));
                    nav.SetCol(col);
                    xs.push_back(DisplayX(nav));
                }
                for (int32_t col = 0; col <= li.Stop - li.Start; ++col) {
                    // A point on a character's middle goes to its right, so a character narrower
                    // than 2 pixels (a tab just short of its stop) is found from its right neighbour.
                    if (col < li.Stop - li.Start && xs[col + 1] - xs[col] < 2) continue;
                    nav.SetParNumber(p);
                    nav.SetParLine(static_cast<int32_t>(l));
                    SetDisplayX(nav, xs[col]);
                    ASSERT_EQ(nav.Col(), col) << where << " x " << xs[col];
                }
                // Painting, relative to the line's start, puts every character at its DisplayX.
                for (const auto& [offset, x] : PaintedCharX(memo, p, static_cast<int32_t>(l)))
                    ASSERT_EQ(x, xs[offset - li.Start] - xs[0]) << where << " offset " << offset;
            }
            ASSERT_EQ(at, GetParLength(*par));
        }
    }
}

} // namespace vela::test
