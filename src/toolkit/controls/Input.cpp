// Keyboard state, focus, mouse capture, the caret and cursors.
#include "VelaMemo/toolkit/controls/Controls.h"
#include "VelaMemo/toolkit/controls/WindowState.h"
#include "VelaMemo/toolkit/graphics/GraphicsBackend.h"

#include <array>
#include <map>

namespace tk {

namespace {

// Indexed by virtual-key code. Mouse buttons and the separate left and right modifier keys have
// entries of their own.
std::array<bool, 256> gKeyDown{};
HWND gFocus = nullptr;
HWND gCapture = nullptr;
HWND gMouseWindow = nullptr;
TCaretState gCaret;
HCURSOR gCursor = nullptr;
int gCursorCounter = 0;

// Sends the whole caret state, so callers change gCaret first. Nothing is sent when the owner is
// no longer a window or has no Native.
void NotifyCaret() {
    if (IsWindow(gCaret.Owner) && gCaret.Owner->Native) gCaret.Owner->Native->CaretChanged(gCaret);
}

// The counter starts at 0, which counts as visible. One ShowCursor(false) takes it to -1, and the
// host then gets a null cursor while gCursor keeps the chosen one.
void ShowCurrentCursor() {
    if (IWindowHost* host = WindowHost()) host->SetCursor(gCursorCounter >= 0 ? gCursor : nullptr);
}

} // namespace

// ---- key state ----

void SetInputKeyState(int vk, bool down) {
    if (vk >= 0 && vk < 256) gKeyDown[static_cast<size_t>(vk)] = down;
}

// Each flag is written both ways, so a modifier or button missing from the set is recorded as
// released.
void SetInputModifiers(TShiftState shift) {
    SetInputKeyState(VK_SHIFT, shift.Contains(ssShift));
    SetInputKeyState(VK_CONTROL, shift.Contains(ssCtrl));
    SetInputKeyState(VK_MENU, shift.Contains(ssAlt));
    SetInputKeyState(VK_LBUTTON, shift.Contains(ssLeft));
    SetInputKeyState(VK_RBUTTON, shift.Contains(ssRight));
    SetInputKeyState(VK_MBUTTON, shift.Contains(ssMiddle));
}

int16_t GetKeyState(int vk) {
    if (vk < 0 || vk >= 256) return 0;
    bool down = gKeyDown[static_cast<size_t>(vk)];
    // The generic code counts as down when either side key is down, whichever of the three entries
    // the input was recorded under.
    if (vk == VK_SHIFT) down = down || gKeyDown[VK_LSHIFT] || gKeyDown[VK_RSHIFT];
    if (vk == VK_CONTROL) down = down || gKeyDown[VK_LCONTROL] || gKeyDown[VK_RCONTROL];
    if (vk == VK_MENU) down = down || gKeyDown[VK_LMENU] || gKeyDown[VK_RMENU];
    // 0x8000 as a signed 16-bit value is -32768, which is why callers test for a result below
    // zero.
    return down ? static_cast<int16_t>(0x8000) : 0;
}

TShiftState GetShiftState() {
    TShiftState s;
    if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
    if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
    return s;
}

TShiftState KeyDataToShiftState(LPARAM keyData) {
    TShiftState s = GetShiftState();
    // Alt comes from the message itself, not from the current key table, so the table's answer is
    // dropped before bit 29 is read.
    s.Exclude(ssAlt);
    if (keyData & KF_ALTDOWN_LPARAM) s.Include(ssAlt);
    return s;
}

TShiftState KeysToShiftState(WPARAM keys) {
    TShiftState s;
    if (keys & MK_SHIFT) s.Include(ssShift);
    if (keys & MK_CONTROL) s.Include(ssCtrl);
    if (keys & MK_LBUTTON) s.Include(ssLeft);
    if (keys & MK_RBUTTON) s.Include(ssRight);
    if (keys & MK_MBUTTON) s.Include(ssMiddle);
    // The MK_ flags have no bit for Alt, so the key table supplies it.
    if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
    return s;
}

// ---- focus and capture ----

HWND SetFocus(HWND wnd) {
    if (wnd && !IsWindow(wnd)) return nullptr;
    HWND old = gFocus;
    if (wnd == old) return old;
    // Stored before any message goes out, so that handlers calling GetFocus see the new window and
    // a nested SetFocus can be noticed below. If A loses the focus to B and A's handler picks C,
    // gFocus is C when control returns here, and B gets no WM_SETFOCUS from this call.
    gFocus = wnd;
    if (IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(wnd));
    // The old window's handler may have moved the focus elsewhere: only the latest request counts.
    if (gFocus == wnd && IsWindow(wnd)) SendMessage(wnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old));
    // The WM_SETFOCUS handler can move the focus too, so the check is repeated before the host is
    // told. A null wnd also gets here and reports that nothing has the focus.
    if (gFocus == wnd)
        if (IWindowHost* host = WindowHost()) host->FocusChanged(wnd);
    return old;
}

HWND GetFocus() {
    return IsWindow(gFocus) ? gFocus : nullptr;
}

void UserFocusChanged(HWND window) {
    // A window that is no longer valid clears the focus; passed on unchanged, SetFocus would
    // refuse it and keep the old one.
    SetFocus(IsWindow(window) ? window : nullptr);
}

HWND SetCapture(HWND wnd) {
    HWND old = GetCapture();
    // A null or dead window leaves the present capture alone; giving it up takes ReleaseCapture.
    if (!IsWindow(wnd) || wnd == old) return old;
    gCapture = wnd;
    if (old) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(wnd));
    if (IWindowHost* host = WindowHost()) host->CaptureChanged(wnd);
    return old;
}

bool ReleaseCapture() {
    HWND old = GetCapture();
    // Cleared before the message, so the old window's handler already sees no capture. This also
    // drops a pointer to a window that is gone, for which no message is sent.
    gCapture = nullptr;
    if (!old) return true;
    SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    if (IWindowHost* host = WindowHost()) host->CaptureChanged(nullptr);
    return true;
}

HWND GetCapture() {
    return IsWindow(gCapture) ? gCapture : nullptr;
}

HWND MouseWindow() {
    return IsWindow(gMouseWindow) ? gMouseWindow : nullptr;
}
void NoteMouseWindow(HWND wnd) {
    gMouseWindow = wnd;
}

// Drops the stored pointers to w so that none is left dangling. It compares plain pointers and
// sends w no focus or capture messages; only the host hears of those two changes.
void ForgetWindow(TWindow* w) {
    if (gFocus == w) {
        gFocus = nullptr;
        if (IWindowHost* host = WindowHost()) host->FocusChanged(nullptr);
    }
    if (gCapture == w) {
        gCapture = nullptr;
        if (IWindowHost* host = WindowHost()) host->CaptureChanged(nullptr);
    }
    if (gMouseWindow == w) gMouseWindow = nullptr;
    if (gCaret.Owner == w) gCaret = TCaretState();
    KillWindowTimers(w);
}

// ---- caret ----

bool CreateCaret(HWND wnd, void*, int width, int height) {
    if (!IsWindow(wnd)) return false;
    // DestroyCaret tells the previous owner and keeps X and Y, so the position carries over to the
    // new caret.
    if (gCaret.Owner && gCaret.Owner != wnd) DestroyCaret();
    gCaret.Owner = wnd;
    gCaret.Width = width;
    gCaret.Height = height;
    // A new caret starts hidden and needs one ShowCaret to reach level 0. Calling this again for
    // the same owner also returns the level to 1.
    gCaret.HideLevel = 1;
    NotifyCaret();
    return true;
}

bool DestroyCaret() {
    if (!gCaret.Owner) return false;
    HWND owner = gCaret.Owner;
    TCaretState old = gCaret;
    gCaret = TCaretState();
    gCaret.X = old.X;
    gCaret.Y = old.Y;
    // The reset above cleared gCaret.Owner, so NotifyCaret would find nobody to tell; the saved
    // owner is used instead.
    if (IsWindow(owner) && owner->Native) owner->Native->CaretChanged(gCaret);
    return true;
}

bool ShowCaret(HWND wnd) {
    // A null wnd stands for whichever window owns the caret.
    if (!gCaret.Owner || (wnd && wnd != gCaret.Owner)) return false;
    // The level stops at 0, so extra calls are not saved up, while two HideCaret calls need two
    // ShowCaret calls to undo.
    if (gCaret.HideLevel > 0) --gCaret.HideLevel;
    NotifyCaret();
    return true;
}

bool HideCaret(HWND wnd) {
    if (!gCaret.Owner || (wnd && wnd != gCaret.Owner)) return false;
    ++gCaret.HideLevel;
    NotifyCaret();
    return true;
}

bool SetCaretPos(int x, int y) {
    // The position is stored even without an owner; the result only tells whether a caret exists.
    gCaret.X = x;
    gCaret.Y = y;
    NotifyCaret();
    return gCaret.Owner != nullptr;
}

bool GetCaretPos(TPoint* pt) {
    if (!pt) return false;
    *pt = TPoint(gCaret.X, gCaret.Y);
    return true;
}

const TCaretState& CaretState() {
    return gCaret;
}

// ---- cursors ----

static HCURSOR StandardCursor(TCursor id) {
    // Static storage keeps the addresses fixed, so the same id gives the same pointer each time
    // and SetCursor can compare cursors by address.
    static std::array<TCursorShape, 23> shapes = [] {
        std::array<TCursorShape, 23> a{};
        for (size_t i = 0; i < a.size(); ++i) a[i].StandardId = static_cast<int16_t>(-static_cast<int>(i));
        a[0].StandardId = crArrow; // the default shape is the arrow
        return a;
    }();
    // Standard ids run from 0 downwards and are negated to index the table: -3 selects shapes[3].
    // With 23 entries, crLowestStandard must not go below -22.
    if (id > 0 || id < crLowestStandard) return nullptr;
    return &shapes[static_cast<size_t>(-id)];
}

HCURSOR StandardCursorShape(TCursor id) {
    return StandardCursor(id);
}

HCURSOR LoadCursorW(void*, intptr_t standardId) {
    switch (standardId) {
    case IDC_ARROW:
        return StandardCursor(crArrow);
    case IDC_IBEAM:
        return StandardCursor(crIBeam);
    case IDC_WAIT:
        return StandardCursor(crHourGlass);
    case IDC_CROSS:
        return StandardCursor(crCross);
    case IDC_UPARROW:
        return StandardCursor(crUpArrow);
    case IDC_SIZENWSE:
        return StandardCursor(crSizeNWSE);
    case IDC_SIZENESW:
        return StandardCursor(crSizeNESW);
    case IDC_SIZEWE:
        return StandardCursor(crSizeWE);
    case IDC_SIZENS:
        return StandardCursor(crSizeNS);
    case IDC_SIZEALL:
        return StandardCursor(crSizeAll);
    case IDC_NO:
        return StandardCursor(crNo);
    case IDC_HAND:
        return StandardCursor(crHandPoint);
    case IDC_APPSTARTING:
        return StandardCursor(crAppStart);
    case IDC_HELP:
        return StandardCursor(crHelp);
    default:
        return nullptr;
    }
}

HCURSOR LoadCursorW(void*, const char16_t* name) {
    if (!name || !*name) return nullptr;
    // Upper case makes the name's case irrelevant to both the cache and the resource lookup.
    UnicodeString key = UpperCase(UnicodeString(name));
    // The map owns the shapes. Each sits in its own allocation, so pointers already handed out
    // survive later insertions.
    static std::map<UnicodeString, std::unique_ptr<TCursorShape>> loaded;
    auto it = loaded.find(key);
    if (it != loaded.end()) return it->second.get();
    TResourceImage image;
    // Failures are not cached, so an unknown name is looked up again on the next call.
    if (!GraphicsBackend().FindResourceImage(key, image) || !image.IsCursor) return nullptr;
    auto shape = std::make_unique<TCursorShape>();
    shape->ResourceName = key;
    return (loaded[key] = std::move(shape)).get();
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = gCursor;
    gCursor = cursor;
    // Setting the same cursor again does not reach the host.
    if (old != cursor) ShowCurrentCursor();
    return old;
}

HCURSOR GetCursor() {
    return gCursor;
}

int ShowCursor(bool show) {
    gCursorCounter += show ? 1 : -1;
    ShowCurrentCursor();
    return gCursorCounter;
}

} // namespace tk
