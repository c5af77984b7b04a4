// TControl: bounds, appearance, the mouse handlers and the message entry shared by every control.
#include "VelaMemo/toolkit/controls/ActnList.h"
#include "VelaMemo/toolkit/controls/ComponentLinks.h"
#include "VelaMemo/toolkit/controls/Controls.h"
#include "VelaMemo/toolkit/controls/Menus.h"
#include "VelaMemo/toolkit/controls/WindowState.h"

namespace tk {

// Implements the base behaviour shared by windowed and windowless controls. Property setters store
// the new value and then send a CM_ message through Perform to the virtual WndProc, where
// repainting happens and derived classes can react. Mouse messages take the same entry and become
// calls to the virtual handlers, which fire the application's events. Colour, font, hint and 3D
// look each carry a flag saying whether the parent's value is followed. Bounds are kept in the
// parent's client coordinates, so repainting goes through the parent's window. A windowless
// control also paints on the parent's device context.
TControl::TControl(TComponent* owner) : TComponent(owner), fFont(std::make_unique<TFont>()) {
    fFont->OnChange = [this](TObject*) { FontChanged(); };
}

TControl::~TControl() {
    Screen().ControlGone(this);
    if (fParent) fParent->RemoveControl(this);
}

// The self check comes before any change, so a refused call leaves the old parent in place. A
// control that was its own parent would make Showing and ClientOrigin run forever.
void TControl::SetParent(TWinControl* parent) {
    if (parent == fParent) return;
    if (parent == this)
        throw EInvalidOperation(std::string_view("A control cannot have itself as its parent"));
    if (fParent) fParent->RemoveControl(this);
    if (parent) parent->InsertControl(this);
}

// Negative sizes become 0, and a call that changes nothing returns before any repaint, Resize or
// Realign.
void TControl::SetBounds(int left, int top, int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (left == fLeft && top == fTop && width == fWidth && height == fHeight) return;
    // Taken before the fields change, because both areas need repainting: moving a 50 wide control
    // from left 10 to left 30 invalidates 10 to 60 and 30 to 80.
    TRect old = BoundsRect();
    bool resized = width != fWidth || height != fHeight;
    fLeft = left, fTop = top, fWidth = width, fHeight = height;
    InvalidateControl(old);
    InvalidateControl(BoundsRect());
    if (resized) Resize();
    if (fAlign != alNone && fParent) fParent->Realign();
}

TRect TControl::ClientRect() const {
    return TRect(0, 0, fWidth, fHeight);
}

void TControl::SetClientSize(int width, int height) {
    TRect c = ClientRect();
    // Adds the missing client size to the outer size, so borders are kept. With an outer width of
    // 200 and a client width of 196, asking for 300 sets 200 + 300 - 196 = 304.
    SetBounds(fLeft, fTop, fWidth + width - c.Width(), fHeight + height - c.Height());
}

// Adds up offsets along the parent chain; without a parent, Left and Top count as screen
// coordinates.
TPoint TControl::ClientOrigin() const {
    if (!fParent) return TPoint(fLeft, fTop);
    TPoint p = fParent->ClientOrigin();
    return TPoint(p.x + fLeft, p.y + fTop);
}

TPoint TControl::ClientToScreen(const TPoint& pt) const {
    TPoint o = ClientOrigin();
    return TPoint(pt.x + o.x, pt.y + o.y);
}

TPoint TControl::ScreenToClient(const TPoint& pt) const {
    TPoint o = ClientOrigin();
    return TPoint(pt.x - o.x, pt.y - o.y);
}

void TControl::SetAlign(TAlign a) {
    if (a == fAlign) return;
    fAlign = a;
    if (fParent) fParent->Realign();
}

bool TControl::Showing() const {
    for (const TControl* c = this; c; c = c->fParent)
        if (!c->fVisible) return false;
    return true;
}

void TControl::SetVisible(bool v) {
    if (v == fVisible) return;
    fVisible = v;
    Perform(CM_VISIBLECHANGED, v ? 1 : 0);
    if (fParent && fAlign != alNone) fParent->Realign();
}

void TControl::SetEnabled(bool v) {
    if (v == fEnabled) return;
    fEnabled = v;
    Perform(CM_ENABLEDCHANGED);
}

void TControl::SetColor(TColor c) {
    if (c == fColor) return;
    fColor = c;
    fParentColor = false;
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool v) {
    if (v == fParentColor) return;
    fParentColor = v;
    if (v && fParent) ParentColorChanged();
}

void TControl::ParentColorChanged() {
    if (!fParentColor || !fParent) return;
    // Written directly, since SetColor would clear fParentColor and end the following.
    fColor = fParent->Color();
    Perform(CM_COLORCHANGED);
}

void TControl::SetShowHint(bool v) {
    // Cleared before the comparison, so setting even the current value stops the control from
    // following its parent.
    fParentShowHint = false;
    if (v == fShowHint) return;
    fShowHint = v;
    Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool v) {
    if (v == fParentShowHint) return;
    fParentShowHint = v;
    if (v && fParent) ParentShowHintChanged();
}

void TControl::ParentShowHintChanged() {
    if (!fParentShowHint || !fParent || fShowHint == fParent->ShowHint()) return;
    fShowHint = fParent->ShowHint();
    Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetCtl3D(bool v) {
    fParentCtl3D = false;
    if (v == fCtl3D) return;
    fCtl3D = v;
    Perform(CM_CTL3DCHANGED);
}

void TControl::SetParentCtl3D(bool v) {
    if (v == fParentCtl3D) return;
    fParentCtl3D = v;
    if (v && fParent) ParentCtl3DChanged();
}

void TControl::ParentCtl3DChanged() {
    if (!fParentCtl3D || !fParent || fCtl3D == fParent->Ctl3D()) return;
    fCtl3D = fParent->Ctl3D();
    Perform(CM_CTL3DCHANGED);
}

void TControl::SetParentFont(bool v) {
    if (v == fParentFont) return;
    fParentFont = v;
    if (v && fParent) ParentFontChanged();
}

void TControl::ParentFontChanged() {
    if (!fParentFont || !fParent) return;
    // Assign reports back through the font's OnChange to FontChanged; the flag tells that call
    // that the change came from the parent, so fParentFont stays on.
    fInFontChange = true;
    fFont->Assign(*fParent->Font());
    fInFontChange = false;
}

void TControl::FontChanged() {
    // A font set by the application stops following the parent; one copied from it keeps following.
    if (!fInFontChange) fParentFont = false;
    Perform(CM_FONTCHANGED);
}

void TControl::SetCursor(TCursor c) {
    if (c == fCursor) return;
    fCursor = c;
    Perform(CM_CURSORCHANGED);
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
    // The link registers for the menu's destruction, upon which Notification clears fPopupMenu.
    SetComponentLink(this, fPopupMenu, menu);
}

void TControl::SetText(const UnicodeString& s) {
    if (s == GetText()) return;
    SetTextBuf(s);
    Perform(CM_TEXTCHANGED);
}

void TControl::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove) {
        if (component == fPopupMenu) fPopupMenu = nullptr;
        if (component == fAction) fAction = nullptr;
    }
}

// Runs the handler at once, without the message queue. Result starts at 0, so that is the answer
// when nobody sets one.
LRESULT TControl::Perform(UINT msg, WPARAM w, LPARAM l) {
    TMessage m{msg, w, l, 0};
    WndProc(m);
    return m.Result;
}

void TControl::InvalidateControl(const TRect& r) {
    // HandleAllocated is asked first because Handle would create the parent's window just to
    // invalidate it.
    if (!fParent || !fParent->HandleAllocated() || !fVisible) return;
    InvalidateRect(fParent->Handle(), &r, true);
}

void TControl::Invalidate() {
    InvalidateControl(BoundsRect());
}

void TControl::Update() {
    if (fParent) fParent->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

void TControl::Resize() {
    if (OnResize) OnResize(this);
}

bool TControl::ExecuteAction(TBasicAction* action) {
    if (!action || !action->HandlesTarget(this)) return false;
    action->ExecuteTarget(this);
    return true;
}

bool TControl::UpdateAction(TBasicAction* action) {
    if (!action || !action->HandlesTarget(this)) return false;
    action->UpdateTarget(this);
    return true;
}

// ---- messages ----

void TControl::HandleMouseMessage(TMessage& msg) {
    TWMMouse m{msg};
    TShiftState shift = KeysToShiftState(m.Keys());
    int x = m.XPos(), y = m.YPos();
    // Anything that is not a right or middle message yields mbLeft, including WM_MOUSEMOVE, which
    // does not use the button.
    auto button = [&]() {
        switch (msg.Msg) {
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
            return mbRight;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
            return mbMiddle;
        default:
            return mbLeft;
        }
    }();
    switch (msg.Msg) {
    case WM_MOUSEMOVE:
        MouseMove(shift, x, y);
        break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        // With csDoubleClicks the second left press calls DblClick and leaves csClicked off, so
        // press, release, press, release gives one Click and one DblClick. Without the style the
        // second press arms csClicked like a first one, and the same sequence gives two Clicks.
        if (fControlStyle & csDoubleClicks) {
            if (button == mbLeft) DblClick();
            shift.Include(ssDouble);
        } else if (button == mbLeft && (fControlStyle & csClickEvents)) {
            fControlState |= csClicked;
        }
        MouseDown(button, shift, x, y);
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (button == mbLeft && (fControlStyle & csClickEvents)) fControlState |= csClicked;
        MouseDown(button, shift, x, y);
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        // Only a press that armed csClicked can click, and the flag is cleared first so that a
        // release handled during Click cannot click again. Releasing at x = 85 on an 80 wide
        // control cancels the click, but MouseUp still follows.
        if (button == mbLeft && (fControlState & csClicked)) {
            fControlState &= ~csClicked;
            if (ClientRect().Contains(TPoint(x, y))) Click();
        }
        MouseUp(button, shift, x, y);
        break;
    default:
        break;
    }
}

void TControl::WndProc(TMessage& msg) {
    if (IsMouseMessage(msg.Msg)) {
        // A disabled control drops mouse messages here, so a right release on it makes no
        // context-menu request either.
        if (!fEnabled) return;
        HandleMouseMessage(msg);
        // The window procedure still sees a right release (it makes the context-menu request).
        if (msg.Msg == WM_RBUTTONUP) DefaultHandler(msg);
        return;
    }
    switch (msg.Msg) {
    case WM_CONTEXTMENU:
        if (fPopupMenu && fPopupMenu->AutoPopup()) {
            TPoint pt(GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam));
            // A position of -1, -1 marks a request made from the keyboard; the menu then opens at
            // the control's own origin.
            if (pt.x == -1 && pt.y == -1) pt = ClientToScreen(TPoint(0, 0));
            fPopupMenu->SetPopupComponent(this);
            fPopupMenu->Popup(pt.x, pt.y);
            // The nonzero result travels back through each parent's Perform to the control that
            // first asked.
            msg.Result = 1;
            return;
        }
        DefaultHandler(msg);
        return;
    case CM_FONTCHANGED:
    case CM_COLORCHANGED:
    case CM_VISIBLECHANGED:
        Invalidate();
        return;
    // The CM_PARENT messages may be sent to a control that does not follow its parent: each
    // handler checks its own flag first.
    case CM_PARENTFONTCHANGED:
        ParentFontChanged();
        return;
    case CM_PARENTCOLORCHANGED:
        ParentColorChanged();
        return;
    case CM_PARENTSHOWHINTCHANGED:
        ParentShowHintChanged();
        return;
    case CM_PARENTCTL3DCHANGED:
        ParentCtl3DChanged();
        return;
    default:
        DefaultHandler(msg);
        return;
    }
}

void TControl::DefaultHandler(TMessage& msg) {
    switch (msg.Msg) {
    case WM_RBUTTONUP: {
        // A right release asks for the context menu at the pointer (screen coordinates).
        TPoint pt = ClientToScreen(TPoint(GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)));
        // Each coordinate is packed into 16 bits and read back with its sign, so x = -200 on a
        // screen left of the primary one travels as 0xFF38 and arrives as -200.
        Perform(WM_CONTEXTMENU, 0, MAKELPARAM(pt.x, pt.y));
        return;
    }
    case WM_CONTEXTMENU:
        // Unanswered, the request goes up to the parent's menu.
        if (fParent) msg.Result = fParent->Perform(msg.Msg, msg.WParam, msg.LParam);
        return;
    default:
        return;
    }
}

// ---- input handlers ----

void TControl::Click() {
    // The action runs only when no OnClick is assigned; an assigned handler replaces it.
    if (OnClick)
        OnClick(this);
    else if (fAction)
        fAction->Execute();
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

bool TControl::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
    // The direction handlers are tried only if OnMouseWheel left the message unhandled: -120 goes
    // to DoMouseWheelDown, 120 to DoMouseWheelUp, and 0 to neither.
    if (!handled && wheelDelta != 0)
        handled = wheelDelta < 0 ? DoMouseWheelDown(shift, mousePos) : DoMouseWheelUp(shift, mousePos);
    return handled;
}

bool TControl::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
    bool handled = false;
    if (OnMouseWheelDown) OnMouseWheelDown(this, shift, mousePos, handled);
    return handled;
}

bool TControl::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
    bool handled = false;
    if (OnMouseWheelUp) OnMouseWheelUp(this, shift, mousePos, handled);
    return handled;
}

// ---- windowless controls ----

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner), fCanvas(std::make_unique<TCanvas>()) {}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::PaintOn(HDC parentDC) {
    int saved = SaveDC(parentDC);
    // Shifting the origin must precede the clipping, whose rectangle is in the shifted
    // coordinates. For a 50 by 30 control at 20, 10, Paint's 0, 0 lands on the parent's 20, 10,
    // and drawing beyond 50 by 30 is cut off.
    OffsetViewportOrgEx(parentDC, fLeft, fTop, nullptr);
    IntersectClipRect(parentDC, 0, 0, fWidth, fHeight);
    fCanvas->SetHandle(parentDC);
    try {
        Paint();
    } catch (...) {
        // The device context belongs to the parent, so the canvas lets go of it and its origin and
        // clipping are restored even when Paint throws; otherwise later painting on it would be
        // shifted and clipped.
        fCanvas->SetHandle(nullptr);
        RestoreDC(parentDC, saved);
        throw;
    }
    fCanvas->SetHandle(nullptr);
    RestoreDC(parentDC, saved);
}

} // namespace tk
