// Copies between Qt image contexts, the path a painter takes for every line it composes off screen:
// straight from image to image where it can, pixel for pixel as the general copy gives them; and a
// bitmap composing straight in the window's pixels, with the same pixels as composing, then copying.
#include "QtTestApp.h"

#include "VelaMemo/toolkit/graphics/Graphics.h"
#include "VelaMemo/toolkit/qt/QtGraphics.h"

#include <functional>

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

// Drawing sequences a painter uses on its line bitmap (30 x 12), each drawing every pixel of it: each
// must come out the same whether the bitmap composes on its own pixels and is copied, or composes
// straight over the window.
TEST(QtPaintCopy, ABoundBitmapComposesWhatItsCopyWouldGive) {
    QtTestApp();
    struct Case {
        const char* name;
        std::function<void(HDC)> draw;
    } cases[] = {
        {"fill and text",
         [](HDC dc) {
             FillRect(dc, {0, 0, 30, 12}, CreateSolidBrush(RGB(250, 250, 230)));
             SetBkMode(dc, TRANSPARENT);
             SetTextColor(dc, RGB(0, 0, 160));
             TextOutW(dc, 1, 0, u"Wax", 3);
         }},
        {"opaque text, inverted part",
         [](HDC dc) {
             FillRect(dc, {0, 0, 30, 12}, CreateSolidBrush(RGB(255, 255, 255)));
             SetBkColor(dc, RGB(255, 220, 0));
             TextOutW(dc, 2, 1, u"if", 2);
             InvertRect(dc, {5, 0, 20, 12});
         }},
        {"a masking pen over stripes",
         [](HDC dc) {
             Stripes(dc, 30, 12);
             SetROP2(dc, R2_MASKPEN);
             SelectObject(dc, CreatePen(PS_SOLID, 7, RGB(166, 202, 240)));
             MoveToEx(dc, 3, 0, nullptr);
             LineTo(dc, 3, 12);
         }},
        {"drawing past the bitmap's edges",
         [](HDC dc) {
             FillRect(dc, {-5, -5, 40, 20}, CreateSolidBrush(RGB(10, 200, 10)));
             TextOutW(dc, 20, 4, u"MMM", 3);
         }},
        {"its own clip",
         [](HDC dc) {
             FillRect(dc, {0, 0, 30, 12}, CreateSolidBrush(RGB(255, 255, 255)));
             IntersectClipRect(dc, 4, 2, 16, 10);
             FillRect(dc, {0, 0, 30, 12}, CreateSolidBrush(RGB(200, 0, 200)));
             SelectClipRect(dc, nullptr);
         }},
    };
    for (const Case& c : cases) {
        qt::TQtImageDC viaCopy(40, 40), bound(40, 40), line(30, 12), composing(30, 12);
        for (HDC window : {static_cast<HDC>(&viaCopy), static_cast<HDC>(&bound)}) Stripes(window, 40, 40);
        c.draw(&line);
        BitBlt(&viaCopy, 0, 20, 30, 12, &line, 0, 0, SRCCOPY);
        ASSERT_TRUE(BindBitmapDC(&composing, &bound, 0, 20)) << c.name;
        c.draw(&composing);
        BitBlt(&bound, 0, 20, 30, 12, &composing, 0, 0, SRCCOPY);
        UnbindBitmapDC(&composing);
        EXPECT_EQ(bound.Image(), viaCopy.Image()) << c.name;
    }
}

TEST(QtPaintCopy, ABitmapBindsOnlyWhereItLiesWhollyInsideTheWindowAndItsClip) {
    QtTestApp();
    qt::TQtImageDC window(40, 40), line(30, 12);
    IntersectClipRect(&window, 0, 0, 40, 30);
    EXPECT_TRUE(BindBitmapDC(&line, &window, 0, 18));
    EXPECT_FALSE(BindBitmapDC(&line, &window, 0, 20)) << "past the clip";
    EXPECT_FALSE(BindBitmapDC(&line, &window, 0, -4)) << "above the window";
    EXPECT_FALSE(BindBitmapDC(&line, &window, 15, 0)) << "past its right edge";
    FillRect(&line, {0, 0, 30, 12}, CreateSolidBrush(RGB(1, 2, 3)));
    EXPECT_EQ(GetPixel(&line, 5, 5), RGB(1, 2, 3)) << "a refused bitmap draws on its own pixels";
    EXPECT_NE(GetPixel(&window, 5, 5), RGB(1, 2, 3));
}

} // namespace
