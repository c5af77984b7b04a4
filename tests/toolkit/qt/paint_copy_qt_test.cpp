// Copies between Qt image contexts, the path a painter takes for every line it composes off screen:
// straight from image to image where it can, pixel for pixel as the general copy gives them.
#include "QtTestApp.h"

#include "toolkit/graphics/Graphics.h"
#include "toolkit/qt/QtGraphics.h"

#include <gtest/gtest.h>

using namespace tk;

namespace {

// Vertical stripes of three colours, 3 pixels each.
void Stripes(HDC dc, int w, int h) {
    const COLORREF colours[] = {RGB(200, 0, 0), RGB(0, 150, 0), RGB(0, 0, 250)};
    for (int x = 0; x < w; x += 3) FillRect(dc, {x, 0, x + 3, h}, CreateSolidBrush(colours[(x / 3) % 3]));
}

TEST(QtPaintCopy, CopiesMatchThePixelsTheyCopy) {
    QtTestApp();
    struct Case {
        TRect src; // part copied
        TPoint to; // where it lands
        uint32_t rop;
    } cases[] = {
        {{0, 0, 30, 10}, {0, 0}, SRCCOPY},
        {{4, 2, 20, 9}, {7, 1}, SRCCOPY},    // a part, moved
        {{25, 0, 40, 10}, {0, 0}, SRCCOPY},  // partly outside the source: black there
        {{0, 0, 30, 10}, {0, 0}, SRCINVERT}, // combined with the destination
    };
    for (const Case& c : cases) {
        qt::TQtImageDC src(30, 10), dest(30, 12);
        Stripes(&src, 30, 10);
        FillRect(&dest, {0, 0, 30, 12}, CreateSolidBrush(RGB(255, 255, 255)));
        const TImageData before = dest.ReadPixels({0, 0, 30, 12});
        const TImageData part = src.ReadPixels(c.src);
        BitBlt(&dest, c.to.x, c.to.y, c.src.Width(), c.src.Height(), &src, c.src.Left, c.src.Top, c.rop);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 30; ++x) {
                const int px = x - c.to.x, py = y - c.to.y;
                const bool inside = px >= 0 && py >= 0 && px < part.Width && py < part.Height;
                uint32_t want = before.At(x, y);
                if (inside) want = OpaquePixel(ApplyRop3(c.rop, 0, part.At(px, py), before.At(x, y)));
                ASSERT_EQ(GetPixel(&dest, x, y), want & 0xFFFFFF)
                    << "case at " << c.to.x << " pixel " << x << "," << y;
            }
    }
}

TEST(QtPaintCopy, CopyKeepsToTheClip) {
    QtTestApp();
    qt::TQtImageDC src(20, 10), dest(20, 10);
    Stripes(&src, 20, 10);
    FillRect(&dest, {0, 0, 20, 10}, CreateSolidBrush(RGB(255, 255, 255)));
    IntersectClipRect(&dest, 0, 0, 10, 10);
    BitBlt(&dest, 0, 0, 20, 10, &src, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(&dest, 1, 1), RGB(200, 0, 0));
    SelectClipRect(&dest, nullptr);
    EXPECT_EQ(GetPixel(&dest, 13, 1), RGB(255, 255, 255));
}

} // namespace
