// Headless windows: in-memory native windows with a 32-bit pixel surface of their client area, and
// the helpers tests use to send input and run pending paints.
//
// Metrics: scroll bars are 16 pixels wide; a child window with WS_BORDER has a 1-pixel border and one
// with WS_EX_CLIENTEDGE a 2-pixel edge (top-level windows have no frame: it belongs to the window
// manager). The screen is 1920 x 1080. The wheel scrolls 3 lines per notch. Each window's client area
// lies at its bounds' top-left plus the border, inside its parent's client area; a top-level window's
// bounds are screen coordinates, shifted by what MoveBySystem says the window system did.
#pragma once

#include "VelaMemo/toolkit/controls/Controls.h"
#include "VelaMemo/toolkit/controls/Menus.h"
#include "VelaMemo/toolkit/headless/HeadlessGraphics.h"

#include <memory>
#include <vector>

namespace tk {

class THeadlessWindow : public INativeWindow {
public:
    explicit THeadlessWindow(HWND window, const TCreateParams& params);
    ~THeadlessWindow() override;

    HWND Window() const { return fWindow; }
    // The client area's pixels and the text drawn on it.
    THeadlessSurface& Surface() { return *fSurface; }
    COLORREF Pixel(int x, int y) const { return fSurface->Pixel(x, y); }
    const std::vector<THeadlessTextDraw>& TextDraws() const { return fSurface->TextDraws; }
    void ClearTextDraws() { fSurface->TextDraws.clear(); }
    bool Visible() const { return fVisible; }
    const UnicodeString& Caption() const { return fCaption; }
    const TRect& Bounds() const { return fBounds; }
    // The caret as last shown on this window (Owner null when it has none).
    const TCaretState& Caret() const { return fCaret; }
    const TScrollBarState& ScrollBar(int bar) const { return fBars[bar == SB_VERT ? 1 : 0]; }
    TPoint CompositionPosition() const { return fCompositionPos; }
    const LOGFONTW& CompositionFont() const { return fCompositionFont; }
    // How often the window was painted (WM_PAINT handled with BeginPaint).
    int PaintCount() const { return fPaintCount; }

    void SetGeometry(const TRect& bounds, const TRect& client) override;
    void SetVisible(bool visible) override { fVisible = visible; }
    void SetCaption(const UnicodeString& caption) override { fCaption = caption; }
    void Invalidate(const TRect& r) override;
    void PaintNow() override;
    HDC BeginPaint(const TRect& clip) override;
    void EndPaint(HDC dc) override;
    HDC GetDC() override;
    void ReleaseDC(HDC dc) override;
    void Scroll(int dx, int dy, const TRect& area, const TRect& clip) override;
    void ScrollBarChanged(int bar, const TScrollBarState& state) override;
    void CaretChanged(const TCaretState& state) override { fCaret = state; }
    void SetCompositionPosition(const TPoint& pt) override { fCompositionPos = pt; }
    void SetCompositionFont(const LOGFONTW& font) override { fCompositionFont = font; }
    TPoint ClientToScreen(const TPoint& pt) override;
    TPoint ScreenToClient(const TPoint& pt) override;
    // The window system moved this top-level window by offset from where the toolkit last put it,
    // without telling it yet (as when the user drags the application's window): screen positions
    // follow at once, the toolkit's bounds only after UserMovedWindow.
    void MoveBySystem(TPoint offset);

private:
    HWND fWindow;
    std::shared_ptr<THeadlessSurface> fSurface;
    std::vector<std::unique_ptr<THeadlessDC>> fDCs;
    bool fVisible = false;
    UnicodeString fCaption;
    TRect fBounds, fClient;
    TPoint fSystemOffset; // the window system's move not yet reported (top-level windows)
    TCaretState fCaret;
    TScrollBarState fBars[2];
    TPoint fCompositionPos;
    LOGFONTW fCompositionFont;
    int fPaintCount = 0;
    // What the toolkit asked to repaint since the last paint began, as a region (the toolkit keeps
    // only its bounding rectangle): a paint draws only here. Everything until the first paint.
    TRegion fInvalid{TRect(-(1 << 28), -(1 << 28), 1 << 28, 1 << 28)};
};

// A popup menu the headless host was asked to show.
struct THeadlessPopup {
    TPopupMenu* Menu = nullptr;
    int X = 0, Y = 0;
};

class THeadlessWindowHost : public IWindowHost {
public:
    std::unique_ptr<INativeWindow> CreateNativeWindow(HWND window, const TCreateParams& params) override;
    void FocusChanged(HWND) override {}
    void CaptureChanged(HWND) override {}
    void SetCursor(HCURSOR cursor) override { fCursor = cursor; }
    TPoint CursorPos() override { return fCursorPos; }
    void Popup(TPopupMenu* menu, int x, int y) override;
    int ScrollBarSize() override { return 16; }
    int BorderWidth(DWORD style, DWORD exStyle) override;
    UINT WheelScrollLines() override { return fWheelLines; }
    TRect ScreenRect() override { return TRect(0, 0, 1920, 1080); }
    // Records the text and runs no system drag.
    bool StartTextDrag(HWND, const UnicodeString& text) override {
        fTextDrags.push_back(text);
        return false;
    }

    // ---- for tests ----
    const std::vector<THeadlessWindow*>& Windows() const { return fWindows; }
    THeadlessWindow* WindowOf(HWND wnd) const;
    THeadlessWindow* WindowOf(TWinControl* control) const;
    HCURSOR Cursor() const { return fCursor; }
    void SetCursorPos(TPoint pt) { fCursorPos = pt; }
    void SetWheelScrollLines(UINT n) { fWheelLines = n; }
    const std::vector<THeadlessPopup>& Popups() const { return fPopups; }
    void ClearPopups() { fPopups.clear(); }
    // The texts controls offered other programs by dragging them out.
    std::vector<UnicodeString>& TextDrags() { return fTextDrags; }
    // Clicks item index of the last popup's items (raises ERangeError when there is none).
    void PickPopupItem(int index);

private:
    friend class THeadlessWindow;
    std::vector<THeadlessWindow*> fWindows;
    HCURSOR fCursor = nullptr;
    TPoint fCursorPos;
    UINT fWheelLines = 3;
    std::vector<THeadlessPopup> fPopups;
    std::vector<UnicodeString> fTextDrags;
};

// Input and paint helpers over the installed headless host. Coordinates are the control's client
// coordinates; input goes where the platform would send it (mouse input to the capture window, keys
// to the focused window when control is null).
namespace headless {

THeadlessWindowHost& Host();
THeadlessWindow* WindowOf(TWinControl* control);

// Sends WM_PAINT to every window with a pending update region until none is left.
void RunPaints();

void Focus(TWinControl* control);
// Key messages with the keyboard state that shift describes; WM_SYSKEYDOWN/UP and WM_SYSCHAR with Alt.
void KeyDown(TWinControl* control, WORD vk, TShiftState shift = {});
void KeyUp(TWinControl* control, WORD vk, TShiftState shift = {});
void Char(TWinControl* control, char16_t c, TShiftState shift = {});
// WM_CHAR for each UTF-16 unit.
void Type(TWinControl* control, const UnicodeString& text);
// Down, the character (when ch is not 0), up.
void PressKey(TWinControl* control, WORD vk, TShiftState shift = {}, char16_t ch = 0);

void MouseMove(TWinControl* control, int x, int y, TShiftState shift = {});
void MouseDown(TWinControl* control, TMouseButton button, int x, int y, TShiftState shift = {});
void MouseUp(TWinControl* control, TMouseButton button, int x, int y, TShiftState shift = {});
void Click(TWinControl* control, int x, int y, TShiftState shift = {});
// Down, up and the second press of a double click, its button still held (a drag may follow).
void DoubleClickDown(TWinControl* control, int x, int y, TShiftState shift = {});
// Down, up, double click, up: the sequence of a double click.
void DoubleClick(TWinControl* control, int x, int y, TShiftState shift = {});
// WM_MOUSEWHEEL with delta (120 per notch, positive away from the user).
void Wheel(TWinControl* control, int delta, int x, int y, TShiftState shift = {});
// A scroll-bar action: WM_VSCROLL (bar SB_VERT) or WM_HSCROLL with code and thumb position.
void ScrollBarAction(TWinControl* control, int bar, int code, int pos = 0);

} // namespace headless

} // namespace tk
