// Pixel-level behaviour of the device-context operations on the headless surface.
#include "VelaMemo/toolkit/graphics/Graphics.h"
#include "VelaMemo/toolkit/headless/HeadlessGraphics.h"

#include <gtest/gtest.h>

using namespace tk;

namespace {

// A COLORREF keeps red in the low byte and blue in the third, so 0x0000FF is red and 0xFF0000 is
// blue.
constexpr COLORREF kWhite = 0xFFFFFF, kBlack = 0, kRed = 0x0000FF, kBlue = 0xFF0000;

// Rows of the surface as characters: '#' for colour on, '.' for anything else.
std::string Row(const THeadlessDC& dc, int y, COLORREF on, int from = 0, int to = -1) {
    std::string s;
    // The end column is exclusive, and a negative value stands for the full surface width. Pixel()
    // takes device coordinates, so a viewport origin does not shift what Row reads.
    for (int x = from; x < (to < 0 ? dc.Width() : to); ++x) s += dc.Pixel(x, y) == on ? '#' : '.';
    return s;
}

} // namespace

TEST(Drawing, FillRectCoversLeftTopButNotRightBottom) {
    THeadlessDC dc(6, 4);
    // Right and bottom are exclusive: the rectangle covers columns 1 to 3 and rows 1 to 2.
    FillRect(&dc, {1, 1, 4, 3}, CreateSolidBrush(kRed));
    EXPECT_EQ(Row(dc, 0, kRed), "......");
    EXPECT_EQ(Row(dc, 1, kRed), ".###..");
    EXPECT_EQ(Row(dc, 2, kRed), ".###..");
    EXPECT_EQ(Row(dc, 3, kRed), "......");
    // A hollow brush fills nothing.
    FillRect(&dc, {0, 0, 6, 4}, CreateBrushIndirect({BS_NULL, kBlue}));
    // The red rectangle never touched row 0, so an all-white row shows both the initial surface
    // colour and that the hollow brush left its blue unused.
    EXPECT_EQ(Row(dc, 0, kWhite), "######");
}

TEST(Drawing, InvertRectTwiceRestoresThePixels) {
    THeadlessDC dc(4, 2);
    SetPixel(&dc, 1, 0, 0x123456);
    // Inversion flips all 24 colour bits, so 0x123456 becomes 0xFFFFFF - 0x123456 = 0xEDCBA9.
    // Column 3 is the exclusive right edge and stays white.
    InvertRect(&dc, {0, 0, 3, 2});
    EXPECT_EQ(dc.Pixel(0, 0), kBlack);
    EXPECT_EQ(dc.Pixel(1, 0), 0xEDCBA9u);
    EXPECT_EQ(dc.Pixel(3, 0), kWhite);
    InvertRect(&dc, {0, 0, 3, 2});
    EXPECT_EQ(dc.Pixel(0, 0), kWhite);
    EXPECT_EQ(dc.Pixel(1, 0), 0x123456u);
}

TEST(Drawing, MaskPenLineAndsTheColourIntoWhatIsThere) {
    // A wide bar pen in mask mode over a half-red line: white turns to the pen colour, red to red & pen.
    THeadlessDC dc(12, 6);
    FillRect(&dc, {0, 0, 12, 3}, CreateSolidBrush(kRed));
    const COLORREF sky = 0xF0CAA6;
    // A width of 7 centred on x = 3 reaches three pixels to each side, columns 0 to 6, which makes
    // column 7 the first untouched one.
    SelectObject(&dc, CreatePen(PS_SOLID, 7, sky));
    // SetROP2 returns the mode it replaces, so this also pins R2_COPYPEN as the default of a new
    // context.
    EXPECT_EQ(SetROP2(&dc, R2_MASKPEN), R2_COPYPEN);
    MoveToEx(&dc, 3, 0, nullptr);
    LineTo(&dc, 3, 6);
    EXPECT_EQ(Row(dc, 4, sky), "#######.....");
    // Row 1 lies in the red half, where the mask keeps only the common bits: 0x0000FF & 0xF0CAA6 =
    // 0x0000A6. Row 4 was white, so there the pen colour comes out unchanged.
    EXPECT_EQ(dc.Pixel(0, 1), kRed & sky);
    EXPECT_EQ(dc.Pixel(7, 1), kRed);
    EXPECT_EQ(dc.Pixel(3, 5), sky); // the end point row is the last one drawn: (3, 6) is excluded
    TPoint cp;
    GetCurrentPositionEx(&dc, &cp);
    EXPECT_EQ(cp, TPoint(3, 6));
}

TEST(Drawing, Rop2CodesFollowTheirTruthTables) {
    struct Case {
        int32_t rop;
        COLORREF expected; // pen 0x00FF00F0 over destination 0x0000FFCC
    } cases[] = {
        {R2_COPYPEN, 0x00FF00F0},
        {R2_MASKPEN, 0x000000C0},
        {R2_MERGEPEN, 0x00FFFFFC},
        {R2_XORPEN, 0x00FFFF3C},
        {R2_NOT, 0x00FF0033},
        {R2_NOP, 0x0000FFCC},
        {R2_BLACK, 0},
        {R2_WHITE, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        // Each operation needs a fresh surface, because its result depends on the destination
        // colour and would otherwise build on the previous case.
        THeadlessDC dc(3, 1);
        FillRect(&dc, {0, 0, 3, 1}, CreateSolidBrush(0x00FFCC));
        SelectObject(&dc, CreatePen(PS_SOLID, 1, 0xFF00F0));
        SetROP2(&dc, c.rop);
        MoveToEx(&dc, 0, 0, nullptr);
        LineTo(&dc, 3, 0);
        EXPECT_EQ(dc.Pixel(1, 0), c.expected) << "rop " << c.rop;
    }
}

// The patterns repeat within 24 pixels: dash is 18 on and 6 off, dot 3 and 3, dash-dot 9, 6, 3, 6,
// and dash-dot-dot 9 followed by five runs of 3. Comparing 24 pixels therefore covers at least one
// full period of each style.
TEST(Drawing, DashedPenPatternsHaveTheirPeriods) {
    struct Case {
        int32_t style;
        const char* first24;
    } cases[] = {
        {PS_DASH, "##################......"},
        {PS_DOT, "###...###...###...###..."},
        {PS_DASHDOT, "#########......###......"},
        {PS_DASHDOTDOT, "#########...###...###..."},
    };
    for (const Case& c : cases) {
        THeadlessDC dc(30, 1);
        SelectObject(&dc, CreatePen(c.style, 1, kBlack));
        MoveToEx(&dc, 0, 0, nullptr);
        LineTo(&dc, 30, 0);
        EXPECT_EQ(Row(dc, 0, kBlack, 0, 24), c.first24) << "style " << c.style;
    }
}

TEST(Drawing, BitBltCombinesSourceAndDestination) {
    struct Case {
        uint32_t rop;
        COLORREF expected; // source 0x00F0F0 over destination 0x0F0FFF, brush 0xAAAAAA
    } cases[] = {
        {SRCCOPY, 0x00F0F0},    {SRCAND, 0x0000F0},    {SRCPAINT, 0x0FFFFF}, {SRCINVERT, 0x0FFF0F},
        {NOTSRCCOPY, 0xFF0F0F}, {DSTINVERT, 0xF0F000}, {PATCOPY, 0xAAAAAA},  {BLACKNESS, 0},
    };
    for (const Case& c : cases) {
        THeadlessDC src(4, 4), dst(4, 4);
        FillRect(&src, {0, 0, 4, 4}, CreateSolidBrush(0x00F0F0));
        FillRect(&dst, {0, 0, 4, 4}, CreateSolidBrush(0x0F0FFF));
        // PATCOPY paints with the brush of the destination context, so the brush is selected into
        // dst and not into src.
        SelectObject(&dst, CreateSolidBrush(0xAAAAAA));
        // The 2 x 2 block lands on columns and rows 1 to 2, so the corners (0, 0) and (3, 3) must
        // keep the old colour. For SRCINVERT, 0x00F0F0 ^ 0x0F0FFF gives 0x0FFF0F.
        EXPECT_TRUE(BitBlt(&dst, 1, 1, 2, 2, &src, 0, 0, c.rop));
        EXPECT_EQ(dst.Pixel(1, 1), c.expected) << std::hex << c.rop;
        EXPECT_EQ(dst.Pixel(0, 0), 0x0F0FFFu);
        EXPECT_EQ(dst.Pixel(3, 3), 0x0F0FFFu);
    }
}

TEST(Drawing, BitBltCopiesTheSourcePartAtTheDestinationOffset) {
    THeadlessDC src(4, 1), dst(4, 1);
    // Each source pixel gets its column plus one as its colour, so a copied value tells which
    // column it came from.
    for (int x = 0; x < 4; ++x) SetPixel(&src, x, 0, COLORREF(x + 1));
    // Source columns 2 and 3, holding 3 and 4, go to destination columns 1 and 2.
    BitBlt(&dst, 1, 0, 2, 1, &src, 2, 0, SRCCOPY);
    EXPECT_EQ(dst.Pixel(0, 0), kWhite);
    EXPECT_EQ(dst.Pixel(1, 0), 3u);
    EXPECT_EQ(dst.Pixel(2, 0), 4u);
    EXPECT_EQ(dst.Pixel(3, 0), kWhite);
}

TEST(Drawing, RectangleOutlinesInThePenAndFillsWithTheBrush) {
    THeadlessDC dc(6, 5);
    SelectObject(&dc, CreatePen(PS_SOLID, 1, kBlack));
    SelectObject(&dc, CreateSolidBrush(kRed));
    // With exclusive right and bottom edges the outline runs along columns 0 and 4 and rows 0 and
    // 3. The brush gets only the interior, columns 1 to 3.
    Rectangle(&dc, 0, 0, 5, 4);
    EXPECT_EQ(Row(dc, 0, kBlack), "#####.");
    EXPECT_EQ(Row(dc, 1, kBlack), "#...#.");
    EXPECT_EQ(Row(dc, 1, kRed), ".###..");
    EXPECT_EQ(Row(dc, 3, kBlack), "#####.");
    EXPECT_EQ(Row(dc, 4, kBlack), "......");
}

TEST(Drawing, ClipRegionsKeepDrawingOut) {
    THeadlessDC dc(8, 1);
    SaveDC(&dc);
    ExcludeClipRect(&dc, 2, 0, 4, 1);
    // Excluding columns 2 and 3 and then keeping 1 to 6 leaves column 1 and columns 4 to 6. Two
    // separate pieces make the region complex, while the clip box still spans 1 to 7.
    IntersectClipRect(&dc, 1, 0, 7, 1);
    TRect box;
    EXPECT_EQ(GetClipBox(&dc, &box), COMPLEXREGION);
    EXPECT_EQ(box, TRect(1, 0, 7, 1));
    InvertRect(&dc, {0, 0, 8, 1});
    EXPECT_EQ(Row(dc, 0, kBlack), ".#..###.");
    // -1 restores the most recent save, which was made before any clipping.
    RestoreDC(&dc, -1);
    // The unclipped second inversion turns the four black pixels white again and the other four
    // black, giving the exact complement of the first row.
    InvertRect(&dc, {0, 0, 8, 1});
    EXPECT_EQ(Row(dc, 0, kBlack), "#.##...#");
}

TEST(Drawing, SaveAndRestoreBringBackObjectsAndModes) {
    THeadlessDC dc(2, 2);
    HPEN red = CreatePen(PS_SOLID, 1, kRed);
    SelectObject(&dc, red);
    SetBkMode(&dc, TRANSPARENT);
    const int level = SaveDC(&dc);
    EXPECT_EQ(level, 1);
    SelectObject(&dc, CreatePen(PS_DOT, 1, kBlue));
    SetBkMode(&dc, OPAQUE);
    SetTextAlign(&dc, TA_BASELINE | TA_UPDATECP);
    // Restoring a level also removes it from the stack, which is why the second RestoreDC below
    // fails.
    EXPECT_TRUE(RestoreDC(&dc, level));
    EXPECT_EQ(GetCurrentPen(&dc), red);
    EXPECT_EQ(GetBkMode(&dc), TRANSPARENT);
    EXPECT_EQ(GetTextAlign(&dc), TA_LEFT | TA_TOP);
    EXPECT_FALSE(RestoreDC(&dc, 1)); // nothing saved any more
}

TEST(Drawing, ViewportOriginShiftsLogicalCoordinates) {
    THeadlessDC dc(6, 1);
    SetViewportOrgEx(&dc, 3, 0, nullptr);
    // The origin adds 3 to each x, so logical columns -1 and 0 become device columns 2 and 3.
    FillRect(&dc, {-1, 0, 1, 1}, CreateSolidBrush(kRed));
    EXPECT_EQ(Row(dc, 0, kRed), "..##..");
    // GetPixel takes logical coordinates, so -1 reads device column 2, unlike the direct reads in
    // Row.
    EXPECT_EQ(GetPixel(&dc, -1, 0), kRed);
}
