// Posted window messages and window timers, served by the application queue.
#include "VelaMemo/toolkit/controls/WinApi.h"
#include "VelaMemo/toolkit/controls/WindowState.h"

namespace tk {

namespace {

// True while wnd is the same live window as when serial was taken.
bool SameWindow(HWND wnd, uint64_t serial) {
    return IsWindow(wnd) && wnd->Serial == serial;
}

} // namespace

bool PostMessage(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
    if (!IsWindow(wnd)) return false;
    uint64_t serial = wnd->Serial;
    Application().Post([=] {
        if (SameWindow(wnd, serial)) DeliverMessage(wnd, msg, w, l);
    });
    return true;
}

uintptr_t SetTimer(HWND wnd, uintptr_t id, UINT elapse, void*) {
    if (!IsWindow(wnd)) return 0;
    uint64_t serial = wnd->Serial;
    Application().SetTimer(wnd, id, elapse, [=] {
        if (SameWindow(wnd, serial)) DeliverMessage(wnd, WM_TIMER, id, 0);
    });
    return id == 0 ? 1 : id;
}

bool KillTimer(HWND wnd, uintptr_t id) {
    return IsWindow(wnd) && Application().KillTimer(wnd, id);
}

void KillWindowTimers(TWindow* w) {
    Application().KillTimers(w);
}

} // namespace tk
