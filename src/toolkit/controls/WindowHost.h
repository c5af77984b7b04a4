// The window seam: what a backend implements so that windowed controls get native windows, and the
// few entry points a backend calls to hand user input and paint requests back to the controls.
//
// The toolkit keeps the platform-neutral state of every window itself (update region, scroll-bar
// parameters, caret, focus, capture, key state) and tells the backend what changed; a backend only
// shows that state and reports input. Nothing above this header knows which backend runs.
#pragma once

#include "VelaMemo/toolkit/controls/Messages.h"
#include "VelaMemo/toolkit/graphics/DeviceContext.h"
#include "VelaMemo/toolkit/rtl/SysUtils.h"

#include <memory>

namespace tk {

class TWinControl;
class TPopupMenu;
// The logical font the input-method calls take.
using LOGFONTW = TLogFont;
struct TWindow;
using HWND = TWindow*;

// A cursor: one of the standard shapes (by its TCursor id) or an image of the library's resources.
struct TCursorShape {
    int16_t StandardId = 0;     // crArrow, crIBeam, ... when ResourceName is empty
    UnicodeString ResourceName; // named cursor resource, e.g. "VMRIGHTARROW"
};
using HCURSOR = const TCursorShape*;

// CM_DROPTEXT's LParam: with Drop false, may Text be dropped at Pt (client coordinates)? With Drop
// true it is dropped there. The window answers Result 1 for yes (or taken).
struct TDropText {
    UnicodeString Text;
    TPoint Pt;
    bool Drop = false;
};

// What CreateParams fills before a native window is made.
struct TCreateParams {
    UnicodeString Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0; // in the parent's client coordinates (screen for top level)
    HWND WndParent = nullptr;
    UnicodeString WinClassName;
};

// Scroll-bar parameters of one bar of a window. Pos always lies in Min .. max(Min, Max - Page + 1).
struct TScrollBarState {
    int Min = 0, Max = 0, Page = 0, Pos = 0, TrackPos = 0;
    bool Visible = false;  // shown (the window style asks for the bar and the range scrolls)
    bool Disabled = false; // shown but inert (SIF_DISABLENOSCROLL with nothing to scroll)
};

// The one caret of the application.
struct TCaretState {
    HWND Owner = nullptr;
    int X = 0, Y = 0, Width = 0, Height = 0;
    int HideLevel = 1; // visible when 0: CreateCaret starts hidden, ShowCaret/HideCaret count
    bool Visible() const { return Owner && HideLevel == 0; }
};

// One native window as the backend shows it. Coordinates are the window's client coordinates unless
// stated otherwise.
class INativeWindow {
public:
    virtual ~INativeWindow() = default;
    // New outer bounds (parent client coordinates, screen for top level) and the client rectangle
    // inside them (window coordinates: border and visible scroll bars excluded).
    virtual void SetGeometry(const TRect& bounds, const TRect& client) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetCaption(const UnicodeString& caption) = 0;
    // Part of the client area needs painting; the backend later calls DispatchPaint (or at once).
    virtual void Invalidate(const TRect& r) = 0;
    // Paint the pending update region now, before returning (UpdateWindow).
    virtual void PaintNow() = 0;
    // A device context over the client area, clipped to clip, for one WM_PAINT; released by EndPaint.
    virtual HDC BeginPaint(const TRect& clip) = 0;
    virtual void EndPaint(HDC dc) = 0;
    // A device context over the client area outside painting; released by ReleaseDC.
    virtual HDC GetDC() = 0;
    virtual void ReleaseDC(HDC dc) = 0;
    // Move the pixels inside area (clipped to clip) by dx, dy; the toolkit invalidates what is exposed.
    virtual void Scroll(int dx, int dy, const TRect& area, const TRect& clip) = 0;
    // Show a scroll bar's new state (bar is SB_HORZ or SB_VERT).
    virtual void ScrollBarChanged(int bar, const TScrollBarState& state) = 0;
    // The caret of this window moved, was shown, hidden or destroyed (state.Owner is null then).
    virtual void CaretChanged(const TCaretState& state) = 0;
    // Input-method composition window position (client coordinates) and font.
    virtual void SetCompositionPosition(const TPoint& pt) = 0;
    virtual void SetCompositionFont(const LOGFONTW& font) = 0;
    // A client point on the screen and back, as the window system places the window right now: a
    // move the toolkit has not been told of yet (the application's own window dragged, the window
    // manager's frame) counts, so popups and input-method windows open at the right place.
    virtual TPoint ClientToScreen(const TPoint& pt) = 0;
    virtual TPoint ScreenToClient(const TPoint& pt) = 0;
};

// The width of one edge of the frame a window style draws around the client area: 2 for a client
// edge, 1 for a plain border, else 0.
inline int FrameEdgeWidth(DWORD style, DWORD exStyle) {
    if (exStyle & WS_EX_CLIENTEDGE) return 2;
    return (style & WS_BORDER) ? 1 : 0;
}

// The backend's window services.
class IWindowHost {
public:
    virtual ~IWindowHost() = default;
    virtual std::unique_ptr<INativeWindow> CreateNativeWindow(HWND window, const TCreateParams& params) = 0;
    // Keyboard focus moved to window (null: no window of ours). The toolkit already sent the focus messages.
    virtual void FocusChanged(HWND window) = 0;
    // Mouse capture moved to window (null: released).
    virtual void CaptureChanged(HWND window) = 0;
    // The shape to show for the pointer from now on (null: none; ShowCursor below 0 hides it too).
    virtual void SetCursor(HCURSOR cursor) = 0;
    // Pointer position in screen coordinates.
    virtual TPoint CursorPos() = 0;
    // Show a popup menu at a screen point; the backend calls the chosen item's Click, now or later.
    virtual void Popup(TPopupMenu* menu, int x, int y) = 0;
    // Metrics: width of a vertical scroll bar (= height of a horizontal one), and of one border edge
    // for a window style.
    virtual int ScrollBarSize() = 0;
    virtual int BorderWidth(DWORD style, DWORD exStyle) = 0;
    // The user's wheel setting: lines per notch (UINT32_MAX for a page).
    virtual UINT WheelScrollLines() = 0;
    // Screen rectangle.
    virtual TRect ScreenRect() = 0;
    // Offers text dragged out of window to other programs; answers whether the system ran the drag
    // (it has ended, dropped or given up, when this returns). A host without one answers false.
    virtual bool StartTextDrag(HWND /*window*/, const UnicodeString& /*text*/) { return false; }
};

// Installs the window host the toolkit uses from now on (the host stays owned by the caller).
void SetWindowHost(IWindowHost* host);
IWindowHost* WindowHost();

// ---- entry points for backends ----

// Sends a message to the window's control now (null or destroyed window: returns 0).
LRESULT DeliverMessage(HWND window, UINT msg, WPARAM w = 0, LPARAM l = 0);
// Sends WM_PAINT when the window has a pending update region. A backend painting because its own
// system exposed part of the window passes that part: it joins the region without a new Invalidate.
void DispatchPaint(HWND window, const TRect* exposed = nullptr);
// The user (or the window system) moved or resized a window: the control takes the new outer bounds.
void UserMovedWindow(HWND window, const TRect& bounds);
// Records the keyboard and mouse-button state that input events carry (GetKeyState reads it).
void SetInputKeyState(int vk, bool down);
void SetInputModifiers(TShiftState shift);
// The user moved keyboard focus to window (toolkit sends WM_KILLFOCUS and WM_SETFOCUS).
void UserFocusChanged(HWND window);
// True while window is a live window of ours.
bool IsWindow(HWND window);
// The control of a window (null after its destruction).
TWinControl* FindControl(HWND window);

} // namespace tk
