// Native windows through Qt Widgets: one QWidget per windowed control, real QScrollBars, and Qt's
// input turned into the toolkit's messages.
#pragma once

#include "VelaMemo/toolkit/controls/WindowHost.h"
#include "VelaMemo/toolkit/qt/QtGraphics.h"

#include <QCursor>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include <QScrollBar>
class QTimer;
class QMimeData;

namespace tk {
class TWinControl;
}

namespace tk::qt {

class TQtNativeWindow;

// The client area of a window: paints the window's retained surface and reports input.
class TQtClientWidget : public QWidget {
public:
    TQtClientWidget(TQtNativeWindow& owner, QWidget* parent);
    HWND Window() const;
    // The window goes before the widget (which Qt deletes later): from then on input is ignored.
    void Detach() { fOwner = nullptr; }
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // Watches the widgets that can paint over this one in the backing store (its ancestors and
    // their children): any of them shown, hidden, moved, resized, restacked, added or removed means
    // the store may no longer hold this widget's pixels.
    void WatchCovers();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    TQtNativeWindow* fOwner;
    std::vector<QPointer<QObject>> fWatched; // the widgets WatchCovers has its filter on
    // Asks the window about text dragged over it (drop false) or drops it; true when it takes it.
    bool OfferText(const QMimeData* data, QPoint at, bool drop);
    void Key(QKeyEvent* e, bool down);
    void SaveUnder(const QRegion& overlay);
    void Mouse(QMouseEvent* e, UINT msgLeft);
};

// The outer bounds of a window: border, client area and scroll bars.
class TQtFrameWidget : public QWidget {
public:
    TQtFrameWidget(TQtNativeWindow& owner, QWidget* parent);
    void Detach() { fOwner = nullptr; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    TQtNativeWindow* fOwner;
};

class TQtNativeWindow : public INativeWindow {
public:
    TQtNativeWindow(HWND window, const TCreateParams& params, QWidget* parent, bool embedded);
    ~TQtNativeWindow() override;

    void SetGeometry(const TRect& bounds, const TRect& client) override;
    void SetVisible(bool visible) override;
    void SetCaption(const UnicodeString& caption) override;
    void Invalidate(const TRect& r) override;
    void PaintNow() override;
    HDC BeginPaint(const TRect& clip) override;
    void EndPaint(HDC dc) override;
    HDC GetDC() override;
    void ReleaseDC(HDC dc) override;
    void Scroll(int dx, int dy, const TRect& area, const TRect& clip) override;
    void ScrollBarChanged(int bar, const TScrollBarState& state) override;
    void CaretChanged(const TCaretState& state) override;
    void SetCompositionPosition(const TPoint& pt) override;
    void SetCompositionFont(const LOGFONTW& font) override;
    TPoint ClientToScreen(const TPoint& pt) override;
    TPoint ScreenToClient(const TPoint& pt) override;

    HWND Window() const { return fWindow; }
    QWidget* Frame() const { return fFrame; }
    TQtClientWidget* Client() const { return fClient; }
    QScrollBar* ScrollBar(int bar) const { return fBars[bar]; }
    // The surface the window's painting goes to (logical size of the client area).
    TQtSurface& Surface();

private:
    friend class TQtClientWidget;
    friend class TQtFrameWidget;
    HWND fWindow;
    DWORD fStyle, fExStyle;
    bool fEmbedded;
    QPointer<TQtFrameWidget> fFrame;
    QPointer<TQtClientWidget> fClient;
    QPointer<QScrollBar> fBars[2];
    TRect fBounds, fClientRect;
    std::shared_ptr<TQtSurface> fSurface;
    std::vector<std::unique_ptr<TDeviceContext>> fDCs;
    TCaretState fCaret;
    bool fCaretOn = true;
    QPointer<QTimer> fBlink;
    TPoint fCompositionPos;
    std::optional<TLogFont> fCompositionFont;
    QString fPreedit;
    bool fComposing = false;
    bool fSyncing = false; // geometry set by the toolkit right now
    // What the widget's part of its backing store holds: the surface's pixels over fPresented (client
    // coordinates, no caret or composition text on them), while the store and the widget's place in
    // it stay those of fPresentKey. A repaint then copies only what changed since.
    struct TPresentKey {
        const void* Device = nullptr;
        const void* Bits = nullptr;
        qsizetype Stride = 0;
        QSize StoreSize, WidgetSize;
        QPoint Offset;
        qreal Ratio = 0;
        bool operator==(const TPresentKey&) const = default;
    };
    // The key of an image device of the client's backing store as it stands now.
    TPresentKey PresentKeyOf(const QImage& device) const;
    QRegion fPresented;
    TPresentKey fPresentKey;
    // The surface is the window's own copy of its pixels; where the store holds them (fPresented), a
    // paint during the widget's paint event draws straight into the store and the surface catches up
    // only when something needs it: fStale (inside fPresented) is where it is behind the store.
    QRegion fStale;
    // While the widget paints: its part of the store, drawn on directly, and what Qt paints now.
    std::shared_ptr<TQtSurface> fDirect;
    QRegion fDirectRegion;
    // What is known of the rows of the widget's part of the store (client coordinates). A repaint
    // asked for writes every pixel again, except where a scroll of the store has just uncovered
    // pixels it knows (fScrolled).
    TQtRowInk fStoreInk;
    QRect fScrolled;
    // The widget's part of the store over its own memory, when the store still holds what fPresented
    // says (a null image otherwise).
    QImage StoreView();
    // Brings the surface up to date over r; where the store no longer holds the pixels, the window
    // is asked to paint them again.
    void CatchUp(const QRegion& r);
    // The store no longer counts as holding anything of the window.
    void ForgetPresented();
    // Moves the pixels of a scroll in the store alone; false when the store does not hold them all.
    bool ScrollStore(int dx, int dy, const QRect& area, const QRect& within);
    // What the toolkit asked to repaint since the last paint began, as a region (the toolkit keeps
    // only its bounding rectangle): a paint draws only here. Everything until the first paint.
    QRegion fInvalid{QRect(-(1 << 28), -(1 << 28), 1 << 29, 1 << 29)};
    uint64_t fSeenWrites = 0; // the surface's write count that fPresented accounts for
    // Whether the painter draws on a backing store that keeps the widget's pixels between paints
    // (false for a grab or a widget that something may cover).
    bool BackingStoreRetains(QPainter& painter);
    void SurfaceChanged(const QRegion& r) {
        fPresented -= r;
        fStale -= r;
    }
    HDC Keep(std::unique_ptr<TDeviceContext> dc);
    void Drop(HDC dc);
    void ScrollAction(int bar, int action);
    void LayoutBars();
    void ReportGeometry();
    QRect CaretRect() const;
    QRect PreeditRect() const;
};

class TQtWindowHost : public IWindowHost {
public:
    std::unique_ptr<INativeWindow> CreateNativeWindow(HWND window, const TCreateParams& params) override;
    void FocusChanged(HWND window) override;
    void CaptureChanged(HWND window) override;
    void SetCursor(HCURSOR cursor) override;
    TPoint CursorPos() override;
    void Popup(TPopupMenu* menu, int x, int y) override;
    int ScrollBarSize() override;
    int BorderWidth(DWORD style, DWORD exStyle) override;
    UINT WheelScrollLines() override;
    TRect ScreenRect() override;
    bool StartTextDrag(HWND window, const UnicodeString& text) override;
};
TQtWindowHost& QtWindowHost();

// Puts a control into a Qt widget of the application (its window is made now if it has none):
// the answer is the control's widget, ready to be added to a layout, which then sizes the control.
QWidget* EmbedControl(TWinControl& control, QWidget* parent);
// The Qt widgets of a window (null for a window that is not a Qt one).
TQtNativeWindow* NativeWindow(HWND window);
QWidget* ClientWidget(HWND window);

// The Qt cursor of a cursor shape (resource cursors from their images, with their hot spot).
QCursor QtCursor(HCURSOR cursor);

// The virtual-key code of a Qt key (0 for keys without one).
int VirtualKey(int qtKey, Qt::KeyboardModifiers modifiers);
// The shift state of Qt modifiers and buttons.
TShiftState QtShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
WPARAM QtMouseKeys(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

} // namespace tk::qt
