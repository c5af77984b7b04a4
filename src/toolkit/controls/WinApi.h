// Window services in the classic free-function form, over the toolkit's windows: painting and the
// update region, scrolling and scroll bars, the caret, capture, cursors, focus, messages, timers,
// system parameters and the input-method calls.
#pragma once

#include "VelaMemo/toolkit/controls/WindowHost.h"

namespace tk {

// ---- messages ----
LRESULT SendMessage(HWND wnd, UINT msg, WPARAM w = 0, LPARAM l = 0);
// Queues the message on the application queue; it is dropped if the window is gone by then.
bool PostMessage(HWND wnd, UINT msg, WPARAM w = 0, LPARAM l = 0);

// ---- geometry ----
bool GetClientRect(HWND wnd, TRect* r);
bool GetWindowRect(HWND wnd, TRect* r); // screen coordinates
bool ClientToScreen(HWND wnd, TPoint* pt);
bool ScreenToClient(HWND wnd, TPoint* pt);
bool GetCursorPos(TPoint* pt);

// ---- painting ----
struct PAINTSTRUCT {
    HDC hdc = nullptr;
    bool fErase = false;
    TRect rcPaint{};
};
// The update region is kept as the smallest rectangle covering every invalidated rectangle.
bool InvalidateRect(HWND wnd, const TRect* r, bool erase); // null r: the whole client area
bool ValidateRect(HWND wnd, const TRect* r);               // null r: everything
// Answers whether an update region exists; r receives its bounds (empty when none).
bool GetUpdateRect(HWND wnd, TRect* r, bool erase);
// Starts painting: sends WM_ERASEBKGND when erasing was asked, validates the region and answers a
// device context clipped to it.
HDC BeginPaint(HWND wnd, PAINTSTRUCT* ps);
bool EndPaint(HWND wnd, const PAINTSTRUCT* ps);
// Paints the pending update region at once.
bool UpdateWindow(HWND wnd);
HDC GetDC(HWND wnd);
int ReleaseDC(HWND wnd, HDC dc);
// Moves the client pixels in rect (whole client when null) by dx, dy, clipped to clip, and
// invalidates the part the move uncovered; a pending update region moves along.
bool ScrollWindow(HWND wnd, int dx, int dy, const TRect* rect, const TRect* clip);

// ---- scroll bars ----
struct SCROLLINFO {
    UINT cbSize = sizeof(SCROLLINFO);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};
// Sets the parts named by fMask; the position is kept inside Min .. Max - Page + 1. A bar of a
// window whose style asks for it is shown while its range scrolls (Max - Min + 1 > Page), else
// hidden, or shown disabled under SIF_DISABLENOSCROLL. Answers the new position.
int SetScrollInfo(HWND wnd, int bar, const SCROLLINFO* si, bool redraw);
bool GetScrollInfo(HWND wnd, int bar, SCROLLINFO* si);
int SetScrollPos(HWND wnd, int bar, int pos, bool redraw); // answers the previous position
int GetScrollPos(HWND wnd, int bar);
bool SetScrollRange(HWND wnd, int bar, int minPos, int maxPos, bool redraw);
bool ShowScrollBar(HWND wnd, int bar, bool show);
// The state as the window shows it.
TScrollBarState ScrollBarState(HWND wnd, int bar);

// ---- caret (one per application) ----
bool CreateCaret(HWND wnd, void* bitmap, int width, int height);
bool DestroyCaret();
bool ShowCaret(HWND wnd);
bool HideCaret(HWND wnd);
bool SetCaretPos(int x, int y);
bool GetCaretPos(TPoint* pt);
const TCaretState& CaretState();

// ---- focus and capture ----
HWND SetFocus(HWND wnd); // answers the previous focus window
HWND GetFocus();
HWND SetCapture(HWND wnd);
bool ReleaseCapture();
HWND GetCapture();

// ---- cursors ----
// Standard shapes: LoadCursorW(nullptr, IDC_x) with IDC_x one of the TCursor ids below 0; named
// resource cursors: LoadCursorW(HInstance, name) answers null for an unknown name.
HCURSOR LoadCursorW(void* instance, const char16_t* name);
HCURSOR LoadCursorW(void* instance, intptr_t standardId);
HCURSOR SetCursor(HCURSOR cursor); // answers the previous cursor
HCURSOR GetCursor();
int ShowCursor(bool show); // display counter: the pointer shows while it is 0 or more
inline void* const HInstance = nullptr;

// ---- timers: WM_TIMER with the id arrives on the window every elapse milliseconds ----
uintptr_t SetTimer(HWND wnd, uintptr_t id, UINT elapse, void* timerProc = nullptr);
bool KillTimer(HWND wnd, uintptr_t id);

// ---- system parameters ----
enum : UINT { SPI_GETWHEELSCROLLLINES = 0x0068 };
constexpr UINT WHEEL_PAGESCROLL = 0xFFFFFFFFu;
bool SystemParametersInfoW(UINT action, UINT param, void* pvParam, UINT winIni);

// ---- objects ----
// The logical font of a font object. With out null it answers the size a LOGFONTW needs; otherwise
// it copies the font when size is at least that and answers the size copied (0 for a null font or a
// smaller buffer).
int GetObjectW(const HFONT& font, int size, LOGFONTW* out);

// ---- input method ----
using HIMC = HWND; // the input context of a window is the window itself
enum : DWORD { CFS_DEFAULT = 0x0000, CFS_RECT = 0x0001, CFS_POINT = 0x0002, CFS_FORCE_POSITION = 0x0020 };
struct COMPOSITIONFORM {
    DWORD dwStyle = 0;
    TPoint ptCurrentPos{};
    TRect rcArea{};
};
HIMC ImmGetContext(HWND wnd);
bool ImmReleaseContext(HWND wnd, HIMC imc);
bool ImmSetCompositionWindow(HIMC imc, const COMPOSITIONFORM* form);
bool ImmSetCompositionFontW(HIMC imc, const LOGFONTW* font);

} // namespace tk
