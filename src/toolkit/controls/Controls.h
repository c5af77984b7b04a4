// The control classes: TControl (bounds, visibility, colour, font, cursor, mouse), TWinControl (a
// native window, children, keyboard and focus), TCustomControl (a windowed control that paints itself
// on a canvas), TGraphicControl (a windowless control painted by its parent), the screen and forms.
#pragma once

#include "VelaMemo/toolkit/controls/Cursors.h"
#include "VelaMemo/toolkit/controls/Messages.h"
#include "VelaMemo/toolkit/controls/WinApi.h"
#include "VelaMemo/toolkit/graphics/Graphics.h"
#include "VelaMemo/toolkit/rtl/Component.h"

#include <functional>
#include <memory>
#include <vector>

namespace tk {

// Controls draw the current platform's look (edges, not the old flat frames).
inline constexpr bool NewStyleControls = true;

class TControl;
class TWinControl;
class TPopupMenu;
class TBasicAction;
class TCustomForm;

enum class TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
using enum TAlign;
enum class TBorderStyle : uint8_t { bsNone, bsSingle };
using enum TBorderStyle;
enum class TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
using enum TScrollStyle;

// Control style flags (what the control does by itself).
enum : uint32_t {
    csAcceptsControls = 1u << 0,
    csCaptureMouse = 1u << 1, // a button press captures the mouse until its release
    csDesignInteractive = 1u << 2,
    csClickEvents = 1u << 3, // a left press and release inside the control is a click
    csFramed = 1u << 4,
    csSetCaption = 1u << 5,
    csOpaque = 1u << 6,       // paints its whole client area: no background erase
    csDoubleClicks = 1u << 7, // a second press in the double-click time is a double click
    csFixedWidth = 1u << 8,
    csFixedHeight = 1u << 9,
    csNoDesignVisible = 1u << 10,
    csReplicatable = 1u << 11,
    csNoStdEvents = 1u << 12,
    csNeedsBorderPaint = 1u << 13,
};
// Transient control state.
enum : uint32_t {
    csLButtonDown = 1u << 0,
    csClicked = 1u << 1,
    csFocusing = 1u << 4,
    csCreating = 1u << 5,
    csPainting = 1u << 6,
    csRecreating = 1u << 7,
    csAligning = 1u << 8,
};

using TKeyEvent = std::function<void(TObject* sender, WORD& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, char16_t& key)>;
using TMouseEvent =
    std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TMouseWheelEvent =
    std::function<void(TObject* sender, TShiftState shift, int wheelDelta, TPoint mousePos, bool& handled)>;
using TMouseWheelUpDownEvent =
    std::function<void(TObject* sender, TShiftState shift, TPoint mousePos, bool& handled)>;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    // ---- parent and bounds ----
    TWinControl* Parent() const { return fParent; }
    virtual void SetParent(TWinControl* parent);
    int Left() const { return fLeft; }
    int Top() const { return fTop; }
    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    void SetLeft(int v) { SetBounds(v, fTop, fWidth, fHeight); }
    void SetTop(int v) { SetBounds(fLeft, v, fWidth, fHeight); }
    void SetWidth(int v) { SetBounds(fLeft, fTop, v, fHeight); }
    void SetHeight(int v) { SetBounds(fLeft, fTop, fWidth, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return TRect{fLeft, fTop, fLeft + fWidth, fTop + fHeight}; }
    void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }
    // The client area in client coordinates (origin 0, 0).
    virtual TRect ClientRect() const;
    int ClientWidth() const { return ClientRect().Right; }
    int ClientHeight() const { return ClientRect().Bottom; }
    void SetClientSize(int width, int height);
    // Screen position of the client area's origin.
    virtual TPoint ClientOrigin() const;
    TPoint ClientToScreen(const TPoint& pt) const;
    TPoint ScreenToClient(const TPoint& pt) const;
    TAlign Align() const { return fAlign; }
    void SetAlign(TAlign a);

    // ---- appearance ----
    bool Visible() const { return fVisible; }
    void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible with every parent visible.
    bool Showing() const;
    bool Enabled() const { return fEnabled; }
    virtual void SetEnabled(bool v);
    TColor Color() const { return fColor; }
    void SetColor(TColor c);
    bool ParentColor() const { return fParentColor; }
    void SetParentColor(bool v);
    // The font; with ParentFont the parent's font is copied in whenever it changes.
    TFont* Font() const { return fFont.get(); }
    void SetFont(const TFont& f) { fFont->Assign(f); }
    bool ParentFont() const { return fParentFont; }
    void SetParentFont(bool v);
    TCursor Cursor() const { return fCursor; }
    void SetCursor(TCursor c);
    const UnicodeString& Hint() const { return fHint; }
    void SetHint(const UnicodeString& h) { fHint = h; }
    // ShowHint follows the parent's while ParentShowHint is on; setting it turns that off.
    bool ShowHint() const { return fShowHint; }
    void SetShowHint(bool v);
    bool ParentShowHint() const { return fParentShowHint; }
    void SetParentShowHint(bool v);
    // The three-dimensional look (a sunken client edge where a control draws a border). A change
    // sends CM_CTL3DCHANGED to the control; ParentCtl3D follows the parent's until set.
    bool Ctl3D() const { return fCtl3D; }
    void SetCtl3D(bool v);
    bool ParentCtl3D() const { return fParentCtl3D; }
    void SetParentCtl3D(bool v);
    TPopupMenu* PopupMenu() const { return fPopupMenu; }
    void SetPopupMenu(TPopupMenu* menu);
    // The caption or text.
    UnicodeString Text() const { return GetText(); }
    void SetText(const UnicodeString& s);
    UnicodeString Caption() const { return GetText(); }
    void SetCaption(const UnicodeString& s) { SetText(s); }
    uint32_t ControlStyle() const { return fControlStyle; }
    void SetControlStyle(uint32_t s) { fControlStyle = s; }
    uint32_t ControlState() const { return fControlState; }
    TBasicAction* Action() const { return fAction; }
    void SetAction(TBasicAction* a) { fAction = a; }

    // ---- messages ----
    // Sends a message to the control's window procedure and answers its result.
    LRESULT Perform(UINT msg, WPARAM w = 0, LPARAM l = 0);
    // The message handler: handles what the control knows and passes the rest to DefaultHandler.
    virtual void WndProc(TMessage& msg);
    // What happens to a message nobody handled.
    virtual void DefaultHandler(TMessage& msg);

    // ---- painting ----
    virtual void Invalidate();
    // Paints at once what is invalid.
    virtual void Update();
    virtual void Repaint();
    void Refresh() { Repaint(); }

    // ---- actions routed to the focused control ----
    virtual bool ExecuteAction(TBasicAction* action);
    virtual bool UpdateAction(TBasicAction* action);

    // ---- application events ----
    TNotifyEvent OnClick, OnDblClick, OnResize;
    TMouseEvent OnMouseDown, OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TMouseWheelEvent OnMouseWheel;
    TMouseWheelUpDownEvent OnMouseWheelDown, OnMouseWheelUp;

    // ---- the input handlers; each first calls the application's event ----
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    // Answers whether the wheel was handled; unhandled wheel messages go on to the parent.
    virtual bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos);
    virtual bool DoMouseWheelDown(TShiftState shift, TPoint mousePos);
    virtual bool DoMouseWheelUp(TShiftState shift, TPoint mousePos);

protected:
    virtual UnicodeString GetText() const { return fText; }
    virtual void SetTextBuf(const UnicodeString& s) { fText = s; }
    virtual void Resize();
    virtual void FontChanged();
    // Changes the control's parent record without the window work (used by TWinControl).
    void Notification(TComponent* component, TOperation operation) override;
    // Mouse message → handler translation shared with the parent that forwards to windowless children.
    void HandleMouseMessage(TMessage& msg);
    // The control's rectangle inside its parent's client area changed: repaint old and new area.
    void InvalidateControl(const TRect& r);

    TWinControl* fParent = nullptr;
    int fLeft = 0, fTop = 0, fWidth = 0, fHeight = 0;
    bool fVisible = true, fEnabled = true;
    TColor fColor = clBtnFace;
    bool fParentColor = false, fParentFont = true;
    std::unique_ptr<TFont> fFont;
    TCursor fCursor = crDefault;
    UnicodeString fHint, fText;
    bool fShowHint = false, fParentShowHint = true;
    bool fCtl3D = true, fParentCtl3D = true;
    TPopupMenu* fPopupMenu = nullptr;
    TAlign fAlign = alNone;
    uint32_t fControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
    uint32_t fControlState = 0;
    TBasicAction* fAction = nullptr;

private:
    friend class TWinControl;
    void ParentFontChanged();
    void ParentColorChanged();
    void ParentShowHintChanged();
    void ParentCtl3DChanged();
    bool fInFontChange = false;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    // ---- window handle life ----
    // The window, created on first use (with the parents' windows).
    HWND Handle();
    bool HandleAllocated() const { return fHandle != nullptr; }
    void HandleNeeded();
    // Destroys the window and creates it again with fresh CreateParams.
    void RecreateWnd();
    // Destroys the windows of this control and its children; they come back on next use.
    void DestroyHandle();

    // ---- children ----
    int ControlCount() const { return static_cast<int>(fControls.size()); }
    TControl* Controls(int i) const { return fControls.at(static_cast<size_t>(i)); }
    // The visible child under a client point (windowless children first, as they lie on top).
    TControl* ControlAtPos(const TPoint& pt, bool allowDisabled = false) const;
    // Lays the aligned children out in the client area.
    void Realign();
    virtual void AlignControls(TControl* control, TRect& rect);

    // ---- focus ----
    bool Focused() const;
    virtual bool CanFocus() const;
    virtual void SetFocus();
    bool TabStop() const { return fTabStop; }
    void SetTabStop(bool v) { fTabStop = v; }

    // ---- geometry ----
    void SetBounds(int left, int top, int width, int height) override;
    TRect ClientRect() const override;
    TPoint ClientOrigin() const override;
    void SetEnabled(bool v) override;

    void Invalidate() override;
    void Update() override;
    void Repaint() override;
    // Paints the windowless children into dc (the parent's client DC) after the parent painted.
    void PaintControls(HDC dc, TControl* first);

    void WndProc(TMessage& msg) override;
    void DefaultHandler(TMessage& msg) override;

    // ---- application events ----
    TKeyEvent OnKeyDown, OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter, OnExit;

    // ---- key handlers; each first calls the application's event, which may change or clear the key ----
    virtual void KeyDown(WORD& key, TShiftState shift);
    virtual void KeyUp(WORD& key, TShiftState shift);
    virtual void KeyPress(char16_t& key);

    // ---- children bookkeeping (SetParent calls these) ----
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);

protected:
    virtual void CreateParams(TCreateParams& params);
    virtual void CreateWnd();
    virtual void CreateWindowHandle(const TCreateParams& params);
    // Makes the window (CreateWnd) and the children's windows.
    virtual void CreateHandle();
    virtual void DestroyWnd();
    virtual void DestroyWindowHandle();
    // The window's paint request: BeginPaint, PaintWindow, windowless children, EndPaint.
    virtual void PaintHandler(TMessage& msg);
    virtual void PaintWindow(HDC dc);
    virtual void DoEnter();
    virtual void DoExit();
    // A key-down (down) or key-up message: form preview, then KeyDown/KeyUp; true when handled.
    bool DoKeyMessage(TMessage& msg, bool down);
    bool DoKeyPress(TMessage& msg);

    HWND fHandle = nullptr;
    TControl* fMouseControl = nullptr; // windowless child that took the mouse at a button press
    std::vector<TControl*> fControls;  // windowless and windowed children, in z order
    bool fTabStop = false;
    bool fAligning = false;

private:
    void RouteMouseMessage(TMessage& msg);
};

// A windowed control that paints itself: Paint draws on Canvas, which wraps the paint device context
// while a paint request runs and a window device context otherwise.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* owner);
    ~TCustomControl() override;
    TCanvas* Canvas();

protected:
    virtual void Paint();
    void PaintWindow(HDC dc) override;
    void DestroyWindowHandle() override;
    std::unique_ptr<TCanvas> fCanvas;
    HDC fWindowDC = nullptr; // window DC lent to the canvas outside painting
};

// A windowless control: its parent forwards mouse messages and paints it after itself.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* owner);
    ~TGraphicControl() override;
    TCanvas* Canvas() { return fCanvas.get(); }
    // Called by the parent with its paint DC; coordinates are the control's own.
    void PaintOn(HDC parentDC);

protected:
    virtual void Paint() {}
    std::unique_ptr<TCanvas> fCanvas;
};

// A top-level window holding controls.
class TCustomForm : public TWinControl {
public:
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;
    // The control that has (or gets, when the form is activated) the keyboard focus.
    TWinControl* ActiveControl() const { return fActiveControl; }
    void SetActiveControl(TWinControl* c);
    TModalResult ModalResult() const { return fModalResult; }
    void SetModalResult(TModalResult r) { fModalResult = r; }
    // Shows the form and processes application messages until ModalResult is set.
    TModalResult ShowModal();
    void Close();
    bool KeyPreview() const { return fKeyPreview; }
    void SetKeyPreview(bool v) { fKeyPreview = v; }
    bool ExecuteAction(TBasicAction* action) override;
    bool UpdateAction(TBasicAction* action) override;
    TNotifyEvent OnClose;

protected:
    void CreateParams(TCreateParams& params) override;
    void Notification(TComponent* component, TOperation operation) override;
    void WndProc(TMessage& msg) override;

private:
    friend class TScreen;
    TWinControl* fActiveControl = nullptr;
    TModalResult fModalResult = mrNone;
    bool fKeyPreview = false;
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};

// The parent form of a control (null when it lies on none).
TCustomForm* GetParentForm(TControl* control);

// Process-wide user-interface state.
class TScreen {
public:
    // The focused control, and its form.
    TWinControl* ActiveControl() const { return fActiveControl; }
    TCustomForm* ActiveForm() const { return fActiveForm; }
    // The screen cursor: when not crDefault it overrides every control's cursor.
    TCursor Cursor() const { return fCursor; }
    void SetCursor(TCursor c);
    // The cursor registered under an id: the standard shapes below 0, application cursors above.
    HCURSOR Cursors(TCursor id) const;
    void SetCursors(TCursor id, HCURSOR cursor);
    int Width() const;
    int Height() const;
    int FormCount() const { return static_cast<int>(fForms.size()); }
    TCustomForm* Forms(int i) const { return fForms.at(static_cast<size_t>(i)); }
    int PixelsPerInch() const { return 96; }
    TNotifyEvent OnActiveControlChange;

private:
    friend class TControl;
    friend class TWinControl;
    friend class TCustomForm;
    void FocusMoved(TWinControl* c);
    void ControlGone(TControl* c);
    TWinControl* fActiveControl = nullptr;
    TCustomForm* fActiveForm = nullptr;
    TCursor fCursor = crDefault;
    std::vector<TCustomForm*> fForms;
    std::vector<std::pair<TCursor, HCURSOR>> fCustomCursors;
};
TScreen& Screen();

} // namespace tk
