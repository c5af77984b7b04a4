// Painting: each rule of the painter on a small fixture, compared with a committed golden image of
// the window (headless metrics: line height 17, baseline 13, most characters 8 pixels wide and drawn
// as solid boxes, the space 8), and the paths around it: no painting inside an update, external
// canvases, the erase message.
#include "ControlFixture.h"
#include "golden_support.h"

#include "toolkit/controls/WinApi.h"
#include "toolkit/headless/HeadlessWindows.h"

#include <functional>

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

void AddOption(TVelaMemo& m, TVelaMemoOption o) {
    TVelaMemoOptions opts = m.Options();
    opts.Include(o);
    m.SetOptions(opts);
}

struct GoldenCase {
    const char* name;
    int width, height;
    std::function<void(TVelaMemo&)> setup;
};

// A picture of two colours in a checkerboard of 2-pixel squares.
void SetCheckerPicture(TVelaMemo& m, int w = 4, int h = 4) {
    tk::TImageData img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.At(x, y) = tk::OpaquePixel(((x / 2 + y / 2) % 2) ? 0xE0E0E0 : 0xA0FFA0);
    tk::TBitmap bmp;
    bmp.SetImageData(img);
    m.BackgroundBmp()->SetGraphic(&bmp);
}

const GoldenCase kGoldenCases[] = {
    {"plain_text", 160, 56, [](TVelaMemo& m) { m.SetText(u"Hello world\r\nsecond\tline"); }},
    {"static_styles", 120, 90,
     [](TVelaMemo& m) {
         // Each line toggles one style code on: bold, italic, underline, highlight, alternate font.
         m.SetStaticFormat(true);
         m.SetHighlightColor(tk::clRed);
         m.SetHighlightBackgnd(tk::clYellow);
         tk::TFont alt;
         alt.SetSize(14);
         m.SetAltFont(alt);
         m.SetText(u"a\x02" u"bold\x02\r\na\x01" u"ital\x01\r\na\x15" u"undl\x15\r\na\x03" u"high\x03\r\n"
                   u"a\x04" u"alt\x04");
     }},
    {"dynamic_over_paragraph_colours", 120, 40,
     [](TVelaMemo& m) {
         m.SetText(u"par attr par\r\nsecond");
         m.setParBackgnd(0, tk::clYellow);
         m.setParForegnd(1, tk::clBlue);
         m.SetDynStyle(4, 8, 0, false, 0, 0, tk::clAqua, tk::clRed, false);
         m.SetDynStyle(13, 16, 0, false, 0, 0, tk::clLime, tk::clRed, false);
     }},
    {"dynamic_keeps_paragraph_background", 120, 40,
     [](TVelaMemo& m) {
         AddOption(m, vmoKeepParBackgnd);
         m.SetText(u"par attr par\r\nsecond");
         m.setParBackgnd(0, tk::clYellow);
         m.SetDynStyle(4, 8, 0, false, 0, 0, tk::clAqua, tk::clRed, false);
         m.SetDynStyle(13, 16, 0, false, 0, 0, tk::clLime, tk::clRed, false);
     }},
    {"attribute_with_zero_colours", 120, 24,
     [](TVelaMemo& m) {
         m.SetText(u"plain bold");
         m.SetDynStyle(6, 10, 1, false, 0, 0, 0, 0, false); // both colours 0: bold only
     }},
    {"selection_inverted", 120, 56,
     [](TVelaMemo& m) {
         m.SetText(u"first line\r\nsecond\r\nthird");
         m.SetSelStart(2);
         m.SetSelLength(14);
     }},
    {"selection_coloured", 120, 56,
     [](TVelaMemo& m) {
         AddOption(m, vmoWindowsSelColors);
         m.SetSelBackColor(tk::clNavy);
         m.SetSelTextColor(tk::clYellow);
         m.SetText(u"first line\r\nsecond\r\nthird");
         m.SetSelStart(2);
         m.SetSelLength(14);
     }},
    {"selection_full_line", 120, 56,
     [](TVelaMemo& m) {
         AddOption(m, vmoFullLineSelect);
         m.SetText(u"first line\r\nsecond\r\nthird");
         m.SetSelStart(2);
         m.SetSelLength(14);
     }},
    {"column_block", 120, 56,
     [](TVelaMemo& m) {
         m.SetWordWrap(false);
         m.SetText(u"abcdefgh\r\nabcdefgh\r\nabcdefgh");
         m.SelectBlock(2, 0, 5, 1);
     }},
    {"marks", 160, 40,
     [](TVelaMemo& m) {
         TvmNonPrintChars marks;
         marks.Include(vmNPSpace);
         marks.Include(vmNPTab);
         marks.Include(vmNPReturn);
         m.SetShowNonPrintChars(marks);
         m.SetText(u"a b\tc\r\nend");
     }},
    {"selected_paragraph_mark", 120, 40,
     [](TVelaMemo& m) {
         TvmNonPrintChars marks;
         marks.Include(vmNPReturn);
         m.SetShowNonPrintChars(marks);
         AddOption(m, vmoWindowsSelColors);
         m.SetText(u"ab\r\ncd");
         m.SetSelStart(1);
         m.SetSelLength(4);
     }},
    {"selected_paragraph_end_block", 120, 40,
     [](TVelaMemo& m) {
         m.SetText(u"ab\r\ncd");
         m.SetSelStart(1);
         m.SetSelLength(4);
     }},
    {"wavy_underline", 120, 24,
     [](TVelaMemo& m) {
         m.SetText(u"a wavy word");
         m.SetDynStyle(2, 6, 0x18, false, 0, 0, -1, -1, false);
     }},
    {"right_margin_80_spaces", 680, 24,
     [](TVelaMemo& m) {
         m.SetRightLinePos(80);
         m.SetText(u"text");
     }},
    {"right_margin_minus_100_pixels", 160, 24,
     [](TVelaMemo& m) {
         m.SetRightLinePos(-100);
         m.RightLinePen()->SetStyle(tk::TPenStyle::psDash);
         m.SetText(u"text");
     }},
    {"no_end_of_text_mark", 80, 24,
     [](TVelaMemo& m) {
         m.EndOfTextMark()->SetColor(-1);
         m.SetText(u"text");
     }},
    {"background_picture_scrolled", 80, 40,
     [](TVelaMemo& m) {
         SetCheckerPicture(m);
         m.SetText(u"one\r\ntwo\r\nthree\r\nfour\r\nfive");
         m.SetTopLeft(3, 0, 0);
     }},
    {"background_picture_fixed", 80, 40,
     [](TVelaMemo& m) {
         // A picture smaller than the window stays at its top-left, over the control colour.
         AddOption(m, vmoFixedBackground);
         SetCheckerPicture(m, 60, 30);
         m.SetText(u"one\r\ntwo\r\nthree\r\nfour\r\nfive");
         m.SetTopLeft(3, 0, 0);
     }},
    {"justified_line", 120, 40,
     [](TVelaMemo& m) {
         m.SetJustified(true);
         m.SetText(u"aa bb cc dd ee ff");
     }},
    {"centred_line", 120, 40,
     [](TVelaMemo& m) {
         m.SetAlignment(taCenter);
         m.SetText(u"centre\r\nme");
     }},
    {"right_aligned_line", 120, 40,
     [](TVelaMemo& m) {
         m.SetAlignment(taRightJustify);
         m.SetText(u"right\r\nme");
     }},
};

TEST(ControlPaint, GoldenImages) {
    for (const GoldenCase& c : kGoldenCases) {
        TPainted p(c.width, c.height);
        c.setup(*p.memo);
        p.memo->Invalidate();
        EXPECT_TRUE(MatchesGoldenImage(p.Shot(), "paint", c.name)) << c.name;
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
TEST(ControlPaint, DrawLinesOnAnExternalCanvas) {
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
