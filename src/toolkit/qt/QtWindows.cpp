#include "VelaMemo/toolkit/qt/QtWindows.h"

#include "VelaMemo/toolkit/controls/Controls.h"
#include "VelaMemo/toolkit/controls/Menus.h"
#include "VelaMemo/toolkit/controls/WinApi.h"
#include "VelaMemo/toolkit/controls/WindowState.h"
#include "VelaMemo/toolkit/qt/QtConvert.h"

#include <QApplication>
#include <QBackingStore>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <cmath>
#include <cstring>
#include <map>

namespace tk::qt {

namespace {

// Controls put into an application's widget, with that widget.
std::map<TWinControl*, QPointer<QWidget>>& EmbedParents() {
    static std::map<TWinControl*, QPointer<QWidget>> m;
    return m;
}

bool gApplyingFocus = false; // focus moved by the toolkit: its messages are sent already
Qt::MouseButtons gHeld;      // the buttons of the last mouse event

// Asks the window for its pointer shape, as the platform does before each mouse message (not while
// a window holds the capture).
void SetCursorFor(HWND w, UINT msg) {
    if (!GetCapture()) DeliverMessage(w, WM_SETCURSOR, WPARAM(w), MAKELPARAM(HTCLIENT, int(msg)));
}

LPARAM PackPoint(QPoint p) {
    return MAKELPARAM(p.x(), p.y());
}

QColor SysColor(int index) {
    return ToQColor(GraphicsBackend().SystemColor(index));
}

} // namespace

// ---- client widget ------------------------------------------------------------------------------

TQtClientWidget::TQtClientWidget(TQtNativeWindow& owner, QWidget* parent) : QWidget(parent), fOwner(&owner) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_KeyCompression, false);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
}

HWND TQtClientWidget::Window() const {
    return fOwner ? fOwner->fWindow : nullptr;
}

bool TQtClientWidget::event(QEvent* e) {
    // Tab goes to the control when it asks for it; otherwise Qt moves focus as a dialog would.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            LRESULT code = Window() ? DeliverMessage(Window(), WM_GETDLGCODE) : 0;
            if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) {
                keyPressEvent(k);
                return true;
            }
        }
    }
    if (e->type() == QEvent::ShortcutOverride) {
        // Keys the control handles itself are not taken by application shortcuts; a letter or digit
        // with Alt alone is a menu mnemonic and goes to the menus.
        const auto* k = static_cast<QKeyEvent*>(e);
        const Qt::KeyboardModifiers mods = k->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        const bool mnemonic = mods == Qt::AltModifier && ((k->key() >= Qt::Key_A && k->key() <= Qt::Key_Z) ||
                                                          (k->key() >= Qt::Key_0 && k->key() <= Qt::Key_9));
        if (mnemonic) return QWidget::event(e);
        e->accept();
        return true;
    }
    return QWidget::event(e);
}

namespace {

// Copies the pixels of region (widget coordinates) from the window's own image into the device the
// painter paints on, row by row, where that device is an image of the same pixel layout reached by a
// whole-pixel offset; answers false, copying nothing, where it is not. QPainter's own copy of a large
// region hands the rows to a pool of threads, whose wake-ups cost more than the copy itself.
bool CopyRows(QPainter& p, const QImage& source, const QRegion& region) {
    QPaintEngine* engine = p.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return false;
    auto* target = static_cast<QImage*>(device);
    const QTransform t = p.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()) ||
        target->format() != source.format() || target->depth() != 32 || target->devicePixelRatio() != 1 ||
        source.devicePixelRatio() != 1 || p.hasClipping())
        return false;
    const QPoint offset(int(t.dx()), int(t.dy()));
    QRegion to =
        region.translated(offset) & QRect(QPoint(0, 0), target->size()) & QRect(offset, source.size());
    const QRegion system = engine->systemClip();
    if (!system.isEmpty()) to &= system;
    // The store's memory is written through without detaching it from the store.
    uchar* bits = const_cast<uchar*>(target->constBits());
    const qsizetype stride = target->bytesPerLine();
    for (const QRect& r : to) {
        const size_t bytes = size_t(r.width()) * 4;
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memcpy(bits + y * stride + r.left() * 4,
                        source.constScanLine(y - offset.y()) + (r.left() - offset.x()) * 4, bytes);
    }
    return true;
}

} // namespace

void TQtClientWidget::paintEvent(QPaintEvent* e) {
    if (!fOwner) return;
    HWND w = Window();
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    fOwner->Surface();
    // A backing store that kept what was copied last time needs only the pixels changed since, and
    // the window's paint goes straight into it; any other device is given the surface's pixels.
    const bool retained = fOwner->BackingStoreRetains(p);
    if (retained) {
        QImage view = fOwner->StoreView();
        if (!view.isNull()) {
            TQtRowInk& ink = fOwner->fStoreInk;
            if (ink.Width != view.width() || int32_t(ink.Right.size()) != view.height())
                ink.Reset(view.height(), view.width());
            fOwner->fDirect = WrapQtSurface(std::move(view), &ink);
        }
        fOwner->fDirectRegion = e->region();
    } else {
        fOwner->CatchUp(e->region());
    }
    if (w && IsWindow(w)) DispatchPaint(w);
    if (!fOwner) return;
    fOwner->fDirect.reset();
    TQtSurface& s = fOwner->Surface();
    EndSurfacePainter(s);
    const QRegion copy = retained ? e->region() - fOwner->fPresented : e->region();
    const bool copied = SurfaceRatio(s) == 1 && CopyRows(p, SurfaceImage(s), copy);
    for (const QRect& r : copy) {
        if (!copied)
            p.drawImage(QRectF(r), SurfaceImage(s),
                        QRectF(r.topLeft() * SurfaceRatio(s), r.size() * SurfaceRatio(s)));
        fOwner->fStoreInk.Mark(r);
    }
    QRegion overlay;
    if (fOwner->fCaret.Visible() && fOwner->fCaret.Owner == w && fOwner->fCaretOn)
        overlay += fOwner->CaretRect();
    if (!fOwner->fPreedit.isEmpty()) overlay += fOwner->PreeditRect();
    SaveUnder(overlay);
    overlay = QRegion();
    if (fOwner->fCaret.Visible() && fOwner->fCaret.Owner == w && fOwner->fCaretOn) {
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.fillRect(fOwner->CaretRect(), Qt::black);
        overlay += fOwner->CaretRect();
    }
    if (!fOwner->fPreedit.isEmpty()) {
        // The composition window: the text being composed, where the control asked for it.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        QRect r = fOwner->PreeditRect();
        p.fillRect(r, SysColor(5));
        if (fOwner->fCompositionFont) p.setFont(QtFont(*fOwner->fCompositionFont).Font);
        p.setPen(SysColor(8));
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fOwner->fPreedit);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), SysColor(8));
        overlay += r;
    }
    for (const QRect& r : overlay) fOwner->fStoreInk.Mark(r);
    if (retained) fOwner->fPresented = (fOwner->fPresented | e->region()) - overlay;
}

void TQtClientWidget::SaveUnder(const QRegion& overlay) {
    // What the store holds under an overlay goes to the surface before the overlay covers it.
    if (fOwner) fOwner->CatchUp(overlay);
}

// The surface follows the client size; what still fits is kept, the toolkit repaints the rest.
void TQtClientWidget::resizeEvent(QResizeEvent*) {
    if (fOwner) fOwner->Surface();
}

// While hidden, the widget's place in the store is painted by others.
void TQtClientWidget::showEvent(QShowEvent*) {
    if (fOwner) fOwner->ForgetPresented();
}
void TQtClientWidget::hideEvent(QHideEvent*) {
    if (fOwner) fOwner->ForgetPresented();
}

bool TQtClientWidget::eventFilter(QObject*, QEvent* e) {
    switch (e->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ZOrderChange:
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::ParentChange:
        if (fOwner) fOwner->ForgetPresented();
        break;
    default:
        break;
    }
    return false;
}

void TQtClientWidget::WatchCovers() {
    std::erase_if(fWatched, [](const QPointer<QObject>& o) { return o.isNull(); });
    auto watch = [this](QObject* o) {
        if (o == this || std::find(fWatched.begin(), fWatched.end(), o) != fWatched.end()) return;
        o->installEventFilter(this);
        fWatched.emplace_back(o);
        if (fOwner) fOwner->ForgetPresented();
    };
    for (QWidget* a = parentWidget(); a; a = a->isWindow() ? nullptr : a->parentWidget()) {
        watch(a);
        for (QObject* o : a->children())
            if (o->isWidgetType()) watch(o);
    }
}

void TQtClientWidget::Key(QKeyEvent* e, bool down) {
    HWND w = Window();
    if (!w) return;
    const Qt::KeyboardModifiers mods = e->modifiers();
    SetInputModifiers(QtShiftState(mods, QGuiApplication::mouseButtons()));
    const int vk = VirtualKey(e->key(), mods);
    const bool alt = (mods & Qt::AltModifier) && !(mods & Qt::ControlModifier);
    LPARAM data = 1 | (LPARAM(e->nativeScanCode() & 0xFF) << 16);
    if (alt) data |= LPARAM(1) << 29;
    if (!down)
        data |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    else if (e->isAutoRepeat())
        data |= LPARAM(1) << 30;
    if (vk) {
        SetInputKeyState(vk, down);
        UINT msg = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        DeliverMessage(w, msg, WPARAM(vk), data);
    }
    if (!down || !IsWindow(w)) return;
    // The characters of the key, one message per UTF-16 unit; Ctrl with a letter gives its control
    // code, Ctrl with other keys no character.
    QString text = e->text();
    const bool ctrl = (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);
    if (ctrl && text.size() == 1) {
        QChar c = text[0];
        if (c.isLetter() && c.unicode() < 128)
            text = QString(QChar(c.toUpper().unicode() & 0x1F));
        else if (c.unicode() >= 32)
            text.clear();
    }
    if (text.isEmpty() && vk == VK_RETURN) text = QStringLiteral("\r");
    for (QChar c : text) {
        if (!IsWindow(w)) return;
        DeliverMessage(w, alt ? WM_SYSCHAR : WM_CHAR, WPARAM(c.unicode()), data);
    }
}

void TQtClientWidget::keyPressEvent(QKeyEvent* e) {
    Key(e, true);
}
void TQtClientWidget::keyReleaseEvent(QKeyEvent* e) {
    Key(e, false);
}

// msgLeft is the left-button message of the kind (down, up or double click); the right and middle
// ones follow it by 3 and 6.
void TQtClientWidget::Mouse(QMouseEvent* e, UINT msgLeft) {
    HWND w = Window();
    if (!w) return;
    UINT msg = msgLeft;
    int vk = VK_LBUTTON;
    switch (e->button()) {
    case Qt::RightButton:
        msg += 3, vk = VK_RBUTTON;
        break;
    case Qt::MiddleButton:
        msg += 6, vk = VK_MBUTTON;
        break;
    case Qt::LeftButton:
        break;
    default:
        return;
    }
    gHeld = e->buttons();
    fOwner->ReportGeometry();
    SetInputModifiers(QtShiftState(e->modifiers(), e->buttons()));
    SetInputKeyState(vk, msgLeft != WM_LBUTTONUP);
    SetCursorFor(w, msg);
    if (!IsWindow(w)) return;
    DeliverMessage(w, msg, QtMouseKeys(e->modifiers(), e->buttons()), PackPoint(e->position().toPoint()));
}

void TQtClientWidget::mousePressEvent(QMouseEvent* e) {
    Mouse(e, WM_LBUTTONDOWN);
}
void TQtClientWidget::mouseReleaseEvent(QMouseEvent* e) {
    Mouse(e, WM_LBUTTONUP);
}
void TQtClientWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    Mouse(e, WM_LBUTTONDBLCLK);
}

void TQtClientWidget::mouseMoveEvent(QMouseEvent* e) {
    HWND w = Window();
    if (!w) return;
    gHeld = e->buttons();
    fOwner->ReportGeometry();
    SetInputModifiers(QtShiftState(e->modifiers(), e->buttons()));
    NoteMouseWindow(w);
    SetCursorFor(w, WM_MOUSEMOVE);
    if (IsWindow(w))
        DeliverMessage(w, WM_MOUSEMOVE, QtMouseKeys(e->modifiers(), e->buttons()),
                       PackPoint(e->position().toPoint()));
}

void TQtClientWidget::leaveEvent(QEvent*) {
    if (HWND w = Window()) DeliverMessage(w, WM_MOUSELEAVE);
}

void TQtClientWidget::wheelEvent(QWheelEvent* e) {
    HWND w = Window();
    if (!w) return;
    fOwner->ReportGeometry();
    SetInputModifiers(QtShiftState(e->modifiers(), e->buttons()));
    // Qt counts in eighths of a degree: one notch of 15 degrees is 120, as the wheel message has it.
    // A touchpad that reports only pixels counts one notch for the lines a notch scrolls, at the
    // height of a line of the widget's font; the control keeps the fractions.
    QPoint delta = e->angleDelta();
    if (delta.isNull() && !e->pixelDelta().isNull()) {
        const int perNotch =
            std::max(1, QApplication::wheelScrollLines()) * std::max(1, fontMetrics().height());
        delta = e->pixelDelta() * 120 / perNotch;
    }
    const WPARAM keys = QtMouseKeys(e->modifiers(), e->buttons());
    const LPARAM at = PackPoint(e->globalPosition().toPoint());
    if (delta.y()) DeliverMessage(w, WM_MOUSEWHEEL, MAKEWPARAM(int(keys), delta.y()), at);
    if (delta.x() && IsWindow(w)) DeliverMessage(w, WM_MOUSEHWHEEL, MAKEWPARAM(int(keys), -delta.x()), at);
    e->accept();
}

bool TQtClientWidget::OfferText(const QMimeData* data, QPoint at, bool drop) {
    HWND w = Window();
    if (!w || !data || !data->hasText()) return false;
    TDropText t;
    t.Text = FromQString(data->text());
    t.Pt = FromQPoint(at);
    t.Drop = drop;
    return DeliverMessage(w, CM_DROPTEXT, 0, reinterpret_cast<LPARAM>(&t)) == 1;
}

void TQtClientWidget::dragEnterEvent(QDragEnterEvent* e) {
    if (OfferText(e->mimeData(), e->position().toPoint(), false)) e->acceptProposedAction();
}

void TQtClientWidget::dragMoveEvent(QDragMoveEvent* e) {
    if (OfferText(e->mimeData(), e->position().toPoint(), false))
        e->acceptProposedAction();
    else
        e->ignore();
}

// Text from elsewhere is copied in: the program it came from keeps its own.
void TQtClientWidget::dropEvent(QDropEvent* e) {
    if (OfferText(e->mimeData(), e->position().toPoint(), true)) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    }
}

void TQtClientWidget::focusInEvent(QFocusEvent* e) {
    if (e->reason() != Qt::PopupFocusReason && !gApplyingFocus && Window()) UserFocusChanged(Window());
    QWidget::focusInEvent(e);
}

void TQtClientWidget::focusOutEvent(QFocusEvent* e) {
    // Focus moving to another window of ours is told by that window's focus-in.
    auto* next = dynamic_cast<TQtClientWidget*>(QApplication::focusWidget());
    if (e->reason() != Qt::PopupFocusReason && !gApplyingFocus && !next && Window())
        UserFocusChanged(nullptr);
    QWidget::focusOutEvent(e);
}

void TQtClientWidget::inputMethodEvent(QInputMethodEvent* e) {
    HWND w = Window();
    if (!w) return;
    const QString commit = e->commitString();
    const QString preedit = e->preeditString();
    if (!fOwner->fComposing && !preedit.isEmpty()) {
        fOwner->fComposing = true;
        DeliverMessage(w, WM_IME_STARTCOMPOSITION);
    }
    for (QChar c : commit) {
        if (!IsWindow(w)) return;
        DeliverMessage(w, WM_CHAR, WPARAM(c.unicode()), 1);
    }
    if (!IsWindow(w)) return;
    if (fOwner->fComposing && preedit.isEmpty()) {
        fOwner->fComposing = false;
        DeliverMessage(w, WM_IME_ENDCOMPOSITION);
    }
    update(fOwner->PreeditRect());
    fOwner->fPreedit = preedit;
    update(fOwner->PreeditRect());
    e->accept();
}

QVariant TQtClientWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (!fOwner) return QWidget::inputMethodQuery(query);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle: {
        // Before a composition starts the input method places its window at the caret.
        if (!fOwner->fComposing && fOwner->fCaret.Owner) return fOwner->CaretRect();
        int h = fOwner->fCompositionFont ? QtFont(*fOwner->fCompositionFont).Metrics.tmHeight
                                         : std::max(fOwner->fCaret.Height, 16);
        return QRect(ToQPoint(fOwner->fCompositionPos), QSize(1, h));
    }
    case Qt::ImFont:
        if (fOwner->fCompositionFont) return QtFont(*fOwner->fCompositionFont).Font;
        return font();
    case Qt::ImHints:
        return int(Qt::ImhNone);
    case Qt::ImSurroundingText:
        return QString();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        return 0;
    default:
        return QWidget::inputMethodQuery(query);
    }
}

// ---- frame widget -------------------------------------------------------------------------------

TQtFrameWidget::TQtFrameWidget(TQtNativeWindow& owner, QWidget* parent) : QWidget(parent), fOwner(&owner) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TQtFrameWidget::paintEvent(QPaintEvent*) {
    if (!fOwner) return;
    QPainter p(this);
    const QRect all = rect();
    p.fillRect(all, SysColor(15));
    if (fOwner->fExStyle & WS_EX_CLIENTEDGE) {
        // A sunken edge: shadows above and left, lights below and right.
        p.fillRect(QRect(0, 0, all.width(), 1), SysColor(16));
        p.fillRect(QRect(0, 0, 1, all.height()), SysColor(16));
        p.fillRect(QRect(1, 1, all.width() - 2, 1), SysColor(21));
        p.fillRect(QRect(1, 1, 1, all.height() - 2), SysColor(21));
        p.fillRect(QRect(0, all.height() - 1, all.width(), 1), SysColor(20));
        p.fillRect(QRect(all.width() - 1, 0, 1, all.height()), SysColor(20));
        p.fillRect(QRect(1, all.height() - 2, all.width() - 2, 1), SysColor(22));
        p.fillRect(QRect(all.width() - 2, 1, 1, all.height() - 2), SysColor(22));
    } else if (fOwner->fStyle & WS_BORDER) {
        p.setPen(SysColor(6));
        p.drawRect(all.adjusted(0, 0, -1, -1));
    }
}

void TQtFrameWidget::resizeEvent(QResizeEvent*) {
    if (fOwner) fOwner->ReportGeometry();
}
void TQtFrameWidget::moveEvent(QMoveEvent*) {
    if (fOwner) fOwner->ReportGeometry();
}

bool TQtFrameWidget::eventFilter(QObject*, QEvent* e) {
    // An embedded window's screen position changes when the application's window moves.
    if (fOwner && (e->type() == QEvent::Move || e->type() == QEvent::Show)) fOwner->ReportGeometry();
    return false;
}

void TQtFrameWidget::closeEvent(QCloseEvent* e) {
    if (HWND w = fOwner ? fOwner->fWindow : nullptr) {
        e->ignore();
        DeliverMessage(w, WM_CLOSE);
    }
}

// ---- native window ------------------------------------------------------------------------------

TQtNativeWindow::TQtNativeWindow(HWND window, const TCreateParams& params, QWidget* parent, bool embedded)
    : fWindow(window), fStyle(params.Style), fExStyle(params.ExStyle), fEmbedded(embedded) {
    fFrame = new TQtFrameWidget(*this, parent);
    fClient = new TQtClientWidget(*this, fFrame);
    for (int bar : {SB_HORZ, SB_VERT}) {
        auto* b = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, fFrame);
        b->setFocusPolicy(Qt::NoFocus);
        b->hide();
        QObject::connect(b, &QAbstractSlider::actionTriggered, b,
                         [this, bar](int action) { ScrollAction(bar, action); });
        QObject::connect(b, &QAbstractSlider::sliderReleased, b, [this, bar] {
            if (!fWindow) return;
            int pos = fBars[bar]->sliderPosition();
            UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
            DeliverMessage(fWindow, msg, MAKEWPARAM(SB_THUMBPOSITION, pos));
            if (fWindow) DeliverMessage(fWindow, msg, MAKEWPARAM(SB_ENDSCROLL, 0));
        });
        fBars[bar] = b;
    }
    if (!params.Caption.empty()) fFrame->setWindowTitle(ToQString(params.Caption));
    if (fEmbedded && parent) parent->window()->installEventFilter(fFrame);
    fSurface = MakeQtSurface(0, 0, 1);
    fBlink = new QTimer(fFrame);
    QObject::connect(fBlink, &QTimer::timeout, fFrame, [this] {
        fCaretOn = !fCaretOn;
        if (fClient) fClient->update(CaretRect());
    });
}

TQtNativeWindow::~TQtNativeWindow() {
    fWindow = nullptr;
    fDCs.clear();
    if (fClient) fClient->Detach();
    if (fFrame) fFrame->Detach();
    for (auto& bar : fBars)
        if (bar) bar->disconnect();
    if (fBlink) fBlink->stop();
    if (fFrame) {
        if (fEmbedded && fFrame->parentWidget()) fFrame->parentWidget()->window()->removeEventFilter(fFrame);
        fFrame->hide();
        fFrame->deleteLater();
    }
}

TQtSurface& TQtNativeWindow::Surface() {
    // The client size at the widget's pixel ratio; a new size keeps the pixels that still fit.
    const int w = fClient ? fClient->width() : 0, h = fClient ? fClient->height() : 0;
    const double ratio = fClient ? fClient->devicePixelRatioF() : 1.0;
    const QImage& img = SurfaceImage(*fSurface);
    const int dw = w > 0 && h > 0 ? std::max(1, qCeil(w * ratio)) : 0;
    const int dh = w > 0 && h > 0 ? std::max(1, qCeil(h * ratio)) : 0;
    if (img.width() != dw || img.height() != dh || SurfaceRatio(*fSurface) != ratio) {
        ForgetPresented();
        ResizeSurface(*fSurface, w, h, ratio);
    }
    return *fSurface;
}

void TQtNativeWindow::SetGeometry(const TRect& bounds, const TRect& client) {
    fBounds = bounds;
    fClientRect = client;
    if (!fFrame) return;
    fSyncing = true;
    QRect r = ToQRect(bounds);
    if (fEmbedded && fFrame->parentWidget())
        r.moveTopLeft(fFrame->parentWidget()->mapFromGlobal(r.topLeft()));
    fFrame->setGeometry(r);
    fClient->setGeometry(ToQRect(client));
    LayoutBars();
    fSyncing = false;
}

void TQtNativeWindow::LayoutBars() {
    const int size = QtWindowHost().ScrollBarSize();
    const QRect c = ToQRect(fClientRect);
    if (fBars[SB_VERT]) fBars[SB_VERT]->setGeometry(c.right() + 1, c.top(), size, c.height());
    if (fBars[SB_HORZ]) fBars[SB_HORZ]->setGeometry(c.left(), c.bottom() + 1, c.width(), size);
}

// Tells the control where Qt (a layout, the window manager) put the window: its bounds are counted
// on the screen for a window without a parent of ours.
void TQtNativeWindow::ReportGeometry() {
    if (fSyncing || !fWindow || !fFrame) return;
    TWinControl* control = FindControl(fWindow);
    if (!control) return;
    QRect g = fFrame->geometry();
    if (fEmbedded || fFrame->isWindow()) g.moveTopLeft(fFrame->mapToGlobal(QPoint(0, 0)));
    if (FromQRect(g) == fBounds) return;
    fBounds = FromQRect(g);
    control->SetBounds(g.x(), g.y(), g.width(), g.height());
}

// Qt maps through the widget tree and the window system, so a move of the application's window that
// has not reached the toolkit yet already counts.
TPoint TQtNativeWindow::ClientToScreen(const TPoint& pt) {
    if (fClient) return FromQPoint(fClient->mapToGlobal(ToQPoint(pt)));
    return TPoint(pt.x + fBounds.Left + fClientRect.Left, pt.y + fBounds.Top + fClientRect.Top);
}

TPoint TQtNativeWindow::ScreenToClient(const TPoint& pt) {
    if (fClient) return FromQPoint(fClient->mapFromGlobal(ToQPoint(pt)));
    return TPoint(pt.x - fBounds.Left - fClientRect.Left, pt.y - fBounds.Top - fClientRect.Top);
}

void TQtNativeWindow::SetVisible(bool visible) {
    if (fFrame) fFrame->setVisible(visible);
}

void TQtNativeWindow::SetCaption(const UnicodeString& caption) {
    if (fFrame) fFrame->setWindowTitle(ToQString(caption));
}

void TQtNativeWindow::Invalidate(const TRect& r) {
    fInvalid += ToQRect(r);
    if (!fScrolled.contains(ToQRect(r))) fStoreInk.Mark(ToQRect(r));
    if (fClient) fClient->update(ToQRect(r));
}

void TQtNativeWindow::PaintNow() {
    if (fWindow) DispatchPaint(fWindow);
    if (fClient) fClient->update();
}

HDC TQtNativeWindow::Keep(std::unique_ptr<TDeviceContext> dc) {
    fDCs.push_back(std::move(dc));
    return fDCs.back().get();
}

void TQtNativeWindow::Drop(HDC dc) {
    std::erase_if(fDCs, [dc](const auto& p) { return p.get() == dc; });
}

HDC TQtNativeWindow::BeginPaint(const TRect& clip) {
    fScrolled = QRect();
    Surface();
    // The paint draws what was asked for inside the toolkit's rectangle, nothing else of it.
    const QRegion region = fInvalid & ToQRect(clip);
    fInvalid = QRegion();
    std::unique_ptr<TQtImageDC> dc;
    if (fDirect) {
        // Straight into the store, which then holds the window's pixels there; the surface is behind.
        fPresented |= region;
        fStale |= region;
        // Qt shows what its paint event was for; anything beyond is shown by the next one.
        const QRegion beyond = region - fDirectRegion;
        if (fClient && !beyond.isEmpty()) fClient->update(beyond);
        dc = std::make_unique<TQtImageDC>(fDirect);
    } else {
        if (SurfaceWrites(*fSurface) != fSeenWrites) ForgetPresented();
        CatchUp(region);
        SurfaceChanged(region);
        dc = std::make_unique<TQtImageDC>(fSurface);
    }
    TRegion r;
    for (const QRect& q : region) r.Unite(FromQRect(q));
    dc->State().Clip = r;
    dc->SetBaseClip(region);
    return Keep(std::move(dc));
}

void TQtNativeWindow::EndPaint(HDC dc) {
    Drop(dc);
    // What the paint drew lies in its clip, taken out of the presented region when it began.
    fSeenWrites = SurfaceWrites(*fSurface);
}

HDC TQtNativeWindow::GetDC() {
    Surface();
    // Drawing outside a paint may read or change any pixel of the surface.
    CatchUp(fStale);
    return Keep(std::make_unique<TQtImageDC>(fSurface));
}

void TQtNativeWindow::ReleaseDC(HDC dc) {
    Drop(dc);
    if (fClient) fClient->update();
}

void TQtNativeWindow::Scroll(int dx, int dy, const TRect& area, const TRect& clip) {
    // What waits for a repaint moves with the pixels it covers.
    fInvalid += (fInvalid & ToQRect(area)).translated(dx, dy) & ToQRect(clip);
    fScrolled = QRect();
    TQtSurface& s = Surface();
    EndSurfacePainter(s);
    QImage& img = SurfaceImage(s);
    if (img.isNull()) return;
    if (ScrollStore(dx, dy, ToQRect(area), ToQRect(area) & ToQRect(clip))) {
        fScrolled = ToQRect(area) & ToQRect(clip);
        return;
    }
    CatchUp(ToQRect(area) | ToQRect(clip));
    if (SurfaceRatio(s) == 1 && img.depth() == 32) {
        // Rows move in place, in the order that never overwrites a row still to be read.
        const QRect from = ToQRect(area) & img.rect();
        const QRect to = from.translated(dx, dy) & ToQRect(clip) & img.rect();
        const size_t bytes = size_t(std::max(to.width(), 0)) * 4;
        auto moveRow = [&](int y) {
            std::memmove(img.scanLine(y) + size_t(to.left()) * 4,
                         img.constScanLine(y - dy) + size_t(to.left() - dx) * 4, bytes);
        };
        if (!to.isEmpty()) {
            if (dy > 0)
                for (int y = to.bottom(); y >= to.top(); --y) moveRow(y);
            else
                for (int y = to.top(); y <= to.bottom(); ++y) moveRow(y);
        }
        SurfaceChanged(ToQRect(area) & ToQRect(clip));
        if (fClient) fClient->update(ToQRect(area) & ToQRect(clip));
        return;
    }
    const QImage before = img.copy();
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect within = ToQRect(area) & ToQRect(clip);
    p.setClipRect(within);
    const double k = SurfaceRatio(s);
    const QRect from = ToQRect(area);
    p.drawImage(QRectF(from.translated(dx, dy)), before, QRectF(from.topLeft() * k, from.size() * k));
    p.end();
    SurfaceChanged(within);
    if (fClient) fClient->update(within);
}

void TQtNativeWindow::ScrollBarChanged(int bar, const TScrollBarState& state) {
    QScrollBar* b = bar == SB_HORZ || bar == SB_VERT ? fBars[bar].data() : nullptr;
    if (!b) return;
    QSignalBlocker block(b);
    const int page = std::max(state.Page, 0);
    b->setRange(state.Min, std::max(state.Min, state.Max - std::max(page, 1) + 1));
    b->setPageStep(std::max(page, 1));
    b->setSingleStep(1);
    if (!b->isSliderDown()) b->setValue(state.Pos);
    b->setEnabled(!state.Disabled);
    b->setVisible(state.Visible);
    LayoutBars();
}

// A scroll-bar action as the scroll message the control expects; the bar then shows the position
// the control chose (it stays where the user drags the thumb meanwhile).
void TQtNativeWindow::ScrollAction(int bar, int action) {
    if (!fWindow) return;
    QScrollBar* b = fBars[bar];
    int code;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = SB_TOP;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = SB_BOTTOM;
        break;
    case QAbstractSlider::SliderMove:
        code = SB_THUMBTRACK;
        break;
    default:
        return;
    }
    const int pos = b->sliderPosition();
    if (code == SB_THUMBTRACK) fWindow->Bars[bar].TrackPos = pos;
    const UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    DeliverMessage(fWindow, msg, MAKEWPARAM(code, code == SB_THUMBTRACK ? pos : 0));
    if (fWindow && code != SB_THUMBTRACK) {
        DeliverMessage(fWindow, msg, MAKEWPARAM(SB_ENDSCROLL, 0));
        if (fWindow) b->setSliderPosition(fWindow->Bars[bar].Pos);
    }
}

namespace {

// Whether anything may paint over the widget in its backing store: a child of its own, a later
// (higher) sibling of it or of an ancestor over it, or a graphics effect on the way to the window.
bool MayBeCovered(const QWidget* w) {
    if (w->graphicsEffect()) return true;
    for (const QObject* o : w->children())
        if (auto* k = qobject_cast<const QWidget*>(o); k && !k->isWindow() && k->isVisible()) return true;
    for (const QWidget* cur = w; !cur->isWindow() && cur->parentWidget();) {
        const QWidget* parent = cur->parentWidget();
        if (parent->graphicsEffect()) return true;
        const QRect mine(w->mapTo(parent, QPoint(0, 0)), w->size());
        bool above = false;
        for (const QObject* o : parent->children()) {
            if (o == cur) {
                above = true;
                continue;
            }
            auto* s = above ? qobject_cast<const QWidget*>(o) : nullptr;
            if (s && !s->isWindow() && s->isVisible() && s->geometry().intersects(mine)) return true;
        }
        cur = parent;
    }
    return false;
}

} // namespace

TQtNativeWindow::TPresentKey TQtNativeWindow::PresentKeyOf(const QImage& device) const {
    TPresentKey key;
    key.Device = static_cast<const QPaintDevice*>(&device);
    key.Bits = device.constBits();
    key.Stride = device.bytesPerLine();
    key.StoreSize = device.size();
    key.WidgetSize = fClient->size();
    key.Offset = fClient->mapTo(fClient->window(), QPoint(0, 0));
    key.Ratio = fClient->devicePixelRatioF();
    return key;
}

bool TQtNativeWindow::BackingStoreRetains(QPainter& painter) {
    QWidget* c = fClient;
    QBackingStore* store = c ? c->backingStore() : nullptr;
    const QPaintEngine* engine = painter.paintEngine();
    // A grab or a render paints on a device of its own and leaves the store as it is.
    if (!store || !engine || engine->paintDevice() != store->paintDevice()) return false;
    const QPaintDevice* device = store->paintDevice();
    fClient->WatchCovers();
    if (device->devType() != QInternal::Image || MayBeCovered(c) ||
        c->window()->testAttribute(Qt::WA_TranslucentBackground)) {
        // Something may have painted over the window's pixels in the store: they are painted again.
        const QRegion lost = fStale;
        fStale = QRegion();
        for (const QRect& q : lost) {
            const TRect t = FromQRect(q);
            InvalidateRect(fWindow, &t, false);
        }
        fPresented = QRegion();
        fStoreInk.Reset();
        return false;
    }
    const auto* image = static_cast<const QImage*>(device);
    const TPresentKey key = PresentKeyOf(*image);
    // Drawing outside a paint (a window device context) may have changed any pixel.
    if (!(key == fPresentKey) || SurfaceWrites(*fSurface) != fSeenWrites) {
        ForgetPresented();
        fPresentKey = key;
        fSeenWrites = SurfaceWrites(*fSurface);
    }
    return true;
}

QImage TQtNativeWindow::StoreView() {
    QWidget* c = fClient;
    QBackingStore* store = c ? c->backingStore() : nullptr;
    const QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return QImage();
    const auto* image = static_cast<const QImage*>(device);
    const TPresentKey key = PresentKeyOf(*image);
    const QImage& own = SurfaceImage(*fSurface);
    // Only pixels of the same size and layout are drawn and copied alike in both.
    if (!(key == fPresentKey) || key.Ratio != 1 || SurfaceRatio(*fSurface) != 1 ||
        image->format() != own.format() || image->depth() != 32 || own.size() != key.WidgetSize ||
        !QRect(QPoint(0, 0), key.StoreSize).contains(QRect(key.Offset, key.WidgetSize)))
        return QImage();
    // The store's memory is written through without detaching it from the store.
    auto* bits = const_cast<uchar*>(image->constBits()) + key.Offset.y() * key.Stride + key.Offset.x() * 4;
    QImage view(bits, key.WidgetSize.width(), key.WidgetSize.height(), key.Stride, image->format());
    view.setDotsPerMeterX(3780);
    view.setDotsPerMeterY(3780);
    return view;
}

void TQtNativeWindow::CatchUp(const QRegion& r) {
    const QRegion behind = fStale & r;
    if (behind.isEmpty()) return;
    fStale -= behind;
    const QImage view = StoreView();
    if (view.isNull()) {
        // The store no longer holds them: the window paints them again.
        fStoreInk.Reset();
        fPresented -= behind;
        for (const QRect& q : behind) {
            const TRect t = FromQRect(q);
            InvalidateRect(fWindow, &t, false);
        }
        return;
    }
    EndSurfacePainter(*fSurface);
    QImage& own = SurfaceImage(*fSurface);
    const QRect bounds = own.rect();
    for (const QRect& q : behind) {
        const QRect part = q & bounds;
        if (part.isEmpty()) continue;
        for (int y = part.top(); y <= part.bottom(); ++y)
            std::memcpy(own.scanLine(y) + size_t(part.left()) * 4,
                        view.constScanLine(y) + size_t(part.left()) * 4, size_t(part.width()) * 4);
    }
}

void TQtNativeWindow::ForgetPresented() {
    CatchUp(fStale);
    fPresented = QRegion();
    fStoreInk.Reset();
}

bool TQtNativeWindow::ScrollStore(int dx, int dy, const QRect& area, const QRect& within) {
    if (!fClient) return false;
    QImage view = StoreView();
    if (view.isNull()) return false;
    const QRect to = area.translated(dx, dy) & within & view.rect();
    const QRect from = to.translated(-dx, -dy);
    if (to.isEmpty() && !(within & view.rect()).isEmpty()) {
        // Everything moves out of sight: nothing to move, the whole of it is painted again.
        fPresented -= within;
        fStale -= within;
        fClient->update(within);
        return true;
    }
    if (to.isEmpty() || !view.rect().contains(from) || !(QRegion(from) - fPresented).isEmpty()) return false;
    // Rows move in place, in the order that never overwrites a row still to be read. Whole rows
    // carry what is known of them, and of two rows that end in the same colour only the part before
    // both ends moves; rows moved sideways or in part are not known.
    TQtRowInk& ink = fStoreInk;
    const bool known =
        dx == 0 && to.left() == 0 && to.width() == ink.Width && int32_t(ink.Right.size()) == view.height();
    const size_t bytes = size_t(to.width()) * 4;
    uchar* bits = view.bits();
    const qsizetype stride = view.bytesPerLine();
    auto moveRow = [&](int y) {
        size_t n = bytes;
        if (known) {
            const auto d = size_t(y), s = size_t(y - dy);
            if (ink.Colour[d] == ink.Colour[s]) n = size_t(std::max(ink.Right[d], ink.Right[s])) * 4;
            ink.Right[d] = ink.Right[s];
            ink.Colour[d] = ink.Colour[s];
        }
        std::memmove(bits + y * stride + size_t(to.left()) * 4,
                     bits + (y - dy) * stride + size_t(to.left() - dx) * 4, n);
    };
    if (dy > 0)
        for (int y = to.bottom(); y >= to.top(); --y) moveRow(y);
    else
        for (int y = to.top(); y <= to.bottom(); ++y) moveRow(y);
    if (!known) ink.Mark(QRect(0, to.top(), view.width(), to.height()));
    // The store holds the moved pixels; the surface, left as it was, is behind over all of them.
    fPresented = (fPresented - within) | to;
    fStale = (fStale - within) | to;
    fClient->update(within);
    return true;
}

QRect TQtNativeWindow::CaretRect() const {
    return QRect(fCaret.X, fCaret.Y, std::max(fCaret.Width, 1), std::max(fCaret.Height, 1));
}

QRect TQtNativeWindow::PreeditRect() const {
    if (fPreedit.isEmpty() || !fClient) return {};
    QFont f = fCompositionFont ? QtFont(*fCompositionFont).Font : fClient->font();
    QFontMetrics fm(f);
    return QRect(ToQPoint(fCompositionPos), QSize(fm.horizontalAdvance(fPreedit) + 2, fm.height() + 1));
}

void TQtNativeWindow::CaretChanged(const TCaretState& state) {
    if (fClient) fClient->update(CaretRect());
    fCaret = state;
    fCaretOn = true;
    if (fBlink) {
        const int flash = QApplication::cursorFlashTime();
        if (state.Visible() && flash > 0)
            fBlink->start(flash / 2);
        else
            fBlink->stop();
    }
    if (fClient) fClient->update(CaretRect());
}

void TQtNativeWindow::SetCompositionPosition(const TPoint& pt) {
    fCompositionPos = pt;
    if (fClient && fClient->hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void TQtNativeWindow::SetCompositionFont(const LOGFONTW& font) {
    fCompositionFont = font;
    if (fClient && fClient->hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImFont);
}

// ---- host ---------------------------------------------------------------------------------------

std::unique_ptr<INativeWindow> TQtWindowHost::CreateNativeWindow(HWND window, const TCreateParams& params) {
    QWidget* parent = nullptr;
    bool embedded = false;
    if (params.WndParent) {
        if (auto* n = NativeWindow(params.WndParent)) parent = n->Client();
    } else if (window->Control) {
        auto it = EmbedParents().find(window->Control);
        if (it != EmbedParents().end() && it->second) parent = it->second, embedded = true;
    }
    return std::make_unique<TQtNativeWindow>(window, params, parent, embedded);
}

void TQtWindowHost::FocusChanged(HWND window) {
    TQtNativeWindow* n = window ? NativeWindow(window) : nullptr;
    if (!n || !n->Client() || n->Client()->hasFocus()) return;
    gApplyingFocus = true;
    n->Client()->setFocus(Qt::OtherFocusReason);
    gApplyingFocus = false;
}

void TQtWindowHost::CaptureChanged(HWND window) {
    if (QWidget* g = QWidget::mouseGrabber()) g->releaseMouse();
    // While a button is held Qt already sends the pointer's moves to the pressed widget.
    if (gHeld != Qt::NoButton) return;
    if (QWidget* c = window ? ClientWidget(window) : nullptr) c->grabMouse();
}

QCursor QtCursor(HCURSOR cursor) {
    if (!cursor) return QCursor(Qt::BlankCursor);
    if (!cursor->ResourceName.empty()) {
        static std::map<UnicodeString, QCursor> made;
        auto it = made.find(cursor->ResourceName);
        if (it != made.end()) return it->second;
        TResourceImage image;
        if (GraphicsBackend().FindResourceImage(cursor->ResourceName, image)) {
            QCursor c(QPixmap::fromImage(ToQImage(image.Image)), image.HotSpot.x, image.HotSpot.y);
            return made.emplace(cursor->ResourceName, c).first->second;
        }
        return QCursor(Qt::ArrowCursor);
    }
    switch (cursor->StandardId) {
    case crNone:
        return QCursor(Qt::BlankCursor);
    case crCross:
        return QCursor(Qt::CrossCursor);
    case crIBeam:
        return QCursor(Qt::IBeamCursor);
    case crSizeNESW:
        return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS:
        return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE:
        return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE:
        return QCursor(Qt::SizeHorCursor);
    case crUpArrow:
        return QCursor(Qt::UpArrowCursor);
    case crHourGlass:
    case crSQLWait:
        return QCursor(Qt::WaitCursor);
    case crDrag:
    case crMultiDrag:
        return QCursor(Qt::DragCopyCursor);
    case crNoDrop:
    case crNo:
        return QCursor(Qt::ForbiddenCursor);
    case crHSplit:
        return QCursor(Qt::SplitHCursor);
    case crVSplit:
        return QCursor(Qt::SplitVCursor);
    case crAppStart:
        return QCursor(Qt::BusyCursor);
    case crHelp:
        return QCursor(Qt::WhatsThisCursor);
    case crHandPoint:
        return QCursor(Qt::PointingHandCursor);
    case crSizeAll:
        return QCursor(Qt::SizeAllCursor);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

// The shape shows over the window the pointer is in (or the one holding the capture).
void TQtWindowHost::SetCursor(HCURSOR cursor) {
    HWND w = GetCapture() ? GetCapture() : MouseWindow();
    if (QWidget* c = w ? ClientWidget(w) : nullptr) c->setCursor(QtCursor(cursor));
}

namespace {

void AddItems(QMenu& menu, TMenuItem* parent) {
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (!item->Visible()) continue;
        if (item->IsLine()) {
            menu.addSeparator();
            continue;
        }
        if (item->Count() > 0) {
            QMenu* sub = menu.addMenu(ToQString(item->Caption()));
            sub->setEnabled(item->Enabled());
            AddItems(*sub, item);
            continue;
        }
        QAction* a = menu.addAction(ToQString(item->Caption()));
        a->setEnabled(item->Enabled());
        a->setCheckable(item->Checked());
        a->setChecked(item->Checked());
        if (item->ShortCut()) a->setShortcut(QKeySequence(ToQString(ShortCutToText(item->ShortCut()))));
        a->setShortcutVisibleInContextMenu(true);
        a->setData(QVariant::fromValue(static_cast<void*>(item)));
    }
}

} // namespace

// The menu runs modally; the chosen item is clicked after it closed, so that its handler may
// change or free the menu.
void TQtWindowHost::Popup(TPopupMenu* menu, int x, int y) {
    if (!menu || !menu->Items()) return;
    QMenu qmenu;
    AddItems(qmenu, menu->Items());
    QAction* chosen = qmenu.exec(QPoint(x, y));
    if (!chosen) return;
    auto* item = static_cast<TMenuItem*>(chosen->data().value<void*>());
    if (item) item->Click();
}

bool TQtWindowHost::StartTextDrag(HWND window, const UnicodeString& text) {
    QWidget* c = window ? ClientWidget(window) : nullptr;
    if (!c || text.empty()) return false;
    if (QWidget* g = QWidget::mouseGrabber()) g->releaseMouse();
    auto* drag = new QDrag(c);
    auto* data = new QMimeData;
    data->setText(ToQString(text));
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
    return true;
}

TPoint TQtWindowHost::CursorPos() {
    return FromQPoint(QCursor::pos());
}

int TQtWindowHost::ScrollBarSize() {
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

int TQtWindowHost::BorderWidth(DWORD style, DWORD exStyle) {
    return FrameEdgeWidth(style, exStyle);
}

UINT TQtWindowHost::WheelScrollLines() {
    return UINT(std::max(1, QApplication::wheelScrollLines()));
}

TRect TQtWindowHost::ScreenRect() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? FromQRect(s->geometry()) : TRect(0, 0, 1024, 768);
}

TQtWindowHost& QtWindowHost() {
    static TQtWindowHost host;
    return host;
}

TQtNativeWindow* NativeWindow(HWND window) {
    return window && IsWindow(window) ? dynamic_cast<TQtNativeWindow*>(window->Native.get()) : nullptr;
}

QWidget* ClientWidget(HWND window) {
    TQtNativeWindow* n = NativeWindow(window);
    return n ? n->Client() : nullptr;
}

QWidget* EmbedControl(TWinControl& control, QWidget* parent) {
    if (control.HandleAllocated() && EmbedParents()[&control] != parent) control.DestroyHandle();
    EmbedParents()[&control] = parent;
    TQtNativeWindow* n = NativeWindow(control.Handle());
    if (!n) return nullptr;
    n->Frame()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    n->Frame()->show();
    return n->Frame();
}

} // namespace tk::qt
