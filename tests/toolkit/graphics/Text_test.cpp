// Text measuring and drawing through the device context, with the headless metrics.
#include "VelaMemo/toolkit/graphics/Graphics.h"
#include "VelaMemo/toolkit/headless/HeadlessGraphics.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tk;

namespace {

TLogFont Font(int32_t size, TFontStyles style = {}, int32_t ppi = 96) {
    TLogFont f;
    f.Size = size;
    f.PixelsPerInch = ppi;
    // The height is negative by the logical font convention for character height, and rounded: 10
    // points at 96 pixels per inch give -13, at 600 they give -83.
    f.Height = -int32_t(std::lround(size * ppi / 72.0));
    f.Style = style;
    return f;
}

int32_t Width(HDC dc, const std::u16string& s) {
    TSize size;
    // The length is passed explicitly, so the text is measured by its count and not up to a
    // terminator.
    EXPECT_TRUE(GetTextExtentPoint32W(dc, s.data(), int32_t(s.size()), &size));
    return size.cx;
}

} // namespace

TEST(Text, MetricsFollowTheDocumentedTable) {
    struct Case {
        TLogFont font;
        // Ascent and descent add up to the height. In the regular fonts an ordinary character
        // takes half the height, a narrow one a quarter and a wide one three quarters: 8, 4 and 12
        // for 16. Bold adds one pixel to each advance.
        int32_t height, ascent, descent, leading, maxWidth, advanceA, advanceI, advanceM;
    } cases[] = {
        {Font(10), 16, 13, 3, 2, 12, 8, 4, 12},
        {Font(10, {fsBold}), 16, 13, 3, 2, 13, 9, 5, 13},
        {Font(20), 32, 26, 6, 4, 24, 16, 8, 24},
        {Font(10, {}, 600), 100, 81, 19, 13, 75, 50, 25, 75},
    };
    // One context through every font twice: what it keeps of a font never answers for another.
    THeadlessDC dc(1, 1);
    for (int pass = 0; pass < 2; ++pass)
        for (const Case& c : cases) {
            SelectObject(&dc, CreateFontIndirectW(c.font));
            TEXTMETRICW tm;
            ASSERT_TRUE(GetTextMetricsW(&dc, &tm));
            EXPECT_EQ(tm.tmHeight, c.height) << c.font.Size;
            EXPECT_EQ(tm.tmAscent, c.ascent);
            EXPECT_EQ(tm.tmDescent, c.descent);
            EXPECT_EQ(tm.tmInternalLeading, c.leading);
            EXPECT_EQ(tm.tmMaxCharWidth, c.maxWidth);
            int32_t w[4];
            // The Cyrillic letter checks that characters beyond ASCII get the ordinary advance,
            // the same as "A".
            const char16_t chars[] = u"AiM\u0416";
            dc.MeasureChars(chars, 4, w);
            EXPECT_EQ(w[0], c.advanceA);
            EXPECT_EQ(w[1], c.advanceI);
            EXPECT_EQ(w[2], c.advanceM);
            EXPECT_EQ(w[3], c.advanceA);
            // The extent must equal the sum of the single advances; for the first font that is 8 *
            // 2 + 4 + 12 = 32.
            EXPECT_EQ(Width(&dc, chars), c.advanceA * 2 + c.advanceI + c.advanceM);
        }
}

TEST(Text, ExtentsSumTheAdvancesAndControlCharactersHaveNone) {
    THeadlessDC dc(1, 1);
    // No font is selected, so the default one applies, with the same advances as size 10. Here "l"
    // and the comma are narrow and "w" is wide, 84 pixels in all.
    EXPECT_EQ(Width(&dc, u"Hello, world"), 8 + 8 + 4 + 4 + 8 + 4 + 8 + 12 + 8 + 8 + 4 + 8);
    // Only the two letters count, 8 pixels each; the tab and the carriage return add nothing.
    EXPECT_EQ(Width(&dc, u"a\tb\r"), 16);
    TSize two, one;
    GetTextExtentPointW(&dc, u"  ", 2, &two);
    GetTextExtentPointW(&dc, u" ", 1, &one);
    EXPECT_EQ(two.cx - one.cx, 8); // running space width
    EXPECT_EQ(two.cy, 16);
    int32_t widths[4];
    // Both ends of the range are included, so "h" to "k" fill four widths, with the narrow "i"
    // second.
    ASSERT_TRUE(GetCharWidth32W(&dc, u'h', u'k', widths));
    EXPECT_EQ((std::vector<int32_t>(widths, widths + 4)), (std::vector<int32_t>{8, 4, 8, 8}));
}

TEST(Text, DrawsGlyphBoxesAndRecordsTheDraw) {
    THeadlessDC dc(40, 20);
    SelectObject(&dc, CreateFontIndirectW(Font(10)));
    SetTextColor(&dc, 0x0000FF);
    SetBkColor(&dc, 0x00FF00);
    SetBkMode(&dc, OPAQUE);
    // The three 8-pixel cells start at x = 2, 10 and 18. A glyph box fills the first 7 columns of
    // its cell and leaves the last one free, so "a" covers columns 2 to 8.
    ASSERT_TRUE(ExtTextOutW(&dc, 2, 1, 0, nullptr, u"a b", 3, nullptr));
    // Cell box 24 x 16 at (2, 1); glyph rows 3 .. 13 (internal leading 2, baseline 14).
    EXPECT_EQ(dc.Pixel(2, 1), 0x00FF00u);  // background above the glyph
    EXPECT_EQ(dc.Pixel(2, 3), 0x0000FFu);  // glyph of "a"
    EXPECT_EQ(dc.Pixel(8, 13), 0x0000FFu); // its last column and row
    EXPECT_EQ(dc.Pixel(9, 5), 0x00FF00u);  // the free column between cells
    EXPECT_EQ(dc.Pixel(12, 5), 0x00FF00u); // the space draws no box
    EXPECT_EQ(dc.Pixel(18, 5), 0x0000FFu); // "b"
    EXPECT_EQ(dc.Pixel(2, 14), 0x00FF00u); // descent is background
    EXPECT_EQ(dc.Pixel(26, 5), 0xFFFFFFu); // past the run
    // Stop unless there is exactly one record, since the reference below indexes the list.
    ASSERT_EQ(dc.TextDraws().size(), 1u);
    const THeadlessTextDraw& r = dc.TextDraws()[0];
    EXPECT_EQ(r.Text, u"a b");
    EXPECT_EQ(r.X, 2);
    EXPECT_EQ(r.Y, 1);
    EXPECT_EQ(r.Baseline, 14);
    EXPECT_EQ(r.Width, 24);
    EXPECT_EQ(r.CharX, (std::vector<int32_t>{2, 10, 18}));
    EXPECT_EQ(r.FontSize, 10);
    EXPECT_EQ(r.TextColor, 0x0000FFu);
    EXPECT_EQ(r.BkColor, 0x00FF00u);
    EXPECT_TRUE(r.Opaque);
}

TEST(Text, CurrentPositionModeDrawsAtTheBaselineAndAdvances) {
    THeadlessDC dc(100, 30);
    SetTextAlign(&dc, TA_BASELINE | TA_UPDATECP);
    SetBkMode(&dc, TRANSPARENT);
    MoveToEx(&dc, 5, 20, nullptr);
    // With TA_UPDATECP the coordinates passed here are ignored: the text starts at the current
    // position (5, 20), and TA_BASELINE makes that y the baseline.
    ExtTextOutW(&dc, 0, 0, 0, nullptr, u"ab", 2, nullptr);
    ExtTextOutW(&dc, 0, 0, 0, nullptr, u"mi", 2, nullptr);
    TPoint cp;
    GetCurrentPositionEx(&dc, &cp);
    // Each run moves the position by its own width: 8 + 8 for "ab" and 12 + 4 for "mi". The second
    // run therefore starts at 5 + 16 = 21.
    EXPECT_EQ(cp, TPoint(5 + 16 + 16, 20));
    ASSERT_EQ(dc.TextDraws().size(), 2u);
    EXPECT_EQ(dc.TextDraws()[1].X, 21);
    EXPECT_EQ(dc.TextDraws()[1].Y, 7); // baseline 20 − ascent 13
    EXPECT_FALSE(dc.TextDraws()[1].Opaque);
    EXPECT_EQ(dc.Pixel(5, 19), 0u);
    EXPECT_EQ(dc.Pixel(5, 20), 0xFFFFFFu); // nothing below the baseline
}

TEST(Text, AdvanceArraysPlaceEachCharacter) {
    THeadlessDC dc(100, 20);
    SetTextAlign(&dc, TA_UPDATECP);
    // Given advances replace those of the font, even where they are smaller than the cell. The
    // characters start at 0, 10 and 10 + 3 = 13, and the position ends at 13 + 20 = 33.
    const int32_t dx[] = {10, 3, 20};
    ExtTextOutW(&dc, 0, 0, 0, nullptr, u"abc", 3, dx);
    EXPECT_EQ(dc.TextDraws()[0].CharX, (std::vector<int32_t>{0, 10, 13}));
    TPoint cp;
    GetCurrentPositionEx(&dc, &cp);
    EXPECT_EQ(cp.x, 33);
}

TEST(Text, JustificationSpreadsExtraPixelsOverTheBreaks) {
    THeadlessDC dc(200, 20);
    SetTextAlign(&dc, TA_UPDATECP);
    SetTextJustification(&dc, 5, 3);
    // Measuring sees the extra without using it up; drawing in two pieces uses it up exactly, the
    // spaces taking 2, 1 and 2 pixels.
    EXPECT_EQ(Width(&dc, u"a b c d"), 7 * 8 + 5);
    ExtTextOutW(&dc, 0, 0, 0, nullptr, u"a b", 3, nullptr);
    // The share of each space widens that space, so it shows in the next character: "b" starts at
    // 16 + 2 = 18. This call carries on with the second share, putting "c" at 26 + 8 + 1 = 35 and
    // "d" at 43 + 8 + 2 = 53.
    ExtTextOutW(&dc, 0, 0, 0, nullptr, u" c d", 4, nullptr);
    TPoint cp;
    GetCurrentPositionEx(&dc, &cp);
    EXPECT_EQ(cp.x, 7 * 8 + 5);
    EXPECT_EQ(dc.TextDraws()[0].CharX, (std::vector<int32_t>{0, 8, 18}));
    EXPECT_EQ(dc.TextDraws()[1].CharX, (std::vector<int32_t>{26, 35, 43, 53}));
    // Zero extra switches the justification off; otherwise it would still affect the measurement
    // that follows.
    SetTextJustification(&dc, 0, 0);
    EXPECT_EQ(Width(&dc, u"a b"), 24);
}

TEST(Text, JustifySharesSpreadTheRemainderFromHalfway) {
    struct Case {
        int32_t extra, breaks;
        std::vector<int32_t> shares; // one more call than breaks: it gets 0
    } cases[] = {
        {5, 3, {2, 1, 2, 0}}, {7, 3, {2, 2, 3, 0}}, {3, 4, {1, 0, 1, 1, 0}},
        {6, 2, {3, 3, 0}},    {0, 2, {0, 0, 0}},    {9, 0, {0}},
    };
    for (const Case& c : cases) {
        // Each share is the whole quotient, and the remainder is handed out one pixel at a time: 7
        // over 3 gives 2 each plus one more for the last break. With no breaks there is nothing to
        // divide by, and Next must still return 0.
        TJustifyShares s(c.extra, c.breaks);
        std::vector<int32_t> got;
        for (size_t i = 0; i < c.shares.size(); ++i) got.push_back(s.Next());
        EXPECT_EQ(got, c.shares) << c.extra << " over " << c.breaks;
    }
}

TEST(Text, OpaqueAndClippedRectangles) {
    THeadlessDC dc(30, 20);
    SetBkMode(&dc, TRANSPARENT);
    SetBkColor(&dc, 0x00FF00);
    const TRect r(0, 0, 5, 20);
    // The rectangle does two jobs: ETO_OPAQUE fills it with the background colour and ETO_CLIPPED
    // limits the glyphs to it. Its right edge is exclusive, so column 4 still shows "a", while
    // "b", starting at column 8, disappears entirely.
    ExtTextOutW(&dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &r, u"ab", 2, nullptr);
    EXPECT_EQ(dc.Pixel(0, 0), 0x00FF00u); // the rectangle is filled even in transparent mode
    EXPECT_EQ(dc.Pixel(4, 5), 0u);
    EXPECT_EQ(dc.Pixel(5, 5), 0xFFFFFFu); // "a" is cut at the rectangle
    EXPECT_EQ(dc.Pixel(9, 5), 0xFFFFFFu);
}

TEST(Text, DrawTextAlignsWrapsAndMeasures) {
    struct Case {
        const char16_t* text;
        uint32_t format;
        std::vector<int32_t> xs, ys; // cell boxes of the drawn lines
        std::vector<std::u16string> lines;
    } cases[] = {
        {u"ab", DT_LEFT, {10}, {5}, {u"ab"}},
        {u"ab", DT_RIGHT, {94}, {5}, {u"ab"}},
        {u"ab", DT_CENTER, {52}, {5}, {u"ab"}},
        {u"aaaa bbbb cccc", DT_WORDBREAK, {10, 10}, {5, 21}, {u"aaaa bbbb", u"cccc"}},
        {u"one\r\ntwo", DT_LEFT, {10, 10}, {5, 21}, {u"one", u"two"}},
        {u"R&&D &x", DT_LEFT, {10}, {5}, {u"R&D x"}},
        {u"R&&D", DT_LEFT | DT_NOPREFIX, {10}, {5}, {u"R&&D"}},
        {u"ab", DT_SINGLELINE | DT_VCENTER, {10}, {17}, {u"ab"}},
    };
    for (const Case& c : cases) {
        THeadlessDC dc(200, 60);
        // The rectangle is 100 wide and 40 high. "ab" takes 16 pixels, so right alignment starts
        // at 110 - 16 = 94, centring at 10 + 84 / 2 = 52, and vertical centring at 5 + (40 - 16) /
        // 2 = 17.
        TRect r(10, 5, 110, 45);
        // A length of -1 means the text is zero-terminated. The wrapped case needs 14 * 8 = 112
        // pixels on one line, so it breaks after "bbbb", and the space at the break belongs to
        // neither line.
        EXPECT_GT(DrawTextW(&dc, c.text, -1, &r, c.format | DT_NOCLIP), 0);
        ASSERT_EQ(dc.TextDraws().size(), c.lines.size()) << std::string(c.lines[0].begin(), c.lines[0].end());
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(dc.TextDraws()[i].Text, c.lines[i]);
            EXPECT_EQ(dc.TextDraws()[i].X, c.xs[i]);
            EXPECT_EQ(dc.TextDraws()[i].Y, c.ys[i]);
        }
    }
    THeadlessDC dc(10, 10);
    TRect r(0, 0, 100, 0);
    // DT_CALCRECT only measures: it returns the height of two 16-pixel lines and rewrites the
    // rectangle. The width shrinks from 100 to the longest line, 9 * 8 = 72, and no draw is
    // recorded.
    EXPECT_EQ(DrawTextW(&dc, u"aaaa bbbb cccc", -1, &r, DT_CALCRECT | DT_WORDBREAK), 32);
    EXPECT_EQ(r, TRect(0, 0, 72, 32));
    EXPECT_TRUE(dc.TextDraws().empty());
}
