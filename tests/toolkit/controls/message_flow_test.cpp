// The message flow of a windowed control end to end on the headless backend: painting, keys, mouse,
// wheel, focus, caret, timers, posted messages and scroll bars.
#include "VelaMemo/toolkit/controls/Controls.h"
#include "VelaMemo/toolkit/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace tk;

namespace {

// A control that logs every handler it reaches, after the application's event.
class TProbe : public TCustomControl {
public:
    explicit TProbe(TComponent* owner) : TCustomControl(owner) { fControlStyle |= csOpaque; }
    // Entries in the order the handlers ran. Tests clear it just before the step they examine,
    // because earlier steps such as the first paint write to it too.
    std::vector<std::string> log;
    // This flag and the extra styles below are read in CreateParams, so a change has no effect
    // until the window is created again with RecreateWnd.
    bool vertBar = false;
    DWORD extraStyle = 0, extraExStyle = 0;
    TRect lastPaint;
    TColor fill = clNone; // when set, each paint first fills the whole client area with it

    // The inherited call comes first, because it runs the application's event, which may change
    // key through the reference. The entry therefore shows what the event left: 0 for a swallowed
    // key.
    void KeyDown(WORD& key, TShiftState shift) override {
        TCustomControl::KeyDown(key, shift);
        log.push_back("KeyDown " + std::to_string(key) + Mods(shift));
    }
    void KeyPress(char16_t& key) override {
        TCustomControl::KeyPress(key);
        log.push_back("KeyPress " + UnicodeToUtf8(UnicodeString(1, key)));
    }
    void KeyUp(WORD& key, TShiftState shift) override {
        TCustomControl::KeyUp(key, shift);
        log.push_back("KeyUp " + std::to_string(key) + Mods(shift));
    }
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
        TCustomControl::MouseDown(b, s, x, y);
        log.push_back("MouseDown " + Btn(b) + " " + std::to_string(x) + "," + std::to_string(y) + Mods(s));
    }
    void MouseMove(TShiftState s, int x, int y) override {
        TCustomControl::MouseMove(s, x, y);
        log.push_back("MouseMove " + std::to_string(x) + "," + std::to_string(y));
    }
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override {
        TCustomControl::MouseUp(b, s, x, y);
        log.push_back("MouseUp " + Btn(b) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void Click() override {
        TCustomControl::Click();
        log.push_back("Click");
    }
    void DblClick() override {
        TCustomControl::DblClick();
        log.push_back("DblClick");
    }
    // Records the position as delivered, in screen coordinates, and returns the inherited result
    // unchanged. Returning true here would keep an unhandled wheel turn from reaching the parent.
    bool DoMouseWheel(TShiftState s, int delta, TPoint pos) override {
        bool handled = TCustomControl::DoMouseWheel(s, delta, pos);
        log.push_back("Wheel " + std::to_string(delta) + " at " + std::to_string(pos.x) + "," +
                      std::to_string(pos.y));
        return handled;
    }
    void WndProc(TMessage& m) override {
        switch (m.Msg) {
        // The inherited handling runs before the caret is made. A new caret is hidden and has no
        // chosen place, so SetCaretPos and ShowCaret both follow; the focus test looks for (7, 3)
        // and a width of 2.
        case WM_SETFOCUS:
            TCustomControl::WndProc(m);
            CreateCaret(Handle(), nullptr, 2, 16);
            SetCaretPos(7, 3);
            ShowCaret(Handle());
            return;
        // The caret is destroyed before the inherited handling, so that none is left in this
        // window by the time exit handlers run.
        case WM_KILLFOCUS:
            DestroyCaret();
            TCustomControl::WndProc(m);
            return;
        case WM_TIMER:
            log.push_back("Timer " + std::to_string(m.WParam));
            return;
        case WM_VSCROLL:
            log.push_back("VScroll " + std::to_string(TWMScroll{m}.ScrollCode()) + " " +
                          std::to_string(TWMScroll{m}.Pos()));
            return;
        // Unlike the timer, scroll and user messages, this one is logged and then still passed to
        // the inherited handling, which needs the new size.
        case WM_SIZE:
            log.push_back("Size " + std::to_string(LOWORD(m.LParam)));
            break;
        case WM_USER + 1:
            log.push_back("User " + std::to_string(m.WParam));
            return;
        // Claims the arrow keys and characters for the control, so that they are not used for
        // moving between the controls of a dialog.
        case WM_GETDLGCODE:
            m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
            return;
        default:
            break;
        }
        TCustomControl::WndProc(m);
    }

protected:
    // The inherited call fills in the structure first; the bits are added to its result, and the
    // other way round they could be overwritten.
    void CreateParams(TCreateParams& p) override {
        TCustomControl::CreateParams(p);
        if (vertBar) p.Style |= WS_VSCROLL;
        p.Style |= extraStyle;
        p.ExStyle |= extraExStyle;
    }
    void Paint() override {
        // Taken before any drawing, so a test can compare it with the rectangles it invalidated.
        lastPaint = Canvas()->ClipRect();
        log.push_back("Paint");
        if (fill != clNone) {
            Canvas()->Brush().SetColor(fill);
            Canvas()->FillRect(ClientRect());
        }
        Canvas()->Brush().SetColor(clRed);
        Canvas()->FillRect(TRect(0, 0, 20, 10));
        Canvas()->Font().SetColor(clBlue);
        // A clear brush keeps TextOut from filling the box behind the letters with the red used
        // just before.
        Canvas()->Brush().SetStyle(TBrushStyle::bsClear);
        Canvas()->TextOut(30, 0, u"Hi");
    }

private:
    // The order of the names is fixed, whatever order the set was built in, so expected strings
    // must follow it. Other members, such as ssLeft, leave no mark.
    static std::string Mods(TShiftState s) {
        std::string r;
        if (s.Contains(ssShift)) r += " Shift";
        if (s.Contains(ssCtrl)) r += " Ctrl";
        if (s.Contains(ssAlt)) r += " Alt";
        if (s.Contains(ssDouble)) r += " Double";
        return r;
    }
    static std::string Btn(TMouseButton b) { return b == mbLeft ? "L" : b == mbRight ? "R" : "M"; }
};

// Positions in the tests follow from the bounds set here: the form at (100, 50) plus the probe at
// (10, 20) puts the probe's client origin at screen point (110, 70). The form owns the probe, so
// the raw pointer ends with it.
class MessageFlow : public ::testing::Test {
protected:
    void SetUp() override {
        UseHeadlessBackend();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(100, 50, 300, 200);
        probe = new TProbe(form.get());
        probe->SetBounds(10, 20, 120, 60);
        probe->SetParent(form.get());
        form->Show();
        form->HandleNeeded();
    }
    void TearDown() override { form.reset(); }
    std::unique_ptr<TForm> form;
    TProbe* probe = nullptr;
    std::vector<std::string>& log() { return probe->log; }
};

TEST_F(MessageFlow, PaintDrawsThroughTheCanvasIntoTheWindowPixels) {
    headless::RunPaints();
    THeadlessWindow* w = headless::WindowOf(probe);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Pixel(0, 0), ColorToRGB(clRed));
    EXPECT_EQ(w->Pixel(19, 9), ColorToRGB(clRed));
    // A filled rectangle leaves out its right and bottom edges: a width of 20 covers columns 0 to
    // 19.
    EXPECT_NE(w->Pixel(20, 0), ColorToRGB(clRed));
    ASSERT_EQ(w->TextDraws().size(), 1u);
    EXPECT_EQ(w->TextDraws()[0].Text, u"Hi");
    EXPECT_EQ(w->TextDraws()[0].TextColor, ColorToRGB(clBlue));

    // Two invalidated rectangles reach one paint, which covers both.
    log().clear();
    TRect a(5, 5, 10, 10), b(40, 30, 50, 40);
    InvalidateRect(probe->Handle(), &a, false);
    InvalidateRect(probe->Handle(), &b, false);
    TRect pending;
    EXPECT_TRUE(GetUpdateRect(probe->Handle(), &pending, false));
    EXPECT_EQ(pending, TRect(5, 5, 50, 40));
    headless::RunPaints();
    EXPECT_EQ(log(), std::vector<std::string>{"Paint"});
    EXPECT_EQ(probe->lastPaint, TRect(5, 5, 50, 40));
    EXPECT_FALSE(GetUpdateRect(probe->Handle(), &pending, false));
}

TEST_F(MessageFlow, ValidatedPartsAreNotPainted) {
    // Carries out the paint left over from showing the form. Without this the update region would
    // not start out empty and the rectangles below would be larger.
    headless::RunPaints();
    TRect all(0, 0, 120, 60), top(0, 0, 120, 20);
    InvalidateRect(probe->Handle(), &all, false);
    // Taking the top 20 rows out of an invalid area of 60 leaves rows 20 to 59. The later call
    // with a null rectangle clears the rest.
    ValidateRect(probe->Handle(), &top);
    TRect pending;
    GetUpdateRect(probe->Handle(), &pending, false);
    EXPECT_EQ(pending, TRect(0, 20, 120, 60));
    ValidateRect(probe->Handle(), nullptr);
    EXPECT_FALSE(GetUpdateRect(probe->Handle(), &pending, false));
}

TEST_F(MessageFlow, ScrollWindowMovesPixelsAndInvalidatesTheUncoveredBand) {
    headless::RunPaints(); // red box at rows 0..9, columns 0..19
    THeadlessWindow* w = headless::WindowOf(probe);
    // The pixels move down by 15, so rows 0 to 9 of the box become 15 to 24, and the rows 0 to 14
    // left open need painting across the full width.
    ScrollWindow(probe->Handle(), 0, 15, nullptr, nullptr);
    EXPECT_EQ(w->Pixel(0, 15), ColorToRGB(clRed));
    EXPECT_EQ(w->Pixel(0, 24), ColorToRGB(clRed));
    TRect pending;
    GetUpdateRect(probe->Handle(), &pending, false);
    EXPECT_EQ(pending, TRect(0, 0, 120, 15));
}

// A paint reaches only the invalidated pieces, not everything within their bounds, and a piece still
// waiting when the window scrolls is painted where the scroll moved it.
TEST_F(MessageFlow, APaintDrawsOnlyTheInvalidatedPiecesWhereAScrollMovedThem) {
    headless::RunPaints();
    THeadlessWindow* w = headless::WindowOf(probe);
    // Set after the first paint, so lime marks just what the second one reached. Paint fills the
    // whole client area, and the update region alone decides which pixels change.
    probe->fill = clLime;
    // Rectangle a is invalidated before the scroll and moves with it, to (5, 20, 10, 25).
    // Rectangle b comes after the scroll and stays where it is.
    TRect a(5, 5, 10, 10), b(40, 40, 50, 50);
    InvalidateRect(probe->Handle(), &a, false);
    ScrollWindow(probe->Handle(), 0, 15, nullptr, nullptr);
    InvalidateRect(probe->Handle(), &b, false);
    headless::RunPaints();
    const COLORREF lime = ColorToRGB(clLime);
    struct TProbePoint {
        int x, y;
        bool painted;
    };
    for (TProbePoint p : std::vector<TProbePoint>{
             {100, 7, true},   // the uncovered band
             {7, 22, true},    // a, moved down with the pixels
             {45, 45, true},   // b
             {7, 27, false},   // below a's new place
             {30, 30, false},  // inside the bounds of everything painted, in no piece
             {100, 55, false}, // the bottom right corner
         })
        EXPECT_EQ(w->Pixel(p.x, p.y) == lime, p.painted) << p.x << "," << p.y;
}

TEST_F(MessageFlow, KeysReachTheHandlersAfterTheApplicationEvents) {
    std::vector<std::string>& l = log();
    probe->OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
        l.push_back("OnKeyDown " + std::to_string(key));
        if (key == VK_F2) key = 0; // swallowed: the control sees 0
    };
    probe->OnKeyPress = [&](TObject*, char16_t& key) {
        l.push_back("OnKeyPress");
        if (key == u'x') key = u'y';
    };
    probe->OnKeyUp = [&](TObject*, WORD& key, TShiftState) { l.push_back("OnKeyUp " + std::to_string(key)); };
    // Focus comes first because the null control in the calls below means the focused one. The log
    // is cleared afterwards, so that the expected list holds key entries alone.
    headless::Focus(probe);
    l.clear();
    headless::PressKey(probe, 'X', {ssShift}, u'x');
    headless::KeyDown(nullptr, VK_F2);
    headless::KeyDown(nullptr, VK_LEFT, {ssCtrl, ssAlt});
    // F2 and Left are pressed but not released, so they leave no KeyUp. 88 is the code of 'X',
    // while the character 'x' arrives as 'y' because the event changed it.
    EXPECT_EQ(l, (std::vector<std::string>{"OnKeyDown 88", "KeyDown 88 Shift", "OnKeyPress", "KeyPress y",
                                           "OnKeyUp 88", "KeyUp 88 Shift", "OnKeyDown 113", "KeyDown 0",
                                           "OnKeyDown 37", "KeyDown 37 Ctrl Alt"}));
    EXPECT_EQ(probe->Perform(WM_GETDLGCODE), DLGC_WANTARROWS | DLGC_WANTCHARS);
}

TEST_F(MessageFlow, MouseCaptureClickAndDoubleClick) {
    int clicks = 0;
    probe->OnClick = [&](TObject*) { ++clicks; };
    struct Case {
        TPoint up;
        int clicks;
    };
    // Released inside: a click; released outside (still delivered through the capture): none.
    for (Case c : {Case{{5, 5}, 1}, Case{{-20, 300}, 0}}) {
        clicks = 0;
        log().clear();
        // The press takes the mouse capture, which is why the release at (-20, 300) still reaches
        // the probe, with coordinates outside its client area. Whether it counts as a click is
        // decided at the release.
        headless::MouseDown(probe, mbLeft, 5, 5);
        EXPECT_EQ(GetCapture(), probe->Handle());
        headless::MouseMove(probe, c.up.x, c.up.y, {ssLeft});
        headless::MouseUp(probe, mbLeft, c.up.x, c.up.y);
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(log().back(), "MouseUp L " + std::to_string(c.up.x) + "," + std::to_string(c.up.y));
    }
    // The second press of a double click is a double click, not another click.
    log().clear();
    headless::DoubleClick(probe, 3, 4, {ssShift});
    // Click is raised before the MouseUp handler and DblClick before the second MouseDown. MouseUp
    // entries carry no modifiers, so Shift is absent from them.
    EXPECT_EQ(log(), (std::vector<std::string>{"MouseDown L 3,4 Shift", "Click", "MouseUp L 3,4", "DblClick",
                                               "MouseDown L 3,4 Shift Double", "MouseUp L 3,4"}));
}

TEST_F(MessageFlow, RightClickPopsTheAssignedMenuAtTheScreenPoint) {
    TPopupMenu menu(form.get());
    // The menu owns the item, so nothing in the test deletes it.
    auto* item = new TMenuItem(&menu);
    item->SetCaption(u"&Copy");
    int picked = 0;
    item->OnClick = [&](TObject*) { ++picked; };
    menu.Items()->Add(item);
    probe->SetPopupMenu(&menu);
    headless::MouseDown(probe, mbRight, 4, 6);
    headless::MouseUp(probe, mbRight, 4, 6);
    ASSERT_EQ(Headless().Windows.Popups().size(), 1u);
    // Screen point: form at (100, 50), probe at (10, 20) inside it.
    EXPECT_EQ(Headless().Windows.Popups()[0].X, 114);
    EXPECT_EQ(Headless().Windows.Popups()[0].Y, 76);
    // The popup is recorded and does not wait for a choice, so the test picks the entry itself
    // afterwards.
    Headless().Windows.PickPopupItem(0);
    EXPECT_EQ(picked, 1);
}

TEST_F(MessageFlow, ScreenPositionsFollowAWindowMoveTheToolkitWasNotToldOf) {
    TPopupMenu menu(form.get());
    menu.Items()->Add(new TMenuItem(&menu));
    probe->SetPopupMenu(&menu);
    // The user drags the form by (30, 40); the window system has not reported it yet.
    Headless().Windows.WindowOf(form.get())->MoveBySystem(TPoint(30, 40));
    // The toolkit's stored bounds are still the old ones, while conversions use the real window
    // place: 100 + 30 + 10 = 140 across and 50 + 40 + 20 = 110 down.
    EXPECT_EQ(form->Left(), 100);
    EXPECT_EQ(probe->ClientToScreen(TPoint(0, 0)), TPoint(140, 110));
    EXPECT_EQ(probe->ScreenToClient(TPoint(145, 113)), TPoint(5, 3));
    TRect r;
    ASSERT_TRUE(GetWindowRect(form->Handle(), &r));
    EXPECT_EQ(r, TRect(130, 90, 430, 290));
    // A popup asked for from the keyboard opens at the control's real place.
    probe->Perform(WM_CONTEXTMENU, 0, MAKELPARAM(-1, -1));
    ASSERT_EQ(Headless().Windows.Popups().size(), 1u);
    EXPECT_EQ(Headless().Windows.Popups()[0].X, 140);
    EXPECT_EQ(Headless().Windows.Popups()[0].Y, 110);
    // Wheel positions come in screen coordinates and reach the control where it is.
    headless::Wheel(probe, WHEEL_DELTA, 5, 3);
    EXPECT_EQ(log().back(), "Wheel 120 at 145,113");
    // Once the move is reported the toolkit's bounds agree and nothing counts twice.
    UserMovedWindow(form->Handle(), TRect(130, 90, 430, 290));
    EXPECT_EQ(form->Left(), 130);
    EXPECT_EQ(probe->ClientToScreen(TPoint(0, 0)), TPoint(140, 110));
}

TEST_F(MessageFlow, WheelGoesToTheFocusedControlThenToItsParent) {
    headless::Focus(probe);
    bool formSaw = false;
    form->OnMouseWheel = [&](TObject*, TShiftState, int, TPoint, bool& handled) { formSaw = handled = true; };
    // The probe accepts upward turns alone, so 120 stops here and -240 goes on to the form.
    probe->OnMouseWheel = [&](TObject*, TShiftState, int delta, TPoint, bool& handled) {
        handled = delta > 0;
    };
    headless::Wheel(probe, 120, 1, 2);
    EXPECT_FALSE(formSaw);
    headless::Wheel(probe, -240, 1, 2);
    EXPECT_TRUE(formSaw);
    // Both turns are in the probe's log because it is asked first, whether or not it accepts. The
    // point (1, 2) in the client area is (111, 72) on the screen.
    EXPECT_EQ(log(), (std::vector<std::string>{"Wheel 120 at 111,72", "Wheel -240 at 111,72"}));
    UINT lines = 0;
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    EXPECT_EQ(lines, 3u);
}

TEST_F(MessageFlow, FocusMovesEnterExitActiveControlAndTheCaret) {
    auto* other = new TProbe(form.get());
    other->SetBounds(150, 20, 50, 50);
    other->SetParent(form.get());
    std::vector<std::string> events;
    probe->OnEnter = [&](TObject*) { events.push_back("enter probe"); };
    probe->OnExit = [&](TObject*) { events.push_back("exit probe"); };
    other->OnEnter = [&](TObject*) { events.push_back("enter other"); };
    probe->SetFocus();
    EXPECT_TRUE(probe->Focused());
    EXPECT_EQ(Screen().ActiveControl(), probe);
    EXPECT_EQ(form->ActiveControl(), probe);
    const TCaretState& caret = headless::WindowOf(probe)->Caret();
    EXPECT_TRUE(caret.Visible());
    EXPECT_EQ(TPoint(caret.X, caret.Y), TPoint(7, 3));
    EXPECT_EQ(caret.Width, 2);
    other->SetFocus();
    EXPECT_FALSE(probe->Focused());
    EXPECT_EQ(Screen().ActiveControl(), other);
    EXPECT_FALSE(headless::WindowOf(probe)->Caret().Visible());
    // The control that loses the focus hears of it before the new one is entered.
    EXPECT_EQ(events, (std::vector<std::string>{"enter probe", "exit probe", "enter other"}));
    other->SetEnabled(false);
    // Asking for the focus on a disabled control raises an error instead of being ignored.
    EXPECT_THROW(other->SetFocus(), EInvalidOperation);
    EXPECT_EQ(GetFocus(), nullptr); // disabling the focused control took the focus away
}

TEST_F(MessageFlow, TimersAndPostedMessagesArriveThroughTheApplicationQueue) {
    HWND h = probe->Handle();
    SetTimer(h, 7, 10);
    PostMessage(h, WM_USER + 1, 42, 0);
    EXPECT_TRUE(log().empty()); // nothing before the queue runs
    // The wait is longer than two 10 ms periods, yet a single timer entry is expected: periods
    // that pass before the queue runs do not add up. The posted message comes before the timer.
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    Application().ProcessMessages();
    EXPECT_EQ(log(), (std::vector<std::string>{"User 42", "Timer 7"}));
    EXPECT_TRUE(KillTimer(h, 7));
    log().clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    Application().ProcessMessages();
    EXPECT_TRUE(log().empty());
    // A message posted to a window that is gone by then is dropped.
    PostMessage(h, WM_USER + 1, 1, 0);
    // Recreating the window retires the handle h, so the waiting message has no window left and
    // must not reach the new one either.
    probe->RecreateWnd();
    log().clear();
    Application().ProcessMessages();
    EXPECT_TRUE(log().empty());
}

TEST_F(MessageFlow, ScrollBarsClampShowHideAndSendScrollMessages) {
    probe->vertBar = true;
    // The flag takes effect when the window is created, so the handle is fetched after this call
    // and not before.
    probe->RecreateWnd();
    HWND h = probe->Handle();
    EXPECT_EQ(probe->ClientWidth(), 120 - 16); // the bar takes its width from the client area
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0, si.nMax = 99, si.nPage = 10, si.nPos = 95;
    EXPECT_EQ(SetScrollInfo(h, SB_VERT, &si, true), 90); // last page starts at Max - Page + 1
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 90);
    // The call returns the position before the change, here the clamped 90, not the new 3.
    EXPECT_EQ(SetScrollPos(h, SB_VERT, 3, true), 90);
    SCROLLINFO got;
    got.fMask = SIF_ALL;
    GetScrollInfo(h, SB_VERT, &got);
    EXPECT_EQ(got.nPos, 3);
    EXPECT_EQ(got.nPage, 10u);
    EXPECT_EQ(headless::WindowOf(probe)->ScrollBar(SB_VERT).Pos, 3);
    // A page covering the whole range hides the bar: the client area grows and the control hears it.
    log().clear();
    // With this mask the range and position stay as they are. A page of 100 covers the 100
    // positions from 0 to 99, so there is nothing to scroll.
    si.fMask = SIF_PAGE;
    si.nPage = 100;
    SetScrollInfo(h, SB_VERT, &si, true);
    EXPECT_FALSE(ScrollBarState(h, SB_VERT).Visible);
    EXPECT_EQ(probe->ClientWidth(), 120);
    EXPECT_EQ(log(), std::vector<std::string>{"Size 120"});
    log().clear();
    headless::ScrollBarAction(probe, SB_VERT, SB_THUMBTRACK, 1234);
    headless::ScrollBarAction(probe, SB_VERT, SB_PAGEDOWN);
    // The codes are 5 for SB_THUMBTRACK and 3 for SB_PAGEDOWN. The tracked position arrives as
    // sent, even though 1234 lies outside the range.
    EXPECT_EQ(log(), (std::vector<std::string>{"VScroll 5 1234", "VScroll 3 0"}));
}

TEST_F(MessageFlow, CursorFollowsTheControlUnlessTheScreenCursorIsSet) {
    probe->SetCursor(crIBeam);
    headless::MouseMove(probe, 5, 5);
    EXPECT_EQ(Headless().Windows.Cursor(), Screen().Cursors(crIBeam));
    probe->SetCursor(crHandPoint); // the pointer is over it: shown at once
    EXPECT_EQ(Headless().Windows.Cursor(), Screen().Cursors(crHandPoint));
    // The screen's cursor overrides that of the control under the pointer. Setting it back to
    // crDefault brings the hand back at once, without another mouse move.
    Screen().SetCursor(crHourGlass);
    headless::MouseMove(probe, 6, 5);
    EXPECT_EQ(Headless().Windows.Cursor(), Screen().Cursors(crHourGlass));
    Screen().SetCursor(crDefault);
    EXPECT_EQ(Headless().Windows.Cursor(), Screen().Cursors(crHandPoint));
    HCURSOR arrow = LoadCursorW(HInstance, u"VMRIGHTARROW");
    ASSERT_NE(arrow, nullptr);
    // Resource names are matched without regard to case, and an unknown name gives null.
    EXPECT_EQ(arrow, LoadCursorW(HInstance, u"vmrightarrow"));
    EXPECT_EQ(LoadCursorW(HInstance, u"NO SUCH CURSOR"), nullptr);
    // Puts the loaded cursor in slot 1, after which a control can select it by that number like a
    // built-in one.
    Screen().SetCursors(1, arrow);
    probe->SetCursor(1);
    EXPECT_EQ(GetCursor(), arrow);
}

TEST_F(MessageFlow, ImeCompositionWindowFollowsTheCalls) {
    HIMC imc = ImmGetContext(probe->Handle());
    ASSERT_NE(imc, nullptr);
    COMPOSITIONFORM cf;
    cf.dwStyle = CFS_POINT;
    cf.ptCurrentPos = TPoint(12, 34);
    EXPECT_TRUE(ImmSetCompositionWindow(imc, &cf));
    TFont font;
    font.SetName(u"Mono");
    EXPECT_TRUE(ImmSetCompositionFontW(imc, &font.LogFont()));
    EXPECT_TRUE(ImmReleaseContext(probe->Handle(), imc));
    // Position and font are read from the window after the context has been released, so they must
    // be kept there and not in the context alone.
    EXPECT_EQ(headless::WindowOf(probe)->CompositionPosition(), TPoint(12, 34));
    EXPECT_EQ(headless::WindowOf(probe)->CompositionFont().FaceName, u"Mono");
}

TEST_F(MessageFlow, ExceptionsInAHandlerGoToTheApplication) {
    std::string seen;
    Application().OnException = [&](TObject*, const std::exception& e) { seen = e.what(); };
    // The exception must not come out of the KeyDown call below; it ends up in the application's
    // OnException handler.
    probe->OnKeyDown = [](TObject*, WORD&, TShiftState) { throw Exception(std::string_view("boom")); };
    headless::KeyDown(probe, 'A');
    // The application outlives this test and the handler refers to the local string, so the
    // handler has to be removed before the test returns.
    Application().OnException = nullptr;
    EXPECT_EQ(seen, "boom");
}

TEST_F(MessageFlow, TheWindowStyleShapesTheClientArea) {
    struct Case {
        DWORD style, exStyle;
        TRect client;  // client rectangle of the 120 x 60 control
        TPoint screen; // screen point of its client origin
    };
    const Case cases[] = {
        {0, 0, {0, 0, 120, 60}, {110, 70}},
        {WS_BORDER, 0, {0, 0, 118, 58}, {111, 71}},
        {0, WS_EX_CLIENTEDGE, {0, 0, 116, 56}, {112, 72}},
        {WS_VSCROLL | WS_HSCROLL, WS_EX_CLIENTEDGE, {0, 0, 100, 40}, {112, 72}},
    };
    // A border takes 1 pixel on each side and a client edge 2, which also moves the client origin
    // by as much. Scroll bars take 16 pixels on the right and bottom, so 116 x 56 shrinks to 100 x
    // 40 with the same origin.
    for (const Case& c : cases) {
        probe->extraStyle = c.style;
        probe->extraExStyle = c.exStyle;
        probe->RecreateWnd();
        EXPECT_EQ(probe->ClientRect(), c.client) << c.style << " " << c.exStyle;
        EXPECT_EQ(probe->ClientToScreen(TPoint(0, 0)), c.screen);
        EXPECT_EQ(probe->ScreenToClient(c.screen), TPoint(0, 0));
    }
}

// A windowless control painted by its parent and fed the parent's mouse messages.
class TBox : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    std::vector<std::string> log;
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
        TGraphicControl::MouseDown(b, s, x, y);
        log.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    }
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override {
        TGraphicControl::MouseUp(b, s, x, y);
        log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
    }
    // Does not call the inherited method, so an OnClick handler set on a box would not be run from
    // here.
    void Click() override { log.push_back("click"); }

protected:
    void Paint() override {
        Canvas()->Brush().SetColor(clGreen);
        Canvas()->FillRect(TRect(0, 0, 100, 100)); // clipped to the control's 8 x 6 pixels
    }
};

TEST_F(MessageFlow, WindowlessChildrenArePaintedAndClickedThroughTheParent) {
    auto* box = new TBox(form.get());
    box->SetBounds(40, 30, 8, 6);
    // The parent decides where the box is drawn and whose mouse messages it gets; the form merely
    // owns it.
    box->SetParent(probe);
    headless::RunPaints();
    THeadlessWindow* w = headless::WindowOf(probe);
    EXPECT_EQ(w->Pixel(40, 30), ColorToRGB(clGreen));
    EXPECT_EQ(w->Pixel(47, 35), ColorToRGB(clGreen));
    EXPECT_NE(w->Pixel(48, 35), ColorToRGB(clGreen));
    EXPECT_NE(w->Pixel(47, 36), ColorToRGB(clGreen));
    log().clear();
    headless::Click(probe, 42, 33);
    // Coordinates are relative to the box: (42, 33) in the probe less the box's place (40, 30) is
    // (2, 3).
    EXPECT_EQ(box->log, (std::vector<std::string>{"down 2,3", "click", "up 2,3"}));
    EXPECT_TRUE(log().empty()); // the parent's own handlers did not run
}

TEST(Layout, AlignedChildrenShareTheClientAreaInOrder) {
    UseHeadlessBackend();
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    struct Case {
        TAlign align;
        // Used for both width and height, but the alignment keeps just the one that points away
        // from its edge: the top child stays 10 high and is stretched to 200 wide.
        int size;
        TRect expected;
    };
    const Case cases[] = {
        {alTop, 10, {0, 0, 200, 10}},      {alBottom, 20, {0, 80, 200, 100}}, {alLeft, 30, {0, 10, 30, 80}},
        {alRight, 40, {160, 10, 200, 80}}, {alClient, 0, {30, 10, 160, 80}},
    };
    std::vector<TControl*> children;
    for (const Case& c : cases) {
        auto* child = new TProbe(&form);
        child->SetBounds(0, 0, c.size, c.size);
        child->SetAlign(c.align);
        child->SetParent(&form);
        children.push_back(child);
    }
    // Checked once all children have a parent, since each later one takes space from the
    // client-aligned child. Top and bottom take the full width first, so left and right get rows
    // 10 to 80.
    for (size_t i = 0; i < children.size(); ++i) EXPECT_EQ(children[i]->BoundsRect(), cases[i].expected) << i;
    form.SetBounds(0, 0, 300, 100); // resizing lays them out again
    EXPECT_EQ(children[3]->BoundsRect(), TRect(260, 10, 300, 80));
}

TEST(Layout, ParentFontIsFollowedUntilTheControlSetsItsOwn) {
    UseHeadlessBackend();
    TForm form(nullptr);
    auto* child = new TProbe(&form);
    child->SetParent(&form);
    form.Font()->SetSize(14);
    EXPECT_EQ(child->Font()->Size(), 14);
    EXPECT_TRUE(child->ParentFont());
    // Changing the control's own font turns ParentFont off, and from then on the form's font no
    // longer reaches it.
    child->Font()->SetSize(9);
    EXPECT_FALSE(child->ParentFont());
    form.Font()->SetSize(20);
    EXPECT_EQ(child->Font()->Size(), 9);
}

} // namespace

// A control that recreates its window when its 3-D look changes, drawing a client edge with it.
class TEdged : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    int recreated = 0;

protected:
    void CreateParams(TCreateParams& p) override {
        TCustomControl::CreateParams(p);
        if (NewStyleControls && Ctl3D())
            p.ExStyle |= WS_EX_CLIENTEDGE;
        else
            p.Style |= WS_BORDER;
    }
    // The window is recreated only if there is one: the change can arrive before the handle
    // exists, and CreateParams will then pick up the current look anyway.
    void WndProc(TMessage& msg) override {
        if (msg.Msg == CM_CTL3DCHANGED && HandleAllocated()) {
            ++recreated;
            RecreateWnd();
        }
        TCustomControl::WndProc(msg);
    }
};

TEST(Layout, Ctl3DAndShowHintFollowTheParentUntilSet) {
    UseHeadlessBackend();
    TForm form(nullptr);
    auto* child = new TEdged(&form);
    child->SetBounds(0, 0, 50, 40);
    child->SetParent(&form);
    // Gives the child its window, without which the look change below would not be counted in
    // recreated.
    form.HandleNeeded();
    EXPECT_EQ(child->ClientRect(), TRect(0, 0, 46, 36)); // a 2-pixel client edge
    form.SetCtl3D(false);
    EXPECT_FALSE(child->Ctl3D());
    EXPECT_TRUE(child->ParentCtl3D());
    EXPECT_EQ(child->recreated, 1);
    EXPECT_EQ(child->ClientRect(), TRect(0, 0, 48, 38)); // a 1-pixel border
    // Setting the value on the child cuts the link to the form and recreates the window a second
    // time. The two changes of the form that follow must not add to the count.
    child->SetCtl3D(true);
    EXPECT_FALSE(child->ParentCtl3D());
    form.SetCtl3D(true);
    form.SetCtl3D(false);
    EXPECT_TRUE(child->Ctl3D());
    EXPECT_EQ(child->recreated, 2);

    form.SetShowHint(true);
    EXPECT_TRUE(child->ShowHint());
    child->SetShowHint(false);
    form.SetShowHint(false);
    form.SetShowHint(true);
    EXPECT_FALSE(child->ShowHint());
    // Restoring the link takes over the form's current value at once, without waiting for its next
    // change.
    child->SetParentShowHint(true);
    EXPECT_TRUE(child->ShowHint());
}
