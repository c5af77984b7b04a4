// Painting: each rule of the painter on a small fixture, compared with a committed golden image of
// the window (headless metrics: line height 17, baseline 13, most characters 8 pixels wide and drawn
// as solid boxes, the space 8), and the paths around it: no painting inside an update, external
// canvases, the erase message.
#include "ControlFixture.h"
#include "golden_support.h"
#include "paint_cases_support.h"

#include "VelaMemo/toolkit/controls/WinApi.h"
#include "VelaMemo/toolkit/headless/HeadlessWindows.h"

#include <algorithm>

namespace vela::test {
namespace {

// A borderless control without scroll bars in a known size, laid out at once.
struct TPainted : TWindowed {
    explicit TPainted(int w = 160, int h = 56) : TWindowed(umImmediate, w, h) {
        memo->SetBorderStyle(tk::bsNone);
        memo->SetScrollBars(tk::ssNone);
        memo->SetScrollTime(0);
        memo->SetColor(tk::clWhite);
        memo->SetHideSelection(false);
    }
    tk::THeadlessWindow& Window() { return *tk::headless::WindowOf(memo); }
    // Paints what is pending and answers the window's pixels.
    tk::TImageData Shot() {
        tk::headless::RunPaints();
        return Window().Surface().Pixels;
    }
};

TEST(ControlPaint, GoldenImages) {
    for (const TPaintCase& c : PaintCases()) {
        TPainted p(c.width, c.height);
        c.setup(*p.memo);
        p.memo->Invalidate();
        EXPECT_TRUE(MatchesGoldenImage(p.Shot(), "paint", c.name)) << c.name;
    }
}

// A paint draws only what was invalidated, as a region rather than its bounding rectangle, and a
// line met only in part composes only those columns: repainting pieces over scribbled pixels gives
// back the window painted whole, for every painting rule.
TEST(ControlPaint, PiecesRepaintAsTheWholeWindow) {
    struct TPieces {
        const char* name;
        std::vector<tk::TRect> rects; // fractions of the window, in 1/8
    };
    const std::vector<TPieces> pieces = {
        {"a column", {{3, 0, 4, 8}}},
        {"the right edge", {{7, 0, 8, 8}}},
        {"a box inside", {{2, 2, 5, 6}}},
        {"a row and a column", {{0, 1, 8, 2}, {6, 0, 7, 8}}},
        {"two corners", {{0, 0, 2, 2}, {6, 6, 8, 8}}},
    };
    for (const TPaintCase& c : PaintCases())
        for (const TPieces& piece : pieces) {
            TPainted p(c.width, c.height);
            c.setup(*p.memo);
            p.memo->Invalidate();
            const tk::TImageData whole = p.Shot();
            tk::TImageData& pixels = p.Window().Surface().Pixels;
            for (const tk::TRect& f : piece.rects) {
                const tk::TRect r(f.Left * c.width / 8, f.Top * c.height / 8, f.Right * c.width / 8,
                                  f.Bottom * c.height / 8);
                for (int y = r.Top; y < r.Bottom; ++y)
                    for (int x = r.Left; x < r.Right; ++x) pixels.At(x, y) = tk::OpaquePixel(0xFF00FF);
                tk::InvalidateRect(p.memo->Handle(), &r, false);
            }
            EXPECT_EQ(p.Shot(), whole) << c.name << ", " << piece.name;
        }
}

// What is painted and what is hit-tested agree: the caret stands at the left edge of the character
// box painted for it, whatever the alignment.
TEST(ControlPaint, CaretStandsWhereItsCharacterIsPainted) {
    for (TAlignment a : {taLeftJustify, taCenter, taRightJustify}) {
        TPainted p(121, 40);
        p.memo->SetAlignment(a);
        p.memo->SetText(u"abc");
        p.memo->SetSelStart(1);
        p.Shot();
        const int x = p.memo->CaretX();
        // 'b' is painted from x to x + 6 on the rows of the glyph box.
        EXPECT_EQ(p.Window().Pixel(x, 8), 0x000000u) << int(a);
        EXPECT_EQ(p.Window().Pixel(x + 6, 8), 0x000000u) << int(a);
        // One free column after each box.
        EXPECT_EQ(p.Window().Pixel(x - 1, 8), 0xFFFFFFu) << int(a);
        EXPECT_EQ(p.Window().Pixel(x + 7, 8), 0xFFFFFFu) << int(a);
    }
}

// A dashed right margin line keeps its dashes on the same text rows whatever the scroll position.
TEST(ControlPaint, RightMarginDashesStayFixedToTheText) {
    TPainted p(120, 60);
    p.memo->SetRightLinePos(5);
    p.memo->RightLinePen()->SetStyle(tk::TPenStyle::psDash);
    p.memo->SetText(u"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8");
    const int x = 8 + 5 * 8;
    auto column = [&](int top) {
        p.memo->SetTopLeft(top, 0, 0);
        p.memo->Invalidate();
        const tk::TImageData img = p.Shot();
        std::vector<bool> dark; // by text row
        for (int y = 0; y < 60; ++y) dark.push_back((img.At(x, y) & 0xFFFFFF) != 0xFFFFFF);
        return dark;
    };
    const std::vector<bool> at0 = column(0);
    ASSERT_NE(std::count(at0.begin(), at0.end(), false), 0) << "the pen draws dashes";
    for (int top : {5, 11, 30}) {
        const std::vector<bool> moved = column(top);
        for (int y = 0; y + top < 60; ++y) EXPECT_EQ(moved[y], at0[y + top]) << "top " << top << " row " << y;
    }
}

// With HideSelection on, only the focused control shows its selection.
TEST(ControlPaint, HiddenSelectionShowsOnlyWithFocus) {
    TPainted p;
    p.memo->SetText(u"select me");
    p.memo->SetSelStart(0);
    p.memo->SetSelLength(6);
    const tk::TImageData shown = p.Shot();
    p.memo->SetHideSelection(true);
    p.memo->Invalidate();
    const tk::TImageData hidden = p.Shot();
    EXPECT_NE(hidden, shown);
    EXPECT_EQ(hidden.At(8, 1) & 0xFFFFFF, 0xFFFFFFu); // above the glyph box, inside the line
    tk::headless::Focus(p.memo);
    EXPECT_EQ(p.Shot(), shown) << "focus repaints the selected lines";
    tk::headless::Focus(nullptr);
    EXPECT_EQ(p.Shot(), hidden);
}

// Paint requests inside an update are answered without drawing; the end of the update paints.
TEST(ControlPaint, NothingIsPaintedInsideAnUpdate) {
    TPainted p;
    p.memo->SetText(u"before");
    const tk::TImageData before = p.Shot();
    p.memo->BeginUpdate();
    p.memo->SetText(u"after, longer");
    p.memo->Invalidate();
    EXPECT_EQ(p.Shot(), before);
    p.memo->EndUpdate();
    EXPECT_NE(p.Shot(), before);
}

TEST(ControlPaint, EraseBackgroundIsAnsweredWithoutErasing) {
    TPainted p;
    p.memo->SetText(u"text");
    const tk::TImageData before = p.Shot();
    tk::HDC dc = tk::GetDC(p.memo->Handle());
    EXPECT_EQ(tk::SendMessage(p.memo->Handle(), tk::WM_ERASEBKGND, reinterpret_cast<tk::WPARAM>(dc)), 1);
    tk::ReleaseDC(p.memo->Handle(), dc);
    EXPECT_EQ(p.Window().Surface().Pixels, before);
}

// Lines drawn on an external canvas look like the window's lines, moved to the given origin and
// spaced as asked.
TEST(ControlPaint, GoldenDrawLinesOnAnExternalCanvas) {
    TPainted p;
    p.memo->SetText(u"one\r\ntwo\r\nthree");
    tk::TBitmap page(200, 100);
    page.Canvas().Brush().SetColor(tk::clWhite);
    page.Canvas().FillRect(tk::TRect(0, 0, 200, 100));
    p.memo->FormatText(&page.Canvas(), 160);
    p.memo->DrawLines(1, 2, &page.Canvas(), tk::TPoint(10, 20), 25.5f);
    p.memo->FormatText(nullptr, 0);
    EXPECT_TRUE(MatchesGoldenImage(page.ImageData(), "paint", "external_canvas"));
    // The window is laid out for itself again.
    EXPECT_EQ(p.memo->LayoutWidth(), p.memo->ClientWidth());
}

// The collapse handler draws into each line before it reaches the window.
TEST(ControlPaint, CollapseHandlerPaintsIntoEveryLine) {
    struct Handler : TvmsCollapseHandler, IvmCollapseHandler {
        using TvmsCollapseHandler::TvmsCollapseHandler;
        std::vector<int32_t> starts;
        void LinkMemo(TVelaMemo*, bool) override {}
        void PaintLine(TVelaMemo*, tk::HDC DC, int32_t, int32_t LineHeight, const ParInfo&,
                       const LineInfo& Line) override {
            starts.push_back(Line.Start);
            tk::FillRect(DC, tk::TRect(0, 0, 4, LineHeight), tk::CreateSolidBrush(0x0000FF));
        }
    };
    TPainted p;
    Handler h(nullptr);
    p.memo->SetCollapseHandler(&h);
    p.memo->SetText(u"ab\r\ncd");
    p.Shot();
    EXPECT_FALSE(h.starts.empty());
    EXPECT_EQ(p.Window().Pixel(1, 5), 0x0000FFu);
    EXPECT_EQ(p.Window().Pixel(1, 17 + 5), 0x0000FFu);
    p.memo->SetCollapseHandler(nullptr);
}

} // namespace
} // namespace vela::test
