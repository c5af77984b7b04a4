// The toolkit's record of one native window (internal to the controls and their backends).
#pragma once

#include "VelaMemo/toolkit/controls/Cursors.h"
#include "VelaMemo/toolkit/controls/WindowHost.h"

namespace tk {

struct TWindow {
    TWinControl* Control = nullptr; // cleared when the control lets the window go
    uint64_t Serial = 0;            // tells a window from a later one at the same address
    std::unique_ptr<INativeWindow> Native;
    TCreateParams Params;
    TRect Bounds;     // outer bounds in the parent's client coordinates (screen for top level)
    TRect Client;     // client rectangle inside the window
    TRect UpdateRect; // pending update region (empty: none)
    bool EraseBackground = false;
    TScrollBarState Bars[2];           // SB_HORZ, SB_VERT
    bool BarShown[2] = {false, false}; // ShowScrollBar forcing
};

void RegisterWindow(TWindow* w);
void UnregisterWindow(TWindow* w);
// Runs the control's window procedure; an exception escaping it goes to the application's handler.
void DispatchToControl(TWinControl* control, TMessage& msg);
// Drops focus, capture, caret, timers and the mouse window that refer to w (before it goes).
void ForgetWindow(TWindow* w);
// The window that received the last mouse move (null when gone).
HWND MouseWindow();
void NoteMouseWindow(HWND wnd);
// Stops every timer of the window.
void KillWindowTimers(TWindow* w);
// The shape of a standard cursor id (crDefault gives the arrow), null for other ids.
HCURSOR StandardCursorShape(TCursor id);

// Recomputes the client rectangle from bounds, style and visible bars; answers whether it changed.
bool UpdateClientRect(TWindow& w);

} // namespace tk
