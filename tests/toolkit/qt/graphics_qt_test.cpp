// Drawing through the Qt device contexts: fills, raster operations, lines, clipping, text and copies,
// checked by pixel on bitmaps.
#include "QtTestApp.h"

#include "VelaMemo/toolkit/graphics/Graphics.h"
#include "VelaMemo/toolkit/qt/QtGraphics.h"

#include <gtest/gtest.h>

using namespace tk;

namespace {

// Draws on small bitmaps with GDI-style calls, then reads back single pixels or whole images and
// compares them with values worked out by hand or with a second drawing. The fixture holds no
// bitmaps: each test makes its own contexts, so nothing selected or drawn carries over from one
// test to the next. Cases inside one test may share a context and must then reset what they
// change. Colours are COLORREF values with red in the lowest byte, so RGB(0x30, 0x60, 0xC0) is the
// same colour as 0xC06030.
class QtGraphics : public ::testing::Test {
protected:
    // Runs before each test, so calling QtTestApp repeatedly in one process has to work.
    void SetUp() override { QtTestApp(); }
};

// Reads through the context that drew, so the clip applies here too: a pixel outside it gives
// 0xFFFFFFFF instead of a colour.
COLORREF Px(TBitmap& b, int x, int y) {
    return GetPixel(b.Handle(), x, y);
}

TEST_F(QtGraphics, FillsInvertsAndCombinesPens) {
    TBitmap b(40, 20);
    HDC dc = b.Handle();
    FillRect(dc, {0, 0, 40, 20}, CreateSolidBrush(RGB(0x30, 0x60, 0xC0)));
    // Right and bottom edges are exclusive, so a rectangle ending at 40, 20 must still reach the
    // last pixel at 39, 19.
    EXPECT_EQ(Px(b, 39, 19), RGB(0x30, 0x60, 0xC0));
    InvertRect(dc, {0, 0, 10, 10});
    // Each channel becomes 0xFF minus itself: 0x30 to 0xCF, 0x60 to 0x9F, 0xC0 to 0x3F. Column 10
    // is the exclusive edge and keeps the fill.
    EXPECT_EQ(Px(b, 5, 5), RGB(0xCF, 0x9F, 0x3F));
    EXPECT_EQ(Px(b, 10, 5), RGB(0x30, 0x60, 0xC0));
    InvertRect(dc, {0, 0, 10, 10});
    EXPECT_EQ(Px(b, 5, 5), RGB(0x30, 0x60, 0xC0));

    // Worked out per channel, masking gives 0x000030, merging 0xCF6FF0 and xor 0xCF6FC0. R2_NOT
    // and R2_NOP depend on the destination alone, so the pen colour must not show in them.
    struct Case {
        int32_t rop2;
        COLORREF expected; // pen 0x0F0FF0 (as 0xBBGGRR) over 0xC06030
    } cases[] = {
        {R2_COPYPEN, 0x0F0FF0},
        {R2_MASKPEN, 0x0F0FF0 & 0xC06030},
        {R2_MERGEPEN, 0x0F0FF0 | 0xC06030},
        {R2_XORPEN, 0x0F0FF0 ^ 0xC06030},
        {R2_NOT, ~0xC06030u & 0xFFFFFF},
        {R2_NOP, 0xC06030},
        {R2_NOTXORPEN, ~(0x0F0FF0u ^ 0xC06030u) & 0xFFFFFF},
    };
    // Row 12 lies below the inverted square, which covers rows 0 to 9, and is used again by each
    // case.
    int y = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rop2);
        // Refilling the row removes the previous case's line; without it the operations would
        // combine with each other's results.
        FillRect(dc, {0, y, 40, y + 1}, CreateSolidBrush(0xC06030));
        SetROP2(dc, c.rop2);
        SelectObject(dc, CreatePen(PS_SOLID, 1, 0x0F0FF0));
        MoveToEx(dc, 2, y, nullptr);
        LineTo(dc, 30, y);
        // The context is shared by the cases, so the mode goes back to plain copying before the
        // next one.
        SetROP2(dc, R2_COPYPEN);
        EXPECT_EQ(Px(b, 2, y), c.expected);
        EXPECT_EQ(Px(b, 29, y), c.expected);
        EXPECT_EQ(Px(b, 30, y), 0xC06030u) << "the end point is not drawn";
    }
}

TEST_F(QtGraphics, BlitsThroughTernaryOperations) {
    // Source and destination combine to 0x003088 for SRCAND, 0x3CFCEE for SRCPAINT and 0x3CCC66
    // for SRCINVERT. MERGECOPY masks the source with the brush, giving 0x00000C, and ignores the
    // destination.
    struct Case {
        uint32_t rop;
        COLORREF expected; // source 0x00F0CC over destination 0x3C3CAA with brush 0x0F0F0F
    } cases[] = {
        {SRCCOPY, 0x00F0CC},
        {SRCAND, 0x00F0CC & 0x3C3CAA},
        {SRCPAINT, 0x00F0CC | 0x3C3CAA},
        {SRCINVERT, 0x00F0CC ^ 0x3C3CAA},
        {NOTSRCCOPY, 0xFF0F33},
        {DSTINVERT, 0xC3C355},
        {PATCOPY, 0x0F0F0F},
        {MERGECOPY, 0x00F0CC & 0x0F0F0F},
        {BLACKNESS, 0},
    };
    TBitmap src(8, 8), dest(8, 8);
    FillRect(src.Handle(), {0, 0, 8, 8}, CreateSolidBrush(0x00F0CC));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rop);
        FillRect(dest.Handle(), {0, 0, 8, 8}, CreateSolidBrush(0x3C3CAA));
        // PATCOPY and MERGECOPY take their pattern from the brush selected in the destination, so
        // it must be in place before the copy.
        SelectObject(dest.Handle(), CreateSolidBrush(0x0F0F0F));
        BitBlt(dest.Handle(), 2, 2, 4, 4, src.Handle(), 0, 0, c.rop);
        EXPECT_EQ(Px(dest, 3, 3), c.expected);
        // The copy covers pixels 2 to 5 in both directions, so 1, 1 just outside its corner has to
        // keep the fill.
        EXPECT_EQ(Px(dest, 1, 1), 0x3C3CAAu);
    }
}

TEST_F(QtGraphics, ClipRegionAndSavedStates) {
    TBitmap b(20, 20);
    HDC dc = b.Handle();
    // Saved before the clip is narrowed, so restoring brings back the unrestricted clip.
    int saved = SaveDC(dc);
    ExcludeClipRect(dc, 5, 5, 10, 10);
    FillRect(dc, {0, 0, 20, 20}, CreateSolidBrush(clRed));
    EXPECT_EQ(Px(b, 7, 7), 0xFFFFFFFFu) << "outside the clip";
    RestoreDC(dc, saved);
    // Readable again, and still the white of a new bitmap, which shows that the red fill skipped
    // the hole.
    EXPECT_EQ(Px(b, 7, 7), 0xFFFFFFu);
    EXPECT_EQ(Px(b, 12, 7), COLORREF(clRed));
    // A second fill reaching the hole shows that drawing, and not only reading, is freed from the
    // old clip.
    FillRect(dc, {0, 0, 20, 20}, CreateSolidBrush(clBlue));
    EXPECT_EQ(Px(b, 7, 7), COLORREF(clBlue));
}

// Counts pixels of a colour close to c inside r.
int CountNear(const TImageData& img, const TRect& r, COLORREF c, int tolerance = 60) {
    // The three channel differences are summed and must stay below the tolerance, so 1 accepts
    // exact matches only, while 60 also takes in the paler edge pixels of smoothed glyphs. The
    // rectangle is half open and is not cut to the image here, so callers pass one that fits.
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
            COLORREF p = img.At(x, y) & 0xFFFFFF;
            if (std::abs(GetRValue(p) - GetRValue(c)) + std::abs(GetGValue(p) - GetGValue(c)) +
                    std::abs(GetBValue(p) - GetBValue(c)) <
                tolerance)
                ++n;
        }
    return n;
}

TEST_F(QtGraphics, TextIsMeasuredAndDrawnInItsCells) {
    TBitmap b(200, 40);
    TCanvas& c = b.Canvas();
    c.Font().SetName(u"DejaVu Sans");
    c.Font().SetSize(12);
    c.Font().SetColor(clRed);
    c.Brush().SetColor(clYellow);
    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(c.Handle(), &tm));
    EXPECT_GT(tm.tmHeight, 12);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_LT(c.TextWidth(u"iiii"), c.TextWidth(u"mmmm"));
    int widths[3];
    // The range includes both ends, so 'i' to 'k' fills three entries. Their sum equals the
    // measured width only if no kerning or rounding comes between the characters.
    GetCharWidth32W(c.Handle(), 'i', 'k', widths);
    EXPECT_EQ(c.TextWidth(u"ijk"), widths[0] + widths[1] + widths[2]);

    const int w = c.TextWidth(u"Wm");
    c.TextOut(10, 5, u"Wm");
    TImageData img = b.ImageData();
    const TRect cell(10, 5, 10 + w, 5 + tm.tmHeight);
    EXPECT_GT(CountNear(img, cell, clRed), 20) << "glyphs in the text colour";
    EXPECT_GT(CountNear(img, cell, clYellow, 1), 20) << "the cell filled in the background colour";
    // Equal counts for the whole bitmap and for the cell mean that no background, and below no
    // glyph colour, was painted outside the cell.
    EXPECT_EQ(CountNear(img, {0, 0, 200, 40}, clYellow, 1), CountNear(img, cell, clYellow, 1));
    EXPECT_EQ(CountNear(img, {0, 0, 200, 40}, clRed), CountNear(img, cell, clRed));
}

// Text over solid fills copies glyphs composed once on the fill's colour; the pixels must be those
// Qt blends, also where glyphs overhang each other, cross into another colour, are clipped, or are
// drawn over earlier text. The same drawing with the fills forgotten (a clip change) is blended.
TEST_F(QtGraphics, TextOverKnownFillsIsPixelForPixelTheBlendedText) {
    struct Case {
        const char* name;
        const char16_t* face;
        int32_t height;
        TFontStyles style;
        COLORREF fg, bg;
        bool opaque, clipped, overdraw;
    } cases[] = {
        {"mono", u"DejaVu Sans Mono", -13, {}, 0x000000, 0xFFFFFF, false, false, false},
        {"mono on dark", u"DejaVu Sans Mono", -13, {}, 0xE0F0FF, 0x302010, false, false, false},
        {"close colours", u"DejaVu Sans Mono", -17, {}, 0x808080, 0x7F7F7F, false, false, false},
        {"italic overhangs", u"DejaVu Serif", -20, {fsItalic}, 0x0000C0, 0xF0FFFF, false, false, false},
        {"bold underlined",
         u"DejaVu Sans",
         -15,
         {fsBold, fsUnderline, fsStrikeOut},
         0x206020,
         0xFFFFFF,
         false,
         false,
         false},
        {"opaque run", u"DejaVu Sans Mono", -13, {}, 0xFFFFFF, 0x000000, true, false, false},
        {"clipped", u"DejaVu Sans", -24, {}, 0x101010, 0xEEEEEE, false, true, false},
        {"drawn over", u"DejaVu Sans Mono", -13, {}, 0x000080, 0xFFFFFF, false, false, true},
    };
    const int32_t W = 240, H = 64;
    const char16_t text[] = u"int fjord(Wm) { return x_q + 0; } // ffi";
    const int32_t n = int32_t(std::char_traits<char16_t>::length(text));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLogFont lf;
        lf.FaceName = c.face;
        lf.Height = c.height;
        lf.Size = 0;
        lf.Style = c.style;
        // Both variants run the same calls; resetting the clip after the fills is the one
        // difference, and it changes no pixel by itself.
        auto draw = [&](qt::TQtImageDC& dc, bool known) {
            FillRect(&dc, {0, 0, W, H}, CreateSolidBrush(c.bg));
            FillRect(&dc, {70, 0, 110, H}, CreateSolidBrush(0x40C0C0)); // a band of another colour
            if (!known) SelectClipRect(&dc, nullptr);
            SelectObject(&dc, CreateFontIndirectW(lf));
            SetTextColor(&dc, c.fg);
            SetBkColor(&dc, 0x2080F0);
            SetBkMode(&dc, c.opaque ? OPAQUE : TRANSPARENT);
            // Cuts through the first run on all four sides, but takes effect only in the case that
            // passes ETO_CLIPPED.
            const TRect clip(30, 8, 150, 22);
            ExtTextOutW(&dc, 3, 4, c.clipped ? uint32_t(ETO_CLIPPED) : 0u, &clip, text, n, nullptr);
            // Four pixels right and one down from the first run, so the new glyphs land partly on
            // earlier ones, where the fill colour no longer holds.
            if (c.overdraw) ExtTextOutW(&dc, 7, 5, 0, nullptr, text, n, nullptr);
            // Skips "int " so that the run begins with an f almost at the image's left edge, where
            // an overhang to the left would be cut off.
            ExtTextOutW(&dc, 1, 30, 0, nullptr, text + 4, n - 4, nullptr);
        };
        qt::TQtImageDC copied(W, H), blended(W, H);
        draw(copied, true);
        draw(blended, false);
        copied.EndPainter();
        blended.EndPainter();
        EXPECT_EQ(copied.Image(), blended.Image());
        // Guards the comparison above: equal images would prove nothing if both drawings had taken
        // the same path.
        EXPECT_GT(copied.CopiedGlyphs(), 0u);
        EXPECT_EQ(blended.CopiedGlyphs(), 0u);
    }
}

TEST_F(QtGraphics, HighDensityCopiesKeepTheirDevicePixels) {
    qt::TQtImageDC src(20, 10, 2), dest(20, 10, 2);
    TextOutW(&src, 0, 0, u"Ag", 2);
    // The last constructor argument is the scale: 20 units wide at scale 2 is 40 device pixels.
    // The copy below is given in units, so going through one pixel per unit would lose detail.
    EXPECT_EQ(src.QtImage().width(), 40);
    BitBlt(&dest, 0, 0, 20, 10, &src, 0, 0, SRCCOPY);
    dest.EndPainter();
    src.EndPainter();
    // Converting both to one format without alpha leaves just the colours to compare.
    EXPECT_EQ(dest.QtImage().convertToFormat(QImage::Format_RGB32),
              src.QtImage().convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(dest.Image(), src.Image());
}

} // namespace
