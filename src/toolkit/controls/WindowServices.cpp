// Window records, messages, painting and the update region, scrolling and scroll bars.
#include "VelaMemo/toolkit/controls/Controls.h"
#include "VelaMemo/toolkit/controls/WindowState.h"

#include <algorithm>
#include <unordered_set>

namespace tk {

namespace {

// Keeps the toolkit's own record of each window and carries out window calls on it, telling the
// record's native window what changed. An HWND is a pointer to such a record, checked against the
// set of live records before it is read. InvalidateRect gathers damage in UpdateRect, the backend
// answers through DispatchPaint, and BeginPaint in the WM_PAINT handler takes the damage over.
// Scroll-bar changes meet in ApplyBarVisibility, which may alter the client area and send WM_SIZE.
// Sending a message can run control code that destroys the window, which is why handles are tested
// again afterwards in several places.
IWindowHost* gHost = nullptr;

// Built on first use, so it is ready however early a window is registered. The set does not own
// the records.
std::unordered_set<TWindow*>& LiveWindows() {
    static std::unordered_set<TWindow*> windows;
    return windows;
}

TRect ClientBounds(const TWindow& w) {
    return TRect(0, 0, w.Client.Width(), w.Client.Height());
}

// Tells whether the style asks for the bar; whether it is shown at the moment is the Visible field
// of its state.
bool StyleHasBar(const TWindow& w, int bar) {
    return (w.Params.Style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
}

// A band-wise subtraction good enough for a rectangle kept as bounds: removes r from u when r spans u
// across one axis and covers one end of the other.
TRect SubtractBand(TRect u, const TRect& r) {
    // Taking 0,0,100,20 from 0,0,100,50 leaves 0,20,100,50. A rectangle in the middle, or one that
    // covers only a corner, leaves u as it is: the bounds may stay too large but never lose an
    // area that still needs paint.
    if (r.Left <= u.Left && r.Right >= u.Right) {
        if (r.Top <= u.Top && r.Bottom > u.Top)
            u.Top = std::min(u.Bottom, r.Bottom);
        else if (r.Bottom >= u.Bottom && r.Top < u.Bottom)
            u.Bottom = std::max(u.Top, r.Top);
    } else if (r.Top <= u.Top && r.Bottom >= u.Bottom) {
        if (r.Left <= u.Left && r.Right > u.Left)
            u.Left = std::min(u.Right, r.Right);
        else if (r.Right >= u.Right && r.Left < u.Right)
            u.Right = std::max(u.Left, r.Left);
    }
    return u.IsEmpty() ? TRect() : u;
}

} // namespace

// A null host is allowed; the functions here then use fallbacks, such as no border and no bar
// width.
void SetWindowHost(IWindowHost* host) {
    gHost = host;
}
IWindowHost* WindowHost() {
    return gHost;
}

bool IsWindow(HWND window) {
    // Only the pointer value is looked up and nothing behind it is read, so the question may be
    // asked about a handle whose record is already deleted.
    return window && LiveWindows().count(window) != 0;
}

TWinControl* FindControl(HWND window) {
    return IsWindow(window) ? window->Control : nullptr;
}

void RegisterWindow(TWindow* w) {
    static uint64_t serial = 0;
    // Numbers count up from 1 and are not reused, so two records that receive the same address one
    // after the other still differ.
    w->Serial = ++serial;
    LiveWindows().insert(w);
}
// Takes the record out of the live set without freeing it; that stays with its owner.
void UnregisterWindow(TWindow* w) {
    LiveWindows().erase(w);
}

bool UpdateClientRect(TWindow& w) {
    // The result is relative to the outer window. For a 200 by 100 window, a border of 1, a bar
    // size of 16 and a visible vertical bar, it is 1,1,183,99.
    TRect c(0, 0, w.Bounds.Width(), w.Bounds.Height());
    if (gHost) {
        int b = gHost->BorderWidth(w.Params.Style, w.Params.ExStyle);
        c = TRect(b, b, c.Right - b, c.Bottom - b);
        int bar = gHost->ScrollBarSize();
        if (w.Bars[SB_VERT].Visible) c.Right -= bar;
        if (w.Bars[SB_HORZ].Visible) c.Bottom -= bar;
    }
    // A window smaller than its frame and bars gets an empty client area instead of a negative
    // one: at width 10 with the same border and bar, Right would be -7 and becomes 1.
    c.Right = std::max(c.Left, c.Right);
    c.Bottom = std::max(c.Top, c.Bottom);
    // Callers use the answer to decide whether the control must hear of a new client size, so an
    // unchanged rectangle must answer false.
    if (c == w.Client) return false;
    w.Client = c;
    return true;
}

// ---- messages ----

LRESULT DeliverMessage(HWND window, UINT msg, WPARAM w, LPARAM l) {
    TWinControl* control = FindControl(window);
    if (!control) return 0;
    TMessage m{msg, w, l, 0};
    // The window is not touched after this call and the result is read from the local message, so
    // the handler may destroy the window.
    DispatchToControl(control, m);
    return m.Result;
}

// Goes through the control's SetBounds, so a move by the user triggers the same messages and
// realignment as one made in code.
void UserMovedWindow(HWND window, const TRect& bounds) {
    if (TWinControl* c = FindControl(window))
        c->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
}

LRESULT SendMessage(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
    return DeliverMessage(wnd, msg, w, l);
}

// ---- geometry ----

bool GetClientRect(HWND wnd, TRect* r) {
    if (!IsWindow(wnd) || !r) return false;
    *r = ClientBounds(*wnd);
    return true;
}

// Where the toolkit put the client origin, from the bounds it keeps (for a window without a
// native side).
static TPoint KeptClientOrigin(const TWindow& w) {
    // Adds up the offsets outward: a window at 10,20 with a border of 1, in a parent whose client
    // origin is at 100,100, has its own client origin at 111,121.
    TPoint p(w.Bounds.Left + w.Client.Left, w.Bounds.Top + w.Client.Top);
    if (IsWindow(w.Params.WndParent)) {
        TPoint q;
        ClientToScreen(w.Params.WndParent, &q);
        p.x += q.x;
        p.y += q.y;
    }
    return p;
}

// The screen position of the client origin; the native window knows it best.
static TPoint ClientScreenOrigin(const TWindow& w) {
    return w.Native ? w.Native->ClientToScreen(TPoint(0, 0)) : KeptClientOrigin(w);
}

bool GetWindowRect(HWND wnd, TRect* r) {
    if (!IsWindow(wnd) || !r) return false;
    // Steps back from the client origin by the client offset to reach the outer corner; the size
    // comes from the kept bounds.
    TPoint o = ClientScreenOrigin(*wnd);
    *r = TRect(o.x - wnd->Client.Left, o.y - wnd->Client.Top, o.x - wnd->Client.Left + wnd->Bounds.Width(),
               o.y - wnd->Client.Top + wnd->Bounds.Height());
    return true;
}

bool ClientToScreen(HWND wnd, TPoint* pt) {
    if (!IsWindow(wnd) || !pt) return false;
    // The native window answers if there is one, as it may know of a move that Bounds does not
    // show yet.
    if (wnd->Native) {
        *pt = wnd->Native->ClientToScreen(*pt);
        return true;
    }
    TPoint o = KeptClientOrigin(*wnd);
    pt->x += o.x;
    pt->y += o.y;
    return true;
}

bool ScreenToClient(HWND wnd, TPoint* pt) {
    if (!IsWindow(wnd) || !pt) return false;
    if (wnd->Native) {
        *pt = wnd->Native->ScreenToClient(*pt);
        return true;
    }
    TPoint o = KeptClientOrigin(*wnd);
    pt->x -= o.x;
    pt->y -= o.y;
    return true;
}

bool GetCursorPos(TPoint* pt) {
    if (!pt) return false;
    *pt = gHost ? gHost->CursorPos() : TPoint();
    return true;
}

// ---- painting ----

bool InvalidateRect(HWND wnd, const TRect* r, bool erase) {
    if (!IsWindow(wnd)) return false;
    // Damage is limited to the client area. If nothing remains, the call still succeeds but no
    // paint is requested.
    TRect area = r ? IntersectRect(*r, ClientBounds(*wnd)) : ClientBounds(*wnd);
    if (area.IsEmpty()) return true;
    // The region is one bounding rectangle, so small damage in two opposite corners marks
    // everything between them too.
    wnd->UpdateRect = UnionRect(wnd->UpdateRect, area);
    // One request to erase is enough; later calls without it do not cancel it before the next
    // paint.
    wnd->EraseBackground = wnd->EraseBackground || erase;
    if (wnd->Native) wnd->Native->Invalidate(area);
    return true;
}

bool ValidateRect(HWND wnd, const TRect* r) {
    if (!IsWindow(wnd)) return false;
    // A null rectangle, or one that covers the pending region, clears it completely; a partial one
    // only trims it where SubtractBand can.
    if (!r || IntersectRect(*r, wnd->UpdateRect) == wnd->UpdateRect)
        wnd->UpdateRect = TRect();
    else
        wnd->UpdateRect = SubtractBand(wnd->UpdateRect, *r);
    // With nothing left to paint, an old erase request must not carry over to later damage.
    if (wnd->UpdateRect.IsEmpty()) wnd->EraseBackground = false;
    return true;
}

bool GetUpdateRect(HWND wnd, TRect* r, bool) {
    if (!IsWindow(wnd)) return false;
    if (r) *r = wnd->UpdateRect;
    return !wnd->UpdateRect.IsEmpty();
}

HDC BeginPaint(HWND wnd, PAINTSTRUCT* ps) {
    if (!IsWindow(wnd) || !ps || !wnd->Native) return nullptr;
    // Copied out before it is cleared: rcPaint and the clip of the device context both come from
    // this value.
    ps->rcPaint = wnd->UpdateRect;
    bool erase = wnd->EraseBackground;
    wnd->UpdateRect = TRect();
    wnd->EraseBackground = false;
    ps->hdc = wnd->Native->BeginPaint(ps->rcPaint);
    // Ends up true only when an erase was due and WM_ERASEBKGND answered 0, which leaves the
    // background to the painting code.
    ps->fErase = false;
    if (erase && !ps->rcPaint.IsEmpty())
        ps->fErase = SendMessage(wnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc)) == 0;
    return ps->hdc;
}

bool EndPaint(HWND wnd, const PAINTSTRUCT* ps) {
    if (!IsWindow(wnd) || !ps || !wnd->Native) return false;
    wnd->Native->EndPaint(ps->hdc);
    return true;
}

void DispatchPaint(HWND window, const TRect* exposed) {
    if (!IsWindow(window)) return;
    if (exposed)
        window->UpdateRect = UnionRect(window->UpdateRect, IntersectRect(*exposed, ClientBounds(*window)));
    // With nothing pending no WM_PAINT is sent, so a backend may call this more often than needed.
    if (window->UpdateRect.IsEmpty()) return;
    SendMessage(window, WM_PAINT);
    // A handler that never began painting leaves the region: drop it rather than ask again forever.
    if (IsWindow(window)) ValidateRect(window, nullptr);
}

bool UpdateWindow(HWND wnd) {
    if (!IsWindow(wnd)) return false;
    // Does nothing when no damage is pending, so repeated calls cost no extra painting.
    if (!wnd->UpdateRect.IsEmpty() && wnd->Native) wnd->Native->PaintNow();
    return true;
}

HDC GetDC(HWND wnd) {
    return IsWindow(wnd) && wnd->Native ? wnd->Native->GetDC() : nullptr;
}

int ReleaseDC(HWND wnd, HDC dc) {
    if (!IsWindow(wnd) || !wnd->Native || !dc) return 0;
    wnd->Native->ReleaseDC(dc);
    return 1;
}

bool ScrollWindow(HWND wnd, int dx, int dy, const TRect* rect, const TRect* clip) {
    if (!IsWindow(wnd)) return false;
    TRect client = ClientBounds(*wnd);
    TRect area = rect ? IntersectRect(*rect, client) : client;
    TRect clipR = clip ? IntersectRect(*clip, client) : client;
    // Pixels outside this overlap are not affected; an empty overlap or a zero distance counts as
    // success.
    TRect affected = IntersectRect(area, clipR);
    if (affected.IsEmpty() || (dx == 0 && dy == 0)) return true;
    if (wnd->Native) wnd->Native->Scroll(dx, dy, area, clipR);
    // A pending update region moves with the pixels it covers.
    TRect moved = IntersectRect(wnd->UpdateRect, area);
    // The old place stays in the region as well. With 0,40,100,50 pending and dy -10, the moved
    // part is 0,30,100,40 and the region becomes 0,30,100,50.
    if (!moved.IsEmpty()) {
        moved.Offset(dx, dy);
        wnd->UpdateRect = UnionRect(wnd->UpdateRect, IntersectRect(moved, clipR));
    }
    // What the move uncovered: a band per axis (everything when the move exceeds the area).
    if (std::abs(dx) >= area.Width() || std::abs(dy) >= area.Height()) {
        InvalidateRect(wnd, &affected, true);
        return true;
    }
    // Content moving down uncovers a band at the top, content moving up one at the bottom. For an
    // area 80 high and dy -16 the band runs from 64 to 80.
    if (dy != 0) {
        TRect band = dy > 0 ? TRect(area.Left, area.Top, area.Right, area.Top + dy)
                            : TRect(area.Left, area.Bottom + dy, area.Right, area.Bottom);
        band = IntersectRect(band, clipR);
        InvalidateRect(wnd, &band, true);
    }
    if (dx != 0) {
        TRect band = dx > 0 ? TRect(area.Left, area.Top, area.Left + dx, area.Bottom)
                            : TRect(area.Right + dx, area.Top, area.Right, area.Bottom);
        band = IntersectRect(band, clipR);
        InvalidateRect(wnd, &band, true);
    }
    return true;
}

// ---- scroll bars ----

// Shows or hides the bar as its range asks; a change of the client area reaches the control as WM_SIZE.
static void ApplyBarVisibility(HWND wnd, int bar, bool disableNoScroll) {
    TScrollBarState& s = wnd->Bars[bar];
    // With Min 0 and Max 99 there are 100 positions: a page of 100 shows them all and does not
    // scroll, a page of 99 does. The 64-bit difference cannot overflow for extreme ranges.
    bool scrolls = s.Page == 0 ? s.Max > s.Min : static_cast<int64_t>(s.Page) <= int64_t(s.Max) - s.Min;
    bool styled = StyleHasBar(*wnd, bar);
    // A bar already shown disabled stays visible on later calls that do not repeat the flag, so it
    // does not vanish when only the position is set.
    bool visible = styled && (scrolls || disableNoScroll || (s.Visible && s.Disabled));
    s.Disabled = visible && !scrolls;
    if (visible == s.Visible) return;
    // Stored before WM_SIZE goes out. A handler that sets the scroll range again and reaches the
    // same answer returns at the test above, which ends the recursion.
    s.Visible = visible;
    if (UpdateClientRect(*wnd)) {
        if (wnd->Native) wnd->Native->SetGeometry(wnd->Bounds, wnd->Client);
        SendMessage(wnd, WM_SIZE, 0, MAKELPARAM(wnd->Client.Width(), wnd->Client.Height()));
    }
}

int SetScrollInfo(HWND wnd, int bar, const SCROLLINFO* si, bool) {
    if (!IsWindow(wnd) || !si || (bar != SB_HORZ && bar != SB_VERT)) return 0;
    TScrollBarState& s = wnd->Bars[bar];
    if (si->fMask & SIF_RANGE) {
        s.Min = si->nMin;
        // Max is never below Min, which the clamp of the position further down relies on.
        s.Max = std::max(si->nMin, si->nMax);
    }
    if (si->fMask & SIF_PAGE) s.Page = static_cast<int>(std::min<int64_t>(si->nPage, 0x7FFFFFFF));
    // Counts both ends and is 64 bits wide because the full int range does not fit in an int. The
    // page is then cut to this count.
    int64_t range = int64_t(s.Max) - s.Min + 1;
    if (s.Page > range) s.Page = static_cast<int>(range);
    if (si->fMask & SIF_POS) s.Pos = si->nPos;
    // With a range of 0 to 99 and a page of 10 the last position is 90, so a request for 95 gives
    // 90; with no page it is 99. The old position is clamped as well when only the range or page
    // changes.
    int64_t maxPos = std::max<int64_t>(s.Min, int64_t(s.Max) - std::max(s.Page - 1, 0));
    s.Pos = static_cast<int>(std::clamp<int64_t>(s.Pos, s.Min, maxPos));
    s.TrackPos = s.Pos;
    ApplyBarVisibility(wnd, bar, (si->fMask & SIF_DISABLENOSCROLL) != 0);
    // ApplyBarVisibility may have sent WM_SIZE, and its handler may have changed the bar or
    // destroyed the window, so both are looked up afresh.
    if (IsWindow(wnd) && wnd->Native) wnd->Native->ScrollBarChanged(bar, wnd->Bars[bar]);
    return IsWindow(wnd) ? wnd->Bars[bar].Pos : 0;
}

bool GetScrollInfo(HWND wnd, int bar, SCROLLINFO* si) {
    if (!IsWindow(wnd) || !si || (bar != SB_HORZ && bar != SB_VERT)) return false;
    const TScrollBarState& s = wnd->Bars[bar];
    if (si->fMask & SIF_RANGE) {
        si->nMin = s.Min;
        si->nMax = s.Max;
    }
    if (si->fMask & SIF_PAGE) si->nPage = static_cast<UINT>(s.Page);
    if (si->fMask & SIF_POS) si->nPos = s.Pos;
    if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s.TrackPos;
    return true;
}

int SetScrollPos(HWND wnd, int bar, int pos, bool redraw) {
    if (!IsWindow(wnd) || (bar != SB_HORZ && bar != SB_VERT)) return 0;
    // Read before the change, because SetScrollInfo returns the new, clamped position while this
    // function answers the previous one.
    int old = wnd->Bars[bar].Pos;
    SCROLLINFO si;
    si.fMask = SIF_POS;
    si.nPos = pos;
    SetScrollInfo(wnd, bar, &si, redraw);
    return old;
}

int GetScrollPos(HWND wnd, int bar) {
    if (!IsWindow(wnd) || (bar != SB_HORZ && bar != SB_VERT)) return 0;
    return wnd->Bars[bar].Pos;
}

bool SetScrollRange(HWND wnd, int bar, int minPos, int maxPos, bool redraw) {
    SCROLLINFO si;
    // The page and position are not passed, yet SetScrollInfo may still reduce them to fit the new
    // range.
    si.fMask = SIF_RANGE;
    si.nMin = minPos;
    si.nMax = maxPos;
    return IsWindow(wnd) && (SetScrollInfo(wnd, bar, &si, redraw), true);
}

bool ShowScrollBar(HWND wnd, int bar, bool show) {
    if (!IsWindow(wnd)) return false;
    for (int b : {SB_HORZ, SB_VERT}) {
        if (bar != b && bar != SB_BOTH) continue;
        DWORD flag = b == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
        // Changes the style itself, so later range changes respect the choice: a bar hidden here
        // does not return by itself when the range grows.
        wnd->Params.Style = show ? (wnd->Params.Style | flag) : (wnd->Params.Style & ~flag);
        // Passing show as the flag makes a bar with nothing to scroll appear disabled instead of
        // staying hidden.
        ApplyBarVisibility(wnd, b, show);
        if (IsWindow(wnd) && wnd->Native) wnd->Native->ScrollBarChanged(b, wnd->Bars[b]);
    }
    return true;
}

TScrollBarState ScrollBarState(HWND wnd, int bar) {
    // The result is a copy; for a dead window or an unknown bar it is the default state with
    // nothing visible.
    if (!IsWindow(wnd) || (bar != SB_HORZ && bar != SB_VERT)) return {};
    return wnd->Bars[bar];
}

// ---- system parameters and input method ----

bool SystemParametersInfoW(UINT action, UINT, void* pvParam, UINT) {
    // The wheel setting is the only action supported, and without a host it is 3 lines per notch.
    if (action != SPI_GETWHEELSCROLLLINES || !pvParam) return false;
    *static_cast<UINT*>(pvParam) = gHost ? gHost->WheelScrollLines() : 3;
    return true;
}

int GetObjectW(const HFONT& font, int size, LOGFONTW* out) {
    constexpr int kSize = static_cast<int>(sizeof(LOGFONTW));
    if (!font) return 0;
    // A null buffer asks for the size needed; a buffer that is too small gets nothing and the
    // answer 0.
    if (!out) return kSize;
    if (size < kSize) return 0;
    *out = font->LogFont;
    return kSize;
}

// The window handle doubles as the input context, so nothing is allocated and ImmReleaseContext
// only checks that the two belong together.
HIMC ImmGetContext(HWND wnd) {
    return IsWindow(wnd) ? wnd : nullptr;
}
bool ImmReleaseContext(HWND wnd, HIMC imc) {
    return IsWindow(wnd) && imc == wnd;
}

bool ImmSetCompositionWindow(HIMC imc, const COMPOSITIONFORM* form) {
    // The context is tested like any window handle, so one kept past the window's destruction is
    // refused.
    if (!IsWindow(imc) || !form || !imc->Native) return false;
    imc->Native->SetCompositionPosition(form->ptCurrentPos);
    return true;
}

bool ImmSetCompositionFontW(HIMC imc, const LOGFONTW* font) {
    if (!IsWindow(imc) || !font || !imc->Native) return false;
    imc->Native->SetCompositionFont(*font);
    return true;
}

} // namespace tk
