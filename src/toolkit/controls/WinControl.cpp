// TWinControl: the native window's life, children and alignment, keyboard, focus and painting.
#include "VelaMemo/toolkit/controls/Controls.h"
#include "VelaMemo/toolkit/controls/WindowState.h"

namespace tk {

// Gives a control a native window and runs it: creation and destruction, child list, alignment,
// focus, mouse and key routing, and painting. Creation starts in HandleNeeded and passes through
// CreateHandle, CreateWnd and CreateParams to CreateWindowHandle, which sets fHandle; until then
// the geometry and paint methods fall back to TControl or do nothing. Incoming messages arrive at
// WndProc, which hands them to the methods here, to DefaultHandler or to TControl. The order of
// fControls matters throughout: children are painted and aligned from first to last and hit-tested
// from last to first, so a later child lies on top.
TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
    // Derived parts are gone here: a control that overrides DestroyWindowHandle destroys its handle in
    // its own destructor.
    DestroyHandle();
    // Children are detached, not deleted. A child that outlives this control would otherwise keep
    // an fParent pointing at freed memory.
    for (TControl* c : fControls) c->fParent = nullptr;
    fControls.clear();
}

// ---- handle life ----

HWND TWinControl::Handle() {
    // Reading the handle can create it, along with the windows of the whole parent chain, so code
    // that only wants to look tests fHandle instead.
    HandleNeeded();
    return fHandle;
}

void TWinControl::HandleNeeded() {
    if (fHandle) return;
    if (fParent) fParent->HandleNeeded();
    // Tested a second time because the parent's CreateHandle also creates the windows of its
    // windowed children, this control among them. Without the test a second window would be made.
    if (!fHandle) CreateHandle();
}

void TWinControl::CreateParams(TCreateParams& params) {
    // Everything is reset first, so values put into params before this call are lost; adjustments
    // belong after it.
    params = TCreateParams();
    params.Caption = GetText();
    params.Style = fParent ? (WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN) : (WS_POPUP | WS_CLIPCHILDREN);
    // This bit decides whether CreateWindowHandle shows the native window at the end of creation.
    if (fVisible) params.Style |= WS_VISIBLE;
    if (!fEnabled) params.Style |= WS_DISABLED;
    if (fTabStop) params.Style |= WS_TABSTOP;
    params.X = fLeft;
    params.Y = fTop;
    params.Width = fWidth;
    params.Height = fHeight;
    // Handle() creates the parent's window if it is not there yet, so a child's parameters name a
    // real parent window.
    params.WndParent = fParent ? fParent->Handle() : nullptr;
    params.WinClassName = ClassName();
}

void TWinControl::CreateWnd() {
    TCreateParams params;
    CreateParams(params);
    // The flag covers only the creation call itself and is cleared on the failure path too, so a
    // failed attempt leaves no control marked as being created.
    fControlState |= csCreating;
    try {
        CreateWindowHandle(params);
    } catch (...) {
        fControlState &= ~csCreating;
        throw;
    }
    fControlState &= ~csCreating;
}

void TWinControl::CreateWindowHandle(const TCreateParams& params) {
    // Checked before anything is allocated or registered, so a missing backend leaves the control
    // unchanged.
    IWindowHost* host = WindowHost();
    if (!host) throw EInvalidOperation(std::string_view("No window backend installed"));
    auto w = std::make_unique<TWindow>();
    w->Control = this;
    w->Params = params;
    w->Bounds = Bounds(params.X, params.Y, params.Width, params.Height);
    // A bar the style asks for starts with the range 0..100, so it shows until the control sets it.
    for (int bar : {SB_HORZ, SB_VERT})
        if (params.Style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) {
            w->Bars[bar].Max = 100;
            w->Bars[bar].Visible = true;
        }
    // The bars were marked visible above because UpdateClientRect subtracts the visible ones from
    // the client area.
    UpdateClientRect(*w);
    TWindow* raw = w.get();
    // Registered before the host is called, so IsWindow already accepts the handle if the backend
    // uses it while creating. When creation throws, the record is unregistered again, unique_ptr
    // frees it and fHandle stays null.
    RegisterWindow(raw);
    try {
        raw->Native = host->CreateNativeWindow(raw, params);
    } catch (...) {
        UnregisterWindow(raw);
        throw;
    }
    // Ownership moves from the unique_ptr to fHandle here; DestroyWindowHandle deletes the record.
    fHandle = w.release();
    // The native side learns its geometry, bars and caption before it is shown, so it does not
    // appear in a half-set state.
    fHandle->Native->SetGeometry(fHandle->Bounds, fHandle->Client);
    for (int bar : {SB_HORZ, SB_VERT})
        if (fHandle->Bars[bar].Visible) fHandle->Native->ScrollBarChanged(bar, fHandle->Bars[bar]);
    if (!params.Caption.empty()) fHandle->Native->SetCaption(params.Caption);
    if (params.Style & WS_VISIBLE) fHandle->Native->SetVisible(true);
    InvalidateRect(fHandle, nullptr, true);
}

void TWinControl::CreateHandle() {
    if (!fHandle) CreateWnd();
    // Runs after this control's own window exists, because each child's CreateParams asks for the
    // parent's handle. Children that already have a window are skipped.
    for (TControl* c : fControls)
        if (auto* w = dynamic_cast<TWinControl*>(c); w && !w->fHandle) w->CreateHandle();
    // With a window, ClientRect excludes border and scroll bars, so the room for aligned children
    // may differ from what it was without one.
    Realign();
}

void TWinControl::DestroyHandle() {
    // Windows of children go before this one, the reverse of the order in CreateHandle, so no
    // child window outlives the window it lies in.
    for (TControl* c : fControls)
        if (auto* w = dynamic_cast<TWinControl*>(c); w && w->fHandle) w->DestroyHandle();
    if (fHandle) DestroyWnd();
}

void TWinControl::DestroyWnd() {
    DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle() {
    TWindow* w = fHandle;
    if (!w) return;
    // ForgetWindow runs while the record is still registered and intact. After UnregisterWindow,
    // IsWindow answers false for this handle, so copies of it held elsewhere are refused by calls
    // that test it.
    ForgetWindow(w);
    UnregisterWindow(w);
    w->Control = nullptr;
    fHandle = nullptr;
    // A mouse press begun in the old window is not continued in a new one.
    fMouseControl = nullptr;
    delete w;
}

// Destroys and rebuilds the window so that changed creation parameters take effect; without a
// window there is nothing to do, as the next creation reads the current fields anyway. Windows of
// children are destroyed and made again with it.
void TWinControl::RecreateWnd() {
    if (!fHandle) return;
    // Read before destruction, since Focused compares against the handle that is about to go. Only
    // focus held by this control itself is put back.
    bool focused = Focused();
    fControlState |= csRecreating;
    try {
        DestroyHandle();
        HandleNeeded();
    } catch (...) {
        fControlState &= ~csRecreating;
        throw;
    }
    fControlState &= ~csRecreating;
    if (focused) tk::SetFocus(fHandle);
}

// ---- children ----

void TWinControl::InsertControl(TControl* control) {
    // Set before the notifications below, so that they see the new parent.
    control->fParent = this;
    fControls.push_back(control);
    control->ParentFontChanged();
    control->ParentColorChanged();
    control->ParentShowHintChanged();
    control->ParentCtl3DChanged();
    // A child gets its window now only if this control has one; otherwise CreateHandle makes it
    // later together with the parent's.
    if (auto* w = dynamic_cast<TWinControl*>(control); w && fHandle) w->HandleNeeded();
    if (control->fAlign != alNone) Realign();
    control->Invalidate();
}

void TWinControl::RemoveControl(TControl* control) {
    auto it = std::find(fControls.begin(), fControls.end(), control);
    // A control that is not a child here is left alone, including its fParent.
    if (it == fControls.end()) return;
    if (auto* w = dynamic_cast<TWinControl*>(control); w && w->fHandle) w->DestroyHandle();
    // Done while fParent is still set, since a windowless child has no window of its own and is
    // drawn on its parent's.
    control->Invalidate();
    fControls.erase(it);
    control->fParent = nullptr;
    // Otherwise RouteMouseMessage would go on sending mouse messages to a control that has left.
    if (fMouseControl == control) fMouseControl = nullptr;
    if (control->fAlign != alNone) Realign();
}

TControl* TWinControl::ControlAtPos(const TPoint& pt, bool allowDisabled) const {
    // Walks backwards because later children are painted over earlier ones, so the first hit is
    // the topmost. A disabled child is passed over unless allowDisabled is set, and whatever lies
    // beneath it can be found. The result may be a windowed child; callers that want only
    // windowless ones test for that.
    for (auto it = fControls.rbegin(); it != fControls.rend(); ++it) {
        TControl* c = *it;
        if (c->fVisible && (c->fEnabled || allowDisabled) && c->BoundsRect().Contains(pt)) return c;
    }
    return nullptr;
}

void TWinControl::Realign() {
    // SetBounds on an aligned windowed child calls the parent's Realign again. The flag turns that
    // nested call into a no-op, and it is cleared on exceptions too, as alignment would otherwise
    // stay off for good.
    if (fAligning) return;
    TRect r = ClientRect();
    fAligning = true;
    try {
        AlignControls(nullptr, r);
    } catch (...) {
        fAligning = false;
        throw;
    }
    fAligning = false;
}

void TWinControl::AlignControls(TControl*, TRect& r) {
    // Each kind takes its strip from what the earlier kinds left in r. In a 200 by 100 client
    // area, a top child 20 high gets 0,0 with size 200x20, a left child 50 wide then gets 0,20
    // with 50x80, and the client child gets 50,20 with 150x80. Within one kind, list order decides
    // who is outermost.
    for (TAlign kind : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* c : fControls) {
            if (c->fAlign != kind || !c->fVisible) continue;
            switch (kind) {
            case alTop:
                c->SetBounds(r.Left, r.Top, r.Width(), c->fHeight);
                // Uses the height the child has after SetBounds, not the one asked for, so a child
                // that settles on another size still leaves no gap or overlap.
                r.Top += c->fHeight;
                break;
            case alBottom:
                c->SetBounds(r.Left, r.Bottom - c->fHeight, r.Width(), c->fHeight);
                r.Bottom -= c->fHeight;
                break;
            case alLeft:
                c->SetBounds(r.Left, r.Top, c->fWidth, r.Height());
                r.Left += c->fWidth;
                break;
            case alRight:
                c->SetBounds(r.Right - c->fWidth, r.Top, c->fWidth, r.Height());
                r.Right -= c->fWidth;
                break;
            case alClient:
                // r is not reduced here, so several alClient children share the same rectangle.
                c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
                break;
            case alNone:
                break;
            }
        }
    }
}

// ---- focus ----

bool TWinControl::Focused() const {
    // The handle is tested first because GetFocus may be null, and a control without a window
    // would then count as focused.
    return fHandle && fHandle == GetFocus();
}

bool TWinControl::CanFocus() const {
    // One hidden or disabled ancestor is enough to refuse focus.
    for (const TControl* c = this; c; c = c->fParent)
        if (!c->fVisible || !c->fEnabled) return false;
    return true;
}

void TWinControl::SetFocus() {
    if (!CanFocus()) throw EInvalidOperation(std::string_view("Cannot focus a disabled or invisible window"));
    // Handle() creates the window if needed, so focus can be set on a control not yet shown on
    // screen.
    tk::SetFocus(Handle());
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

// ---- geometry ----

void TWinControl::SetBounds(int left, int top, int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Unchanged bounds end here without a message or a realign, which also stops a backend's echo
    // of a move the toolkit made itself.
    if (left == fLeft && top == fTop && width == fWidth && height == fHeight) return;
    if (!fHandle) {
        TControl::SetBounds(left, top, width, height);
        Realign();
        return;
    }
    // Taken before the fields change, because InvalidateControl is given the area the control is
    // leaving.
    TRect old = BoundsRect();
    bool resized = width != fWidth || height != fHeight;
    fLeft = left, fTop = top, fWidth = width, fHeight = height;
    InvalidateControl(old);
    fHandle->Bounds = BoundsRect();
    // Needs the new Bounds stored first; the result tells whether the usable area changed.
    bool clientChanged = UpdateClientRect(*fHandle);
    fHandle->Native->SetGeometry(fHandle->Bounds, fHandle->Client);
    if (resized) InvalidateRect(fHandle, nullptr, true);
    // A size change is announced as WM_SIZE with the client size, which makes WndProc realign the
    // children; a pure move sends WM_MOVE and leaves them alone.
    if (resized || clientChanged)
        SendMessage(fHandle, WM_SIZE, 0, MAKELPARAM(fHandle->Client.Width(), fHandle->Client.Height()));
    else
        SendMessage(fHandle, WM_MOVE, 0, MAKELPARAM(left, top));
    // An aligned control that was moved or resized is put back in its place by the parent, and its
    // siblings adapt. During the parent's own alignment pass this call returns at once.
    if (fAlign != alNone && fParent) fParent->Realign();
}

TRect TWinControl::ClientRect() const {
    if (!fHandle) return TControl::ClientRect();
    // Client coordinates start at 0,0 whatever the border; Client itself is kept relative to the
    // outer window.
    return TRect(0, 0, fHandle->Client.Width(), fHandle->Client.Height());
}

TPoint TWinControl::ClientOrigin() const {
    if (!fHandle) return TControl::ClientOrigin();
    TPoint p;
    tk::ClientToScreen(fHandle, &p);
    return p;
}

void TWinControl::SetEnabled(bool v) {
    TControl::SetEnabled(v);
}

// ---- painting ----

void TWinControl::Invalidate() {
    // An opaque control paints its whole area itself, so no background erase is requested for it.
    if (fHandle) InvalidateRect(fHandle, nullptr, !(fControlStyle & csOpaque));
}

void TWinControl::Update() {
    if (fHandle) UpdateWindow(fHandle);
}

void TWinControl::Repaint() {
    Invalidate();
    Update();
}

void TWinControl::PaintWindow(HDC) {}

void TWinControl::PaintControls(HDC dc, TControl* first) {
    // A null first paints from the beginning of the list; otherwise painting starts at that child
    // and covers those above it.
    bool started = first == nullptr;
    TRect clip;
    GetClipBox(dc, &clip);
    for (TControl* c : fControls) {
        if (c == first) started = true;
        if (!started || !c->fVisible) continue;
        auto* g = dynamic_cast<TGraphicControl*>(c);
        // Children with a window of their own are skipped, as they get their own WM_PAINT, and so
        // are those outside the clip box.
        if (!g || IntersectRect(c->BoundsRect(), clip).IsEmpty()) continue;
        g->PaintOn(dc);
    }
}

void TWinControl::PaintHandler(TMessage& msg) {
    PAINTSTRUCT ps;
    HDC dc = reinterpret_cast<HDC>(msg.WParam);
    // A device context passed in WParam belongs to the sender: it is drawn on without BeginPaint
    // or EndPaint, and the pending update region stays as it is.
    bool own = dc == nullptr;
    if (own) dc = BeginPaint(fHandle, &ps);
    if (!dc) return;
    fControlState |= csPainting;
    try {
        // The control's own surface comes first, since the windowless children are drawn on top of
        // it.
        PaintWindow(dc);
        PaintControls(dc, nullptr);
    } catch (...) {
        fControlState &= ~csPainting;
        // EndPaint must follow on the error path too, because BeginPaint has handed out a device
        // context.
        if (own) EndPaint(fHandle, &ps);
        throw;
    }
    fControlState &= ~csPainting;
    if (own) EndPaint(fHandle, &ps);
}

// ---- keyboard ----

void TWinControl::KeyDown(WORD& key, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(WORD& key, TShiftState shift) {
    if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char16_t& key) {
    if (OnKeyPress) OnKeyPress(this, key);
}

bool TWinControl::DoKeyMessage(TMessage& msg, bool down) {
    TShiftState shift = KeyDataToShiftState(msg.LParam);
    TCustomForm* form = GetParentForm(this);
    // The form sees the key first when KeyPreview is on, and the test against this keeps the form
    // from previewing its own keys endlessly. It works on the same msg, so a key it replaces is
    // the one read below.
    if (form && form != this && form->KeyPreview() && form->DoKeyMessage(msg, down)) return true;
    WORD key = static_cast<WORD>(msg.WParam);
    if (down)
        KeyDown(key, shift);
    else
        KeyUp(key, shift);
    // A handler swallows a key by setting it to 0. Any other value is written back, so if it turns
    // 65 into 66, DefaultHandler sees 66.
    if (key == 0) return true;
    msg.WParam = key;
    return false;
}

// Follows the same path as DoKeyMessage, with one UTF-16 unit as the key: form preview first, then
// this control, with 0 meaning consumed.
bool TWinControl::DoKeyPress(TMessage& msg) {
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->KeyPreview() && form->DoKeyPress(msg)) return true;
    char16_t key = static_cast<char16_t>(msg.WParam);
    KeyPress(key);
    if (key == 0) return true;
    msg.WParam = key;
    return false;
}

// ---- messages ----

void TWinControl::RouteMouseMessage(TMessage& msg) {
    TPoint pt(GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam));
    bool down = msg.Msg == WM_LBUTTONDOWN || msg.Msg == WM_RBUTTONDOWN || msg.Msg == WM_MBUTTONDOWN ||
                msg.Msg == WM_LBUTTONDBLCLK || msg.Msg == WM_RBUTTONDBLCLK || msg.Msg == WM_MBUTTONDBLCLK;
    bool up = msg.Msg == WM_LBUTTONUP || msg.Msg == WM_RBUTTONUP || msg.Msg == WM_MBUTTONUP;
    // The child that took the press keeps receiving mouse messages until a button goes up, even
    // when the pointer leaves it. A release with no pressed child is not matched to a new one, so
    // a child does not get a release for a press it never saw.
    TControl* target = fMouseControl;
    if (!target && !up) {
        TControl* c = ControlAtPos(pt);
        if (dynamic_cast<TGraphicControl*>(c)) target = c;
    }
    if (target) {
        // A windowless child gets the message in its own coordinates and the parent's capture.
        TMessage m = msg;
        // With the pointer at 120,40 and the child at 100,30 the child sees 20,10. During a drag
        // to x 95 it sees -5, so handlers must expect negative values.
        m.LParam = MAKELPARAM(pt.x - target->fLeft, pt.y - target->fTop);
        if (down) {
            fMouseControl = target;
            if (target->fControlStyle & csCaptureMouse) tk::SetCapture(fHandle);
        }
        target->WndProc(m);
        msg.Result = m.Result;
        if (up) {
            fMouseControl = nullptr;
            // Capture is released only if this window holds it, as a handler may have moved it
            // elsewhere.
            if (GetCapture() == fHandle) ReleaseCapture();
        }
        return;
    }
    if (down && (fControlStyle & csCaptureMouse) && fHandle) tk::SetCapture(fHandle);
    TControl::WndProc(msg);
    // WParam carries the buttons still held, so releasing the left button while the right one is
    // down keeps the capture. fHandle is tested again because the handler may have destroyed the
    // window.
    if (up && fHandle && GetCapture() == fHandle &&
        (msg.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0)
        ReleaseCapture();
}

void TWinControl::WndProc(TMessage& msg) {
    if (IsMouseMessage(msg.Msg)) {
        // Mouse messages to a disabled control are dropped, for its windowless children as well.
        if (fEnabled) RouteMouseMessage(msg);
        return;
    }
    switch (msg.Msg) {
    case WM_SETFOCUS:
        Screen().FocusMoved(this);
        DoEnter();
        return;
    case WM_KILLFOCUS:
        DoExit();
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (!DoKeyMessage(msg, true)) DefaultHandler(msg);
        return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (!DoKeyMessage(msg, false)) DefaultHandler(msg);
        return;
    case WM_CHAR:
        if (!DoKeyPress(msg)) DefaultHandler(msg);
        return;
    case WM_SYSCHAR:
        // A character typed with Alt is a menu mnemonic, not text: it never reaches KeyPress.
        DefaultHandler(msg);
        return;
    case WM_PAINT:
        PaintHandler(msg);
        return;
    case WM_SIZE:
        // Children are aligned before Resize runs, so code there finds them in their new places.
        Realign();
        Resize();
        return;
    case WM_MOUSEWHEEL: {
        // An unhandled wheel message climbs from parent to parent until one of them answers.
        TWMMouseWheel m{msg};
        if (DoMouseWheel(KeysToShiftState(m.Keys()), m.WheelDelta(), TPoint(m.XPos(), m.YPos())))
            msg.Result = 1;
        else if (fParent)
            msg.Result = fParent->Perform(msg.Msg, msg.WParam, msg.LParam);
        return;
    }
    case CM_FONTCHANGED:
        Invalidate();
        // Children are only told that the parent's font changed; what to do about it is left to
        // each of them. The colour, hint and Ctl3D cases work the same way.
        for (TControl* c : fControls) c->Perform(CM_PARENTFONTCHANGED);
        return;
    case CM_COLORCHANGED:
        Invalidate();
        for (TControl* c : fControls) c->Perform(CM_PARENTCOLORCHANGED);
        return;
    case CM_SHOWHINTCHANGED:
        for (TControl* c : fControls) c->Perform(CM_PARENTSHOWHINTCHANGED);
        return;
    case CM_CTL3DCHANGED:
        Invalidate();
        for (TControl* c : fControls) c->Perform(CM_PARENTCTL3DCHANGED);
        return;
    case CM_CURSORCHANGED:
        // Asks for the cursor again as if the mouse had moved, so the new shape shows at once
        // under a resting pointer.
        if (fHandle && MouseWindow() == fHandle)
            SendMessage(fHandle, WM_SETCURSOR, reinterpret_cast<WPARAM>(fHandle),
                        MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return;
    case CM_VISIBLECHANGED:
        if (fHandle) {
            // Focus is given up before the window disappears, so keys do not go on to a hidden
            // control.
            if (!fVisible && Focused()) tk::SetFocus(nullptr);
            fHandle->Native->SetVisible(fVisible);
        }
        TControl::WndProc(msg);
        return;
    case CM_ENABLEDCHANGED:
        if (!fEnabled && Focused()) tk::SetFocus(nullptr);
        Invalidate();
        return;
    case CM_TEXTCHANGED:
        // Only a top-level window shows its text as a title; a child's text (an editor's whole
        // content, say) is never copied out to the window system.
        if (fHandle && !fParent) fHandle->Native->SetCaption(GetText());
        return;
    default:
        TControl::WndProc(msg);
        return;
    }
}

void TWinControl::DefaultHandler(TMessage& msg) {
    switch (msg.Msg) {
    case WM_ERASEBKGND:
        // An opaque control leaves the old pixels in place but still answers 1, so BeginPaint
        // reports the background as dealt with.
        if (!(fControlStyle & csOpaque) && msg.WParam) {
            TRect r;
            GetClientRect(fHandle, &r);
            tk::FillRect(reinterpret_cast<HDC>(msg.WParam), r, CreateSolidBrush(ColorToRGB(fColor)));
        }
        msg.Result = 1;
        return;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Begins and ends an empty paint, because BeginPaint is what takes the pending update
        // region away.
        if (BeginPaint(fHandle, &ps)) EndPaint(fHandle, &ps);
        return;
    }
    case WM_SETCURSOR: {
        if (TWMSetCursor{msg}.HitTest() == HTCLIENT) {
            // The shape is looked for in the screen-wide cursor, then the windowless child under
            // the pointer, then this control. crDefault means no choice at that step.
            TCursor c = Screen().Cursor();
            if (c == crDefault) {
                TPoint pt;
                GetCursorPos(&pt);
                TControl* child = ControlAtPos(ScreenToClient(pt));
                c = child && dynamic_cast<TGraphicControl*>(child) ? child->Cursor() : crDefault;
                if (c == crDefault) c = fCursor;
            }
            if (c != crDefault) {
                tk::SetCursor(Screen().Cursors(c));
                msg.Result = 1;
                return;
            }
        }
        // With no choice made here, the parent decides, and so on outward; the arrow is used when
        // nobody answered.
        if (fParent && fParent->HandleAllocated())
            msg.Result = fParent->Perform(msg.Msg, msg.WParam, msg.LParam);
        if (!msg.Result) {
            tk::SetCursor(Screen().Cursors(crArrow));
            msg.Result = 1;
        }
        return;
    }
    case WM_GETDLGCODE:
        msg.Result = 0;
        return;
    default:
        TControl::DefaultHandler(msg);
        return;
    }
}

} // namespace tk
