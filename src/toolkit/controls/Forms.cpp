// TCustomControl and its canvas, forms, the screen, and the guarded entry into window procedures.
#include "VelaMemo/toolkit/controls/ActnList.h"
#include "VelaMemo/toolkit/controls/ComponentLinks.h"
#include "VelaMemo/toolkit/controls/Controls.h"
#include "VelaMemo/toolkit/controls/WindowState.h"
#include "VelaMemo/toolkit/rtl/Application.h"

#include <algorithm>

namespace tk {

// Runs a message through the control's window procedure and turns an exception into a call to the
// application's handler, with the control as its sender.
void DispatchToControl(TWinControl* control, TMessage& msg) {
    if (msg.Msg == WM_MOUSEMOVE) NoteMouseWindow(control->HandleAllocated() ? control->Handle() : nullptr);
    try {
        control->WndProc(msg);
    } catch (...) {
        // The host never sees an exception: it goes to the application's handler.
        Application().HandleException(control, std::current_exception());
    }
}

// ---- TCustomControl ----

namespace {

// The canvas of a custom control: outside painting it draws on a window device context, or measures
// on a screen-compatible one before the window exists.
class TControlCanvas : public TCanvas {
public:
    // Keeps a plain pointer back to the control that owns this canvas.
    explicit TControlCanvas(TCustomControl* control) : fControl(control) {}
    ~TControlCanvas() override { FreeContext(); }
    void FreeContext() {
        // Holding no context of its own, it leaves the canvas handle alone; that handle may be the
        // one PaintWindow lent it.
        if (!fWindowDC && !fMeasureDC) return;
        HDC dc = fWindowDC ? fWindowDC : fMeasureDC.get();
        // Detached before the release so the canvas does not go on drawing on a dead context. A
        // different handle is left in place.
        if (Handle() == dc) SetHandle(nullptr);
        if (fWindowDC) ReleaseDC(fWindow, fWindowDC);
        fWindowDC = nullptr;
        fWindow = nullptr;
        fMeasureDC.reset();
    }

protected:
    void CreateHandle() override {
        // Drops a measuring context taken before the window existed, so at most one context is
        // held at a time.
        FreeContext();
        if (fControl->HandleAllocated()) {
            // Remembered because ReleaseDC needs the same window that GetDC was given.
            fWindow = fControl->Handle();
            fWindowDC = GetDC(fWindow);
            SetHandle(fWindowDC);
        } else {
            fMeasureDC = GraphicsBackend().CreateMeasureDC();
            SetHandle(fMeasureDC.get());
        }
    }

private:
    TCustomControl* fControl;
    HWND fWindow = nullptr;
    HDC fWindowDC = nullptr;
    std::unique_ptr<TDeviceContext> fMeasureDC;
};

} // namespace

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {
    fCanvas = std::make_unique<TControlCanvas>(this);
}

TCustomControl::~TCustomControl() {
    // Done here rather than left to the base destructor: virtual calls made on the way still reach
    // this class's overrides, and those need fCanvas.
    DestroyHandle();
}

TCanvas* TCustomControl::Canvas() {
    return fCanvas.get();
}

void TCustomControl::Paint() {}

// Lends dc to the canvas for the length of Paint. The caller keeps ownership, so dc is detached
// and not released, also when Paint throws; the exception then goes on to the caller.
void TCustomControl::PaintWindow(HDC dc) {
    auto* canvas = static_cast<TControlCanvas*>(fCanvas.get());
    canvas->FreeContext();
    canvas->Lock();
    canvas->SetHandle(dc);
    try {
        Paint();
    } catch (...) {
        canvas->SetHandle(nullptr);
        canvas->Unlock();
        throw;
    }
    canvas->SetHandle(nullptr);
    canvas->Unlock();
}

void TCustomControl::DestroyWindowHandle() {
    // The window's context has to go back while the window still exists.
    static_cast<TControlCanvas*>(fCanvas.get())->FreeContext();
    TWinControl::DestroyWindowHandle();
}

// ---- forms ----

TCustomForm* GetParentForm(TControl* control) {
    // Climbs to the topmost ancestor, so a form placed inside another form gives the outer one.
    // The result is null for a null control or when the top is not a form.
    if (!control) return nullptr;
    while (control->Parent()) control = control->Parent();
    return dynamic_cast<TCustomForm*>(control);
}

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
    fVisible = false;
    fParentFont = false;
    fWidth = 320;
    fHeight = 240;
    // The screen's list does not own the form; the destructor takes it out again.
    Screen().fForms.push_back(this);
}

TCustomForm::~TCustomForm() {
    auto& forms = Screen().fForms;
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    if (Screen().fActiveForm == this) Screen().fActiveForm = nullptr;
}

void TCustomForm::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    // Without a parent the form becomes a captioned top-level window; inside a parent it keeps the
    // inherited style.
    if (!fParent) {
        params.Style = (params.Style & ~(WS_POPUP | WS_CHILD)) | WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
        params.WndParent = nullptr;
    }
}

void TCustomForm::SetActiveControl(TWinControl* c) {
    if (c == fActiveControl) return;
    SetComponentLink(this, fActiveControl, c);
    // A visible form hands the focus over at once; a hidden one when it gets activated.
    if (c && Showing() && c->CanFocus()) c->SetFocus();
}

void TCustomForm::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    // Keeps the form from pointing at a control that is being removed.
    if (operation == opRemove && component == fActiveControl) fActiveControl = nullptr;
}

void TCustomForm::WndProc(TMessage& msg) {
    if (msg.Msg == WM_CLOSE) {
        // Not passed on to the inherited procedure: closing hides the form and leaves the object
        // alive.
        Close();
        return;
    }
    if (msg.Msg == WM_SETFOCUS && fActiveControl && fActiveControl != this && fActiveControl->CanFocus()) {
        // Focus given to the form goes on to its active control.
        TWinControl::WndProc(msg);
        fActiveControl->SetFocus();
        return;
    }
    TWinControl::WndProc(msg);
}

void TCustomForm::Close() {
    if (OnClose) OnClose(this);
    // OnClose runs first and may choose a result of its own. Otherwise mrNone turns into mrCancel,
    // which also ends a running ShowModal loop.
    if (fModalResult == mrNone) fModalResult = mrCancel;
    Hide();
}

TModalResult TCustomForm::ShowModal() {
    // A result left from an earlier showing would end the loop before it began.
    fModalResult = mrNone;
    Show();
    HandleNeeded();
    if (fActiveControl && fActiveControl->CanFocus()) fActiveControl->SetFocus();
    while (fModalResult == mrNone && !Application().Terminated()) Application().HandleMessage();
    Hide();
    // Still mrNone if the application terminated before a result was chosen.
    return fModalResult;
}

bool TCustomForm::ExecuteAction(TBasicAction* action) {
    TWinControl* focus = Screen().ActiveControl();
    if (focus && GetParentForm(focus) == this && focus->ExecuteAction(action)) return true;
    return TWinControl::ExecuteAction(action);
}

bool TCustomForm::UpdateAction(TBasicAction* action) {
    TWinControl* focus = Screen().ActiveControl();
    if (focus && GetParentForm(focus) == this && focus->UpdateAction(action)) return true;
    return TWinControl::UpdateAction(action);
}

// ---- screen ----

TScreen& Screen() {
    // Built on first use, so a form created early already finds its list.
    static TScreen screen;
    return screen;
}

// Records the newly focused control; null is accepted and leaves the active form as it was. The
// form also remembers the control, so focus given to the form later can go back to it.
void TScreen::FocusMoved(TWinControl* c) {
    if (c == fActiveControl) return;
    fActiveControl = c;
    TCustomForm* form = GetParentForm(c);
    if (form) {
        fActiveForm = form;
        // A form that has the focus itself is not recorded as its own active control.
        if (c != form) SetComponentLink(form, form->fActiveControl, c);
    }
    if (OnActiveControlChange) OnActiveControlChange(nullptr);
}

void TScreen::ControlGone(TControl* c) {
    // Clears the pointers without raising OnActiveControlChange.
    if (c == fActiveControl) fActiveControl = nullptr;
    if (c == fActiveForm) fActiveForm = nullptr;
}

void TScreen::SetCursor(TCursor c) {
    if (c == fCursor) return;
    fCursor = c;
    // A specific cursor shows at once. For crDefault the window under the mouse is sent
    // WM_SETCURSOR, as if the mouse had moved in its client area, so that it can choose its own
    // shape.
    if (c != crDefault)
        tk::SetCursor(Cursors(c));
    else if (HWND w = MouseWindow())
        SendMessage(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

HCURSOR TScreen::Cursors(TCursor id) const {
    // Registered cursors come first and can therefore replace a standard id. An id found in
    // neither place, such as an unregistered 5, gets the arrow.
    for (auto& [cid, cursor] : fCustomCursors)
        if (cid == id) return cursor;
    if (HCURSOR standard = StandardCursorShape(id)) return standard;
    return StandardCursorShape(crArrow);
}

void TScreen::SetCursors(TCursor id, HCURSOR cursor) {
    for (auto& entry : fCustomCursors)
        if (entry.first == id) {
            // Reusing the entry keeps one cursor per id. The previous handle is not destroyed
            // here.
            entry.second = cursor;
            return;
        }
    fCustomCursors.emplace_back(id, cursor);
}

int TScreen::Width() const {
    IWindowHost* host = WindowHost();
    // Without a window host the size is 0, so callers should not divide by it unchecked.
    return host ? host->ScreenRect().Width() : 0;
}

int TScreen::Height() const {
    IWindowHost* host = WindowHost();
    return host ? host->ScreenRect().Height() : 0;
}

} // namespace tk
