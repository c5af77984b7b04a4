// Scrolling, the caret and input methods: how the origins move and what the window repaints, the
// scroll bars and their scale factors, the scroll messages, resizing and the caret's geometry and life.
#include "ControlFixture.h"
#include "MemoProbe.h"

#include "VelaMemo/toolkit/controls/WinApi.h"
#include "VelaMemo/toolkit/headless/HeadlessWindows.h"

#include <functional>
#include <vector>

namespace vela::test {
namespace {

// Lines "line 0" .. "line n-1".
UnicodeString Numbered(int n) {
    UnicodeString s;
    for (int i = 0; i < n; ++i) {
        if (i) s += u"\r\n";
        s += u"line " + tk::IntToStr(i);
    }
    return s;
}

// A borderless control 200 x 100 (five lines of 17 pixels and a part), laid out at once.
struct TScrolled : TWindowed {
    // The layout mode is umImmediate, so origins, ranges and line counts can be read straight
    // after a change, without waiting for a background pass.
    explicit TScrolled(tk::TScrollStyle bars = tk::ssNone, int w = 200, int h = 100)
        : TWindowed(umImmediate, w, h) {
        memo->SetBorderStyle(tk::bsNone);
        memo->SetScrollBars(bars);
        // Scroll messages and ScrollInView take no duration. With the control's own scroll time at
        // zero they stand at their target when the next assertion reads the origin.
        memo->SetScrollTime(0);
    }
    tk::THeadlessWindow& Window() { return *tk::headless::WindowOf(memo); }
    // Reads the update rectangle without validating it, so a test can look at what waits and still
    // paint it later. The rectangle is empty when nothing waits.
    tk::TRect Pending() {
        tk::TRect r;
        tk::GetUpdateRect(memo->Handle(), &r, false);
        return r;
    }
    void Paint() { tk::headless::RunPaints(); }
};

TEST(ControlScroll, SmallMoveScrollsThePixelsAndRepaintsOnlyTheUncoveredStrip) {
    TScrolled s;
    // Line i holds i + 1 characters: the second box shows from line 1 on.
    UnicodeString text;
    for (int i = 0; i < 20; ++i) text += UnicodeString(size_t(i + 1), u'x') + u"\r\n";
    s.memo->SetText(text);
    s.Paint();
    ASSERT_EQ(s.Window().Pixel(19, 8), 0xFFFFFFu);
    ASSERT_EQ(s.Window().Pixel(19, 17 + 8), 0x000000u);
    // Taken after the first paint, so that any paint made inside SetTopLeft would show as a higher
    // count.
    const int paints = s.Window().PaintCount();
    s.memo->SetTopLeft(17, 0, 0);
    // Line 1 moved up by a line without being painted again; only the bottom strip waits.
    EXPECT_EQ(s.Window().PaintCount(), paints);
    EXPECT_EQ(s.Window().Pixel(19, 8), 0x000000u);
    // A move by 17 pixels uncovers rows 83 to 99 over the full width. A larger rectangle would
    // mean that moved pixels are painted again.
    EXPECT_EQ(s.Pending(), tk::TRect(0, 100 - 17, 200, 100));
    EXPECT_EQ(s.memo->TopOrigin(), 17);
    EXPECT_EQ(s.memo->DisplayStartNav()->VisibleLineNumber(), 1);
}

// What waits for a repaint moves with the pixels a scroll moves, and the uncovered strip joins it
// without the rest of the window: typing past the right edge (the view then jumps sideways) and
// Enter past the bottom leave the window as a full repaint paints it.
TEST(ControlScroll, ScrollWithAPendingRepaintEqualsAFullRepaint) {
    struct TStep {
        const char* name;
        std::function<void(TScrolled&)> act;
    };
    const std::vector<TStep> steps = {
        {"a letter", [](TScrolled& s) { tk::headless::Type(s.memo, u"w"); }},
        {"a tab", [](TScrolled& s) { tk::headless::Type(s.memo, u"\t"); }},
        {"Enter", [](TScrolled& s) { tk::headless::PressKey(s.memo, tk::VK_RETURN, {}, u'\r'); }},
    };
    for (const TStep& step : steps) {
        TScrolled s;
        s.memo->SetWordWrap(false);
        s.memo->SetTabStops(4);
        UnicodeString text = Numbered(12);
        text += u"\r\nend";
        s.memo->SetText(text);
        tk::headless::Focus(s.memo);
        s.memo->SetSelStart(6); // after "line 0"
        s.Paint();
        for (int i = 0; i < 40; ++i) {
            step.act(s);
            s.Paint();
            // Copied before the window is invalidated, because the full repaint draws over the
            // same surface. The copy holds what the partial repaint produced and the surface then
            // holds the reference.
            const tk::TImageData painted = s.Window().Surface().Pixels;
            s.memo->Invalidate();
            s.Paint();
            ASSERT_EQ(s.Window().Surface().Pixels, painted) << step.name << " " << i;
        }
        // Guards the comparison above: if the view had never scrolled, equal pictures would say
        // nothing about pending areas that move.
        EXPECT_TRUE(s.memo->LeftOrigin() > 0 || s.memo->TopOrigin() > 0) << step.name << ": the view moved";
    }
}

TEST(ControlScroll, MovesBeyondSixteenBitsAndFixedPicturesRepaintEverything) {
    {
        TScrolled s;
        s.memo->SetWordWrap(false);
        // The text must be taller than the target origin. 2100 * 17 = 35700 leaves 2700 pixels
        // below 33000, which itself lies above 32767, the largest signed 16-bit value.
        s.memo->SetText(Numbered(2100)); // 35700 pixels
        s.Paint();
        s.memo->SetTopLeft(33000, 0, 0);
        EXPECT_EQ(s.Pending(), tk::TRect(0, 0, 200, 100));
    }
    {
        TScrolled s;
        s.memo->SetText(Numbered(20));
        TVelaMemoOptions o = s.memo->Options();
        // A fixed picture stays put while the text moves. Shifting pixels would drag the picture
        // along, so even a move of 5 pixels has to invalidate the whole client area.
        o.Include(vmoFixedBackground);
        s.memo->SetOptions(o);
        tk::TBitmap bmp(4, 4);
        s.memo->BackgroundBmp()->SetGraphic(&bmp);
        s.Paint();
        s.memo->SetTopLeft(5, 0, 0);
        EXPECT_EQ(s.Pending(), tk::TRect(0, 0, 200, 100));
    }
}

TEST(ControlScroll, CaretFollowsEveryScroll) {
    TScrolled s;
    s.memo->SetWordWrap(false);
    s.memo->SetText(Numbered(20));
    tk::headless::Focus(s.memo);
    s.memo->SetSelStart(s.memo->getParsOffset(3) + 2); // line 3, after "li"
    const int x = 8 + 4 + 4;                           // margin, 'l', 'i'
    EXPECT_EQ(s.memo->CaretX(), x);
    EXPECT_EQ(s.memo->CaretY(), 3 * 17);
    struct Move {
        int top, left;
    } moves[] = {{17, 0}, {40, 0}, {40, 12}, {0, 0}, {0, 30}};
    // The control's own caret position and the window's caret must both follow. At {40, 12} the
    // caret is at y = 51 - 40 = 11 and x = 16 - 12 = 4. At {0, 30} x is -14: a caret scrolled out
    // of view keeps its true position and is not clamped to the edge.
    for (const Move& m : moves) {
        s.memo->SetTopLeft(m.top, m.left, 0);
        EXPECT_EQ(s.memo->CaretY(), 3 * 17 - m.top);
        EXPECT_EQ(s.memo->CaretX(), x - m.left);
        EXPECT_EQ(s.Window().Caret().Y, 3 * 17 - m.top);
        EXPECT_EQ(s.Window().Caret().X, x - m.left);
    }
}

// 100000 lines of 16 pixels give a scale factor of 49: thumb position 1000 is pixel 49000.
TEST(ControlScroll, ScrollBarOfATallTextCountsInScaledUnits) {
    TScrolled s(tk::ssVertical);
    s.memo->SetWordWrap(false);
    s.memo->SetLineHeight(16);
    s.memo->SetText(Numbered(100000));
    const tk::TScrollBarState& bar = s.Window().ScrollBar(tk::SB_VERT);
    EXPECT_TRUE(bar.Visible);
    // 1600000 pixels / 49 = 32653, which fits in a signed 16-bit position. A factor of 48 would
    // give 33333 and exceed 32767.
    EXPECT_EQ(bar.Max, 100000 * 16 / 49);
    EXPECT_EQ(bar.Page, (100 - 3) / 49);
    tk::headless::ScrollBarAction(s.memo, tk::SB_VERT, tk::SB_THUMBTRACK, 1000);
    EXPECT_EQ(s.memo->TopOrigin(), 49000);
    // 49000 / 16 is 3062 with half a line left over, so the top line is partly scrolled off and
    // still counts as the first one shown.
    EXPECT_EQ(s.memo->DisplayStartNav()->VisibleLineNumber(), 49000 / 16);
    // The way back divides by the same factor, 49000 / 49 = 1000. Otherwise the thumb would jump
    // away from where it was dragged.
    EXPECT_EQ(s.Window().ScrollBar(tk::SB_VERT).Pos, 1000);
}

TEST(ControlScroll, VerticalScrollMessages) {
    struct Case {
        // The position counts for SB_THUMBTRACK alone. The text is 340 pixels high, so no scaling
        // applies and thumb position 50 is pixel 50.
        int startTop, code, pos, top;
    } cases[] = {
        {0, tk::SB_LINEDOWN, 0, 17},
        {34, tk::SB_LINEUP, 0, 17},
        {40, tk::SB_LINEUP, 0, 34}, // snaps to the top line's start
        {0, tk::SB_LINEUP, 0, 0},
        {0, tk::SB_PAGEDOWN, 0, (6 - 1) * 17}, // six display lines: the last one stays
        {8 * 17, tk::SB_PAGEUP, 0, 4 * 17},
        {0, tk::SB_THUMBTRACK, 50, 50},
        {50, tk::SB_TOP, 0, 0},
        {0, tk::SB_BOTTOM, 0, (20 - 6 + 2) * 17},
    };
    for (const Case& c : cases) {
        TScrolled s(tk::ssVertical);
        s.memo->SetText(Numbered(20));
        s.memo->SetTopLeft(c.startTop, 0, 0);
        tk::headless::ScrollBarAction(s.memo, tk::SB_VERT, c.code, c.pos);
        EXPECT_EQ(s.memo->TopOrigin(), c.top) << "code " << c.code << " from " << c.startTop;
        // The flag must be down again once the message is handled, since a raised flag together
        // with a recent scroll time suppresses animation in later scrolls.
        EXPECT_FALSE(TVelaMemoProbe::InternalScroll(*s.memo));
    }
}

TEST(ControlScroll, HorizontalScrollMessages) {
    // Client width 200: a line step is 200 div 20 + 1 = 11 pixels, a page 200 - 10.
    struct Case {
        // From 30 a step left gives 30 - 11 = 19, and from 5 it would give -6 and stops at 0. A
        // page left from 300 gives 300 - 190 = 110.
        int startLeft, code, pos, left;
    } cases[] = {
        {0, tk::SB_LINERIGHT, 0, 11},  {30, tk::SB_LINELEFT, 0, 19},   {5, tk::SB_LINELEFT, 0, 0},
        {0, tk::SB_PAGERIGHT, 0, 190}, {300, tk::SB_PAGELEFT, 0, 110}, {0, tk::SB_THUMBTRACK, 77, 77},
        {99, tk::SB_LEFT, 0, 0},
    };
    for (const Case& c : cases) {
        TScrolled s(tk::ssHorizontal);
        s.memo->SetWordWrap(false);
        s.memo->SetText(UnicodeString(100, u'x'));
        s.memo->SetTopLeft(0, c.startLeft, 0);
        tk::headless::ScrollBarAction(s.memo, tk::SB_HORZ, c.code, c.pos);
        EXPECT_EQ(s.memo->LeftOrigin(), c.left) << "code " << c.code << " from " << c.startLeft;
    }
    TScrolled s(tk::ssHorizontal);
    s.memo->SetWordWrap(false);
    s.memo->SetText(UnicodeString(100, u'x')); // 800 pixels
    tk::headless::ScrollBarAction(s.memo, tk::SB_HORZ, tk::SB_RIGHT);
    // The far right is the text width plus 8 pixels of margin on both sides, less the client
    // width, plus 2 spare pixels: 618.
    EXPECT_EQ(s.memo->LeftOrigin(), 800 + 8 + 8 - 200 + 2);
}

TEST(ControlScroll, HorizontalRangeFollowsTheWidestLineAfterLayout) {
    TScrolled s(tk::ssHorizontal);
    s.memo->SetWordWrap(false);
    // The widest line is the second one, so a range taken from the first line alone would fail
    // here.
    s.memo->SetText(u"short\r\n" + UnicodeString(60, u'x')); // 480 pixels
    const tk::TScrollBarState& bar = s.Window().ScrollBar(tk::SB_HORZ);
    EXPECT_TRUE(bar.Visible);
    EXPECT_EQ(bar.Page, 200 - 16);
    // The greatest position a Windows scroll bar reaches is Max - Page + 1. With the farthest
    // origin at 296 and a page of 184, Max is 479, and 479 - 184 + 1 is 296 again.
    EXPECT_EQ(bar.Max, (480 + 16 - 200) + (200 - 16) - 1);
}

TEST(ControlScroll, ScrollInViewBringsTheCaretIntoView) {
    TScrolled s;
    s.memo->SetWordWrap(false);
    s.memo->SetText(Numbered(30) + u"\r\n" + UnicodeString(60, u'x'));
    // Below the window: its line comes to the bottom.
    s.memo->SetSelStart(s.memo->getParsOffset(12));
    s.memo->ScrollInView();
    EXPECT_EQ(s.memo->TopOrigin(), 13 * 17 - 100 + 1);
    EXPECT_GE(s.memo->CaretY(), 0);
    EXPECT_LE(s.memo->CaretY() + 17, 100);
    // Above it: its line comes to the top.
    s.memo->SetSelStart(s.memo->getParsOffset(2));
    s.memo->ScrollInView();
    EXPECT_EQ(s.memo->TopOrigin(), 2 * 17);
    // Right of it: in steps of five space widths with a margin.
    s.memo->SetSelStart(s.memo->getParsOffset(30) + 40); // x = 8 + 320
    s.memo->ScrollInView();
    // The caret is 128 pixels past the edge. That is 3 whole steps of 40, and one more step as
    // margin gives 20 spaces or 160 pixels, so the caret ends at 328 - 160 = 168.
    EXPECT_EQ(s.memo->LeftOrigin(), ((328 - 200) / 40 * 5 + 5) * 8);
    EXPECT_LT(s.memo->CaretX(), 200);
    EXPECT_GE(s.memo->CaretX(), 0);
}

TEST(ControlScroll, LineViewEditsBringTheCaretIntoView) {
    TScrolled s;
    s.memo->SetText(Numbered(30));
    s.memo->Lines()->Add(u"appended");
    // The added line lies beyond 30 * 17 = 510 pixels, far below a window that starts at the top,
    // so the edit itself must have scrolled.
    EXPECT_GT(s.memo->TopOrigin(), 0);
    EXPECT_LE(s.memo->CaretY() + 17, 100);
}

TEST(ControlScroll, EnlargingWhenTheEndWasVisibleLeavesNoEmptyBand) {
    TScrolled s(tk::ssVertical);
    s.memo->SetText(Numbered(10)); // 170 pixels, of which 60 .. 160 are shown
    s.memo->SetTopLeft(60, 0, 0);
    s.memo->SetBounds(0, 0, 200, 150);
    // Keeping the origin at 60 would show pixels up to 210 and leave 40 empty rows under the text.
    // The origin drops to 23 instead, which leaves 3 rows below the end.
    EXPECT_EQ(s.memo->TopOrigin(), std::max(0, 170 - 150 + 3));
}

TEST(ControlScroll, ResizingLaysWrappedTextOutForTheNewWidth) {
    TScrolled s;
    s.memo->SetText(u"aaaa bbbb cccc dddd eeee");
    const int32_t wide = s.memo->LineCount();
    s.memo->SetBounds(0, 0, 90, 100);
    // The line bitmap has to follow the client width, otherwise lines would be drawn for the old
    // width.
    EXPECT_EQ(s.memo->LineBmp()->Width(), 90);
    EXPECT_GT(s.memo->LineCount(), wide);
    s.memo->CheckIntegrity();
}

TEST(ControlScroll, AnimatedScrollingReachesItsTargetInSteps) {
    // Both signs of the duration must end at the same origin and pass through painted steps on the
    // way.
    for (int time : {60, -60}) {
        TScrolled s;
        s.memo->SetText(Numbered(40));
        s.Paint();
        const int before = s.Window().PaintCount();
        s.memo->SetTopLeft(200, 0, time);
        EXPECT_EQ(s.memo->TopOrigin(), 200) << time;
        EXPECT_EQ(s.memo->DisplayStartNav()->VisibleLineNumber(), 200 / 17) << time;
        // An unanimated move would not paint inside the call at all, so more than two extra paints
        // show that steps in between were drawn.
        EXPECT_GT(s.Window().PaintCount() - before, 2) << time;
    }
}

TEST(ControlScroll, RepeatedInternalScrollingIsNotAnimated) {
    TScrolled s;
    s.memo->SetText(Numbered(40));
    s.memo->SetScrollTime(300);
    TVelaMemoProbe::InternalScroll(*s.memo) = true;
    // The time of the last scroll has to be recent. Together with the raised flag it makes the
    // next move look like one of a quick series, and the requested 300 is then ignored.
    TVelaMemoProbe::LastScrollTime(*s.memo) = tk::GetTickCount();
    s.Paint();
    const int before = s.Window().PaintCount();
    s.memo->SetTopLeft(100, 0, 300);
    EXPECT_EQ(s.Window().PaintCount(), before);
    EXPECT_EQ(s.memo->TopOrigin(), 100);
    // The test raised the flag through the probe, outside any message, so it lowers it by hand as
    // well.
    TVelaMemoProbe::InternalScroll(*s.memo) = false;
}

TEST(ControlScroll, CaretLivesWithFocus) {
    TScrolled s;
    s.memo->SetText(u"abc");
    EXPECT_EQ(s.Window().Caret().Owner, nullptr);
    tk::headless::Focus(s.memo);
    EXPECT_TRUE(TVelaMemoProbe::Focused(*s.memo));
    EXPECT_TRUE(tk::CaretState().Visible());
    EXPECT_EQ(tk::CaretState().Height, 17);
    EXPECT_EQ(tk::CaretState().Width, s.memo->CaretWidth());
    // The caret is shared between windows, so a control that loses focus has to give it up and
    // leave it without an owner.
    tk::headless::Focus(nullptr);
    EXPECT_FALSE(TVelaMemoProbe::Focused(*s.memo));
    EXPECT_EQ(tk::CaretState().Owner, nullptr);
}

TEST(ControlScroll, OverwriteCaretTakesTheWidthOfTheCharacterUnderIt) {
    TScrolled s;
    s.memo->SetText(u"amb");
    tk::headless::Focus(s.memo);
    s.memo->SetOverwrite(true);
    s.memo->SetSelStart(1);
    // The m is 12 pixels wide. In overwrite mode the caret covers the character it would replace,
    // so its width must be worked out again whenever the selection moves.
    EXPECT_EQ(s.memo->GetCaretWidth(), 12);
    EXPECT_EQ(tk::CaretState().Width, 12);
    s.memo->SetSelStart(3); // paragraph end: no character
    EXPECT_EQ(tk::CaretState().Width, 1);
    s.memo->SetOverwrite(false);
    // The caret is in front of the m again, but in insert mode the configured width applies
    // whatever character follows.
    s.memo->SetSelStart(1);
    EXPECT_EQ(tk::CaretState().Width, s.memo->CaretWidth());
}

TEST(ControlScroll, WrappedCaretPastTheLastColumnStaysInsideTheWindow) {
    TScrolled s;
    tk::headless::Focus(s.memo);
    s.memo->SetText(u"a");
    // Sets the position directly, 50 pixels past the right edge, so that only the limit in
    // PlaceCaret is tested. The last visible column is 199.
    TVelaMemoProbe::CaretX(*s.memo) = 250;
    s.memo->PlaceCaret();
    EXPECT_EQ(tk::CaretState().X, 199);
}

TEST(ControlScroll, CompositionWindowOpensAtTheCaretWithTheControlFont) {
    TScrolled s;
    s.memo->Font()->SetSize(12);
    s.memo->SetText(u"ab\r\ncd");
    tk::headless::Focus(s.memo);
    // Offset 5 lies between c and d, since the line break takes offsets 2 and 3. Neither
    // coordinate is that of the text start, so a window left at the origin would be noticed.
    s.memo->SetSelStart(5);
    tk::SendMessage(s.memo->Handle(), tk::WM_IME_STARTCOMPOSITION);
    EXPECT_TRUE(TVelaMemoProbe::InComposition(*s.memo));
    EXPECT_EQ(s.Window().CompositionPosition(), tk::TPoint(s.memo->CaretX(), s.memo->CaretY()));
    EXPECT_EQ(s.Window().CompositionFont().Size, 12);
    tk::SendMessage(s.memo->Handle(), tk::WM_CHAR, u'x');
    // The character moved the caret while the composition is still open, and the composition
    // window has to move along with it.
    EXPECT_EQ(s.Window().CompositionPosition(), tk::TPoint(s.memo->CaretX(), s.memo->CaretY()));
    tk::SendMessage(s.memo->Handle(), tk::WM_IME_ENDCOMPOSITION);
    EXPECT_FALSE(TVelaMemoProbe::InComposition(*s.memo));
}

TEST(ControlScroll, FirstVisibleLineAndRefreshDisplay) {
    TScrolled s;
    s.memo->SetText(Numbered(20));
    s.memo->SetFirstVisibleLine(4);
    EXPECT_EQ(s.memo->TopOrigin(), 4 * 17);
    EXPECT_EQ(s.memo->FirstVisibleLine(), 4);
    // Writes the field directly, because this puts the origin out of range without going through
    // SetTopLeft. RefreshDisplay then has to bring it back: with six display lines to (20 - 6 + 1)
    // * 17 = 255.
    s.memo->fTopOrigin = 19 * 17; // past the last useful top line
    s.memo->RefreshDisplay();
    EXPECT_EQ(s.memo->TopOrigin(), (20 - s.memo->DisplayLines() + 1) * 17);
    // No paints were run by the test, so an empty rectangle means RefreshDisplay leaves nothing
    // for a later paint.
    EXPECT_TRUE(s.Pending().IsEmpty());
}

} // namespace
} // namespace vela::test
