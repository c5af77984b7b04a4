/*
 * Plays a window system in memory: windows hold pixels, geometry and pending repaints, and the
 * helpers act as the user. Repaint requests gather in fInvalid until BeginPaint turns them into
 * the clip of a new context; RunPaints drives this through DispatchPaint. The key and mouse
 * helpers set the input state before they send a message, so a handler that asks for it sees
 * matching values. Held mouse buttons carry over from call to call in gButtons.
 */
#include "VelaMemo/toolkit/headless/HeadlessWindows.h"
#include "VelaMemo/toolkit/controls/WindowState.h"

#include <algorithm>

namespace tk {

// ---- windows ----

THeadlessWindow::THeadlessWindow(HWND window, const TCreateParams& params)
    : fWindow(window), fSurface(std::make_shared<THeadlessSurface>(0, 0)), fCaption(params.Caption) {}

// The host lists windows by raw pointer, so each must take itself off. The cast gives null when
// another kind of host is installed, and then there is no list to correct.
THeadlessWindow::~THeadlessWindow() {
    if (auto* host = dynamic_cast<THeadlessWindowHost*>(WindowHost())) std::erase(host->fWindows, this);
}

void THeadlessWindow::SetGeometry(const TRect& bounds, const TRect& client) {
    fBounds = bounds;
    fClient = client;
    // New bounds from the toolkit replace whatever the window system had moved, so the offset
    // starts again at zero.
    fSystemOffset = TPoint();
    int w = client.Width(), h = client.Height();
    if (w == fSurface->Pixels.Width && h == fSurface->Pixels.Height) return;
    // Pixels that still fit stay; new ones are white.
    TImageData resized(w, h, 0xFFFFFFFF);
    // Going from 100 x 50 to 80 x 70 copies the common 80 x 50 and leaves the 20 new rows white.
    for (int y = 0; y < std::min(h, fSurface->Pixels.Height); ++y)
        for (int x = 0; x < std::min(w, fSurface->Pixels.Width); ++x)
            resized.At(x, y) = fSurface->Pixels.At(x, y);
    fSurface->Pixels = std::move(resized);
}

// Adds up origins through the parents. A child at (10, 20) with a 1-pixel border, in a parent
// whose client area starts at screen (100, 100), maps its (0, 0) to (111, 121). Only a window
// without a native parent adds fSystemOffset; children get it through the recursion.
TPoint THeadlessWindow::ClientToScreen(const TPoint& pt) {
    TPoint o(fBounds.Left + fClient.Left, fBounds.Top + fClient.Top);
    HWND parent = fWindow->Params.WndParent;
    TPoint base =
        IsWindow(parent) && parent->Native ? parent->Native->ClientToScreen(TPoint(0, 0)) : fSystemOffset;
    return TPoint(pt.x + o.x + base.x, pt.y + o.y + base.y);
}

TPoint THeadlessWindow::ScreenToClient(const TPoint& pt) {
    TPoint o = ClientToScreen(TPoint(0, 0));
    return TPoint(pt.x - o.x, pt.y - o.y);
}

void THeadlessWindow::MoveBySystem(TPoint offset) {
    fSystemOffset.x += offset.x;
    fSystemOffset.y += offset.y;
}

void THeadlessWindow::PaintNow() {
    DispatchPaint(fWindow);
}

void THeadlessWindow::Invalidate(const TRect& r) {
    fInvalid.Unite(r);
    // Many scattered pieces count as their bounds: a paint may draw more than asked, never less.
    if (fInvalid.Rects().size() > 64) fInvalid = TRegion(fInvalid.Bounds());
}

HDC THeadlessWindow::BeginPaint(const TRect& clip) {
    HDC dc = GetDC();
    // The paint draws what was asked for inside the toolkit's rectangle, nothing else of it.
    fInvalid.Intersect(clip);
    // The region is moved into the context, so fInvalid has to be reset below before new requests
    // can gather. Requests made during the paint then count for the next one.
    dc->State().Clip = std::move(fInvalid);
    dc->ClipChanged();
    fInvalid = TRegion();
    ++fPaintCount;
    return dc;
}

void THeadlessWindow::EndPaint(HDC dc) {
    ReleaseDC(dc);
}

// The window owns the context; the pointer is good until ReleaseDC or the window's end.
HDC THeadlessWindow::GetDC() {
    fDCs.push_back(std::make_unique<THeadlessDC>(fSurface));
    return fDCs.back().get();
}

void THeadlessWindow::ReleaseDC(HDC dc) {
    std::erase_if(fDCs, [dc](const std::unique_ptr<THeadlessDC>& d) { return d.get() == dc; });
}

// Moves the part of area that lands inside clip. The strip uncovered by the move is not
// invalidated here and keeps its old pixels.
void THeadlessWindow::Scroll(int dx, int dy, const TRect& area, const TRect& clip) {
    // What waits for a repaint moves with the pixels it covers.
    TRegion moved = fInvalid;
    moved.Intersect(area);
    moved.Offset(dx, dy);
    moved.Intersect(clip);
    // The moved pieces are added to the old ones, which stay pending too. Looping over the copy
    // matters, as Invalidate changes fInvalid.
    for (const TRect& r : moved.Rects()) Invalidate(r);
    TImageData& px = fSurface->Pixels;
    TRect bounds(0, 0, px.Width, px.Height);
    TRect src = IntersectRect(area, bounds);
    TRect dest = IntersectRect(IntersectRect(clip, bounds), area);
    if (src.IsEmpty() || dest.IsEmpty()) return;
    // Source and target can overlap, so pixels are read from a copy. With dy = -10 and an area of
    // rows 0 to 99, row 0 takes row 10, while rows 90 to 99 have no source and stay.
    TImageData copy = px;
    for (int y = dest.Top; y < dest.Bottom; ++y)
        for (int x = dest.Left; x < dest.Right; ++x) {
            TPoint from(x - dx, y - dy);
            if (src.Contains(from)) px.At(x, y) = copy.At(from.x, from.y);
        }
}

void THeadlessWindow::ScrollBarChanged(int bar, const TScrollBarState& state) {
    fBars[bar == SB_VERT ? 1 : 0] = state;
}

// ---- host ----

std::unique_ptr<INativeWindow> THeadlessWindowHost::CreateNativeWindow(HWND window,
                                                                       const TCreateParams& params) {
    auto w = std::make_unique<THeadlessWindow>(window, params);
    // The caller owns the window; this pointer stays valid because the destructor removes it.
    fWindows.push_back(w.get());
    return w;
}

int THeadlessWindowHost::BorderWidth(DWORD style, DWORD exStyle) {
    return (style & WS_CHILD) ? FrameEdgeWidth(style, exStyle) : 0;
}

// Shows nothing and does not own the menu, which must still exist when PickPopupItem clicks in it.
void THeadlessWindowHost::Popup(TPopupMenu* menu, int x, int y) {
    fPopups.push_back({menu, x, y});
}

void THeadlessWindowHost::PickPopupItem(int index) {
    if (fPopups.empty() || !fPopups.back().Menu) throw ERangeError();
    fPopups.back().Menu->Items()->Items(index)->Click();
}

THeadlessWindow* THeadlessWindowHost::WindowOf(HWND wnd) const {
    for (THeadlessWindow* w : fWindows)
        if (w->Window() == wnd) return w;
    return nullptr;
}

THeadlessWindow* THeadlessWindowHost::WindowOf(TWinControl* control) const {
    return control && control->HandleAllocated() ? WindowOf(control->Handle()) : nullptr;
}

// ---- input helpers ----

namespace headless {

namespace {

uint16_t gButtons = 0; // MK_LBUTTON | MK_RBUTTON | MK_MBUTTON held

HWND HandleOf(TWinControl* control) {
    if (control) return control->Handle();
    return GetFocus();
}

// The 1 is the repeat count. A key up also sets bits 30 and 31, was down and now released, which
// gives 0xC0000001 without Alt.
LPARAM KeyData(TShiftState shift, bool up) {
    LPARAM l = 1;
    if (shift.Contains(ssAlt)) l |= KF_ALTDOWN_LPARAM;
    if (up) l |= LPARAM(3) << 30;
    return l;
}

void SetModifiers(TShiftState shift) {
    TShiftState s = shift.Keys();
    if (gButtons & MK_LBUTTON) s.Include(ssLeft);
    if (gButtons & MK_RBUTTON) s.Include(ssRight);
    if (gButtons & MK_MBUTTON) s.Include(ssMiddle);
    SetInputModifiers(s);
}

WPARAM MouseKeys(TShiftState shift) {
    WPARAM k = gButtons;
    if (shift.Contains(ssShift)) k |= MK_SHIFT;
    if (shift.Contains(ssCtrl)) k |= MK_CONTROL;
    return k;
}

uint16_t ButtonFlag(TMouseButton b) {
    return b == mbLeft ? MK_LBUTTON : b == mbRight ? MK_RBUTTON : MK_MBUTTON;
}

// Sends a mouse message at a point of control's client area to the window that gets it.
void SendMouse(TWinControl* control, UINT msg, int x, int y, TShiftState shift) {
    HWND wnd = control->Handle();
    TPoint screen(x, y);
    ClientToScreen(wnd, &screen);
    Host().SetCursorPos(screen);
    // A capture window gets the message in its own coordinates. If control's client area starts at
    // screen (100, 50) and the capture window's at (80, 50), point (5, 5) arrives as (25, 5). As
    // on Windows, WM_SETCURSOR is sent only without capture.
    HWND target = GetCapture() ? GetCapture() : wnd;
    TPoint pt = screen;
    ScreenToClient(target, &pt);
    SetModifiers(shift);
    if (!GetCapture())
        SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, msg));
    SendMessage(target, msg, MouseKeys(shift), MAKELPARAM(pt.x, pt.y));
}

} // namespace

THeadlessWindowHost& Host() {
    auto* host = dynamic_cast<THeadlessWindowHost*>(WindowHost());
    if (!host) throw EInvalidOperation(std::string_view("The headless backend is not installed"));
    return *host;
}

THeadlessWindow* WindowOf(TWinControl* control) {
    return Host().WindowOf(control);
}

void RunPaints() {
    for (int round = 0; round < 100; ++round) {
        // Handles are collected first because painting may create or destroy windows and so change
        // the host's list. The limit of 100 rounds ends the loop even if a window invalidates
        // itself in every paint.
        std::vector<HWND> pending;
        for (THeadlessWindow* w : Host().Windows())
            if (GetUpdateRect(w->Window(), nullptr, false)) pending.push_back(w->Window());
        if (pending.empty()) return;
        for (HWND w : pending) DispatchPaint(w);
    }
}

void Focus(TWinControl* control) {
    UserFocusChanged(control ? control->Handle() : nullptr);
}

void KeyDown(TWinControl* control, WORD vk, TShiftState shift) {
    SetModifiers(shift);
    SetInputKeyState(vk, true);
    // As on Windows, Alt itself and F10 are system keys even when shift has no ssAlt.
    bool sys = shift.Contains(ssAlt) || vk == VK_MENU || vk == VK_F10;
    SendMessage(HandleOf(control), sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, KeyData(shift, false));
}

void KeyUp(TWinControl* control, WORD vk, TShiftState shift) {
    SetInputKeyState(vk, false);
    SetModifiers(shift);
    bool sys = shift.Contains(ssAlt) || vk == VK_MENU || vk == VK_F10;
    SendMessage(HandleOf(control), sys ? WM_SYSKEYUP : WM_KEYUP, vk, KeyData(shift, true));
}

void Char(TWinControl* control, char16_t c, TShiftState shift) {
    SetModifiers(shift);
    SendMessage(HandleOf(control), shift.Contains(ssAlt) ? WM_SYSCHAR : WM_CHAR, c, KeyData(shift, false));
}

void Type(TWinControl* control, const UnicodeString& text) {
    for (char16_t c : text) Char(control, c);
}

void PressKey(TWinControl* control, WORD vk, TShiftState shift, char16_t ch) {
    KeyDown(control, vk, shift);
    if (ch) Char(control, ch, shift);
    KeyUp(control, vk, shift);
}

void MouseMove(TWinControl* control, int x, int y, TShiftState shift) {
    SendMouse(control, WM_MOUSEMOVE, x, y, shift);
}

void MouseDown(TWinControl* control, TMouseButton button, int x, int y, TShiftState shift) {
    // Set before sending, so the message's own key flags include the button going down; MouseUp
    // likewise clears it first.
    gButtons |= ButtonFlag(button);
    UINT msg = button == mbLeft ? WM_LBUTTONDOWN : button == mbRight ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
    SendMouse(control, msg, x, y, shift);
}

void MouseUp(TWinControl* control, TMouseButton button, int x, int y, TShiftState shift) {
    gButtons &= static_cast<uint16_t>(~ButtonFlag(button));
    UINT msg = button == mbLeft ? WM_LBUTTONUP : button == mbRight ? WM_RBUTTONUP : WM_MBUTTONUP;
    SendMouse(control, msg, x, y, shift);
}

void Click(TWinControl* control, int x, int y, TShiftState shift) {
    MouseDown(control, mbLeft, x, y, shift);
    MouseUp(control, mbLeft, x, y, shift);
}

void DoubleClickDown(TWinControl* control, int x, int y, TShiftState shift) {
    Click(control, x, y, shift);
    // The second press goes out as WM_LBUTTONDBLCLK instead of WM_LBUTTONDOWN, so MouseDown can't
    // send it and the button is marked held by hand.
    gButtons |= MK_LBUTTON;
    SendMouse(control, WM_LBUTTONDBLCLK, x, y, shift);
}

void DoubleClick(TWinControl* control, int x, int y, TShiftState shift) {
    DoubleClickDown(control, x, y, shift);
    MouseUp(control, mbLeft, x, y, shift);
}

void Wheel(TWinControl* control, int delta, int x, int y, TShiftState shift) {
    HWND wnd = control->Handle();
    TPoint screen(x, y);
    ClientToScreen(wnd, &screen);
    Host().SetCursorPos(screen);
    SetModifiers(shift);
    // The cast to 16 bits keeps a negative delta intact in the high word: -120 becomes 0xFF88.
    WPARAM w = (MouseKeys(shift) & 0xFFFF) | (static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16);
    HWND target = GetFocus() ? GetFocus() : wnd;
    // Unlike the other mouse messages, the wheel goes to the focused window if there is one, and
    // carries screen coordinates.
    SendMessage(target, WM_MOUSEWHEEL, w, MAKELPARAM(screen.x, screen.y));
}

void ScrollBarAction(TWinControl* control, int bar, int code, int pos) {
    SendMessage(control->Handle(), bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), 0);
}

} // namespace headless

} // namespace tk
