// The print-preview window: a toolbar over a grey scroll area that holds the white page.
#include "VelaMemo/printing/vmpprevForm.h"

#include "VelaMemo/toolkit/controls/Dialogs.h"
#include "VelaMemo/toolkit/controls/Printers.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vela {

namespace {

// The first six captions pair by index with kZoomFactors, and the last two are reached through
// kPageWidthItem and kWholePageItem. Inserting or reordering an entry means changing all three
// together.
const char* const kZoomItems[] = {"500%", "200%", "150%", "100%", "75%", "50%", "Page width", "Whole page"};
constexpr double kZoomFactors[] = {5, 2, 1.5, 1, 0.75, 0.5};
constexpr int kPageWidthItem = 6, kWholePageItem = 7;

QToolButton* SpeedButton(QWidget* parent, const QString& caption, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// ---- the page ----

TvmPreviewPage::TvmPreviewPage(TFrmVMPrintPreview& form) : QWidget(nullptr), fForm(form) {
    setObjectName(QStringLiteral("PBPreview"));
    // With tracking on, moves arrive with no button held; MouseMove needs them to change the
    // cursor over a margin line.
    setMouseTracking(true);
    // PaintPage fills the exposed rectangle white itself, so Qt need not paint a background first.
    setAutoFillBackground(false);
}

void TvmPreviewPage::paintEvent(QPaintEvent* e) {
    QPainter painter(this);
    fForm.PaintPage(painter, e->rect());
}

// Positions are page-local pixels, the same units as the margin positions in the form, so the form
// compares them directly.
void TvmPreviewPage::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) fForm.MouseDown(e->position().toPoint());
}

void TvmPreviewPage::mouseMoveEvent(QMouseEvent* e) {
    fForm.MouseMove(e->position().toPoint());
}

void TvmPreviewPage::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) fForm.MouseUp(e->position().toPoint());
}

// ---- the window ----

TFrmVMPrintPreview::TFrmVMPrintPreview(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmVMPrintPreview"));
    resize(627, 463);
    QFont f(QStringLiteral("Arial"));
    setFont(f);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Panel1 = new QWidget(this);
    Panel1->setFixedHeight(41);
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 4, 4, 4);
    btnPrint = SpeedButton(Panel1, tr("&Print"), tr("Print Document(s)"));
    btnPrinterSetup = SpeedButton(Panel1, tr("&Setup"), tr("Printer Setup"));
    btnMargins = SpeedButton(Panel1, tr("&Margins"), tr("Show/hide margins"));
    btnMargins->setCheckable(true);
    btnPrevious = SpeedButton(Panel1, QStringLiteral("<"), tr("Previous Page"));
    btnPrevious->setEnabled(false);
    btnNextPage = SpeedButton(Panel1, QStringLiteral(">"), tr("Next Page"));
    LblPage = new QLabel(Panel1);
    LblPage->setAlignment(Qt::AlignCenter);
    LblPage->setMinimumWidth(80);
    btnNumbers = SpeedButton(Panel1, QStringLiteral("#"), tr("Show/Hide line numbers"));
    btnNumbers->setCheckable(true);
    auto* lblColumns = new QLabel(tr("Columns"), Panel1);
    udColumns = new QSpinBox(Panel1);
    udColumns->setRange(1, 10);
    udColumns->setValue(1);
    udColumns->setToolTip(tr("Change number of columns"));
    auto* lblZoom = new QLabel(tr("Zoom"), Panel1);
    cbZoom = new QComboBox(Panel1);
    for (const char* item : kZoomItems) cbZoom->addItem(QString::fromLatin1(item));
    BtnClose = new QPushButton(tr("&Close"), Panel1);
    for (QWidget* w :
         std::initializer_list<QWidget*>{btnPrint, btnPrinterSetup, btnMargins, btnPrevious, btnNextPage,
                                         LblPage, btnNumbers, lblColumns, udColumns, lblZoom, cbZoom})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(BtnClose);
    outer->addWidget(Panel1);

    sbPreview = new QScrollArea(this);
    sbPreview->setObjectName(QStringLiteral("sbPreview"));
    sbPreview->setBackgroundRole(QPalette::Dark);
    sbPreview->setWidgetResizable(false);
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("sheet"));
    sheet->setAutoFillBackground(true);
    QPalette grey = sheet->palette();
    grey.setColor(QPalette::Window, Qt::gray);
    sheet->setPalette(grey);
    PBPreview = new TvmPreviewPage(*this);
    PBPreview->setParent(sheet);
    PBPreview->resize(10, 10);
    sbPreview->setWidget(sheet);
    sbPreview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    outer->addWidget(sbPreview, 1);
    // The viewport also changes size when a scroll bar appears or goes, without the dialog being
    // resized, so resizeEvent alone would miss it.
    sbPreview->viewport()->installEventFilter(this);

    fBufCanvas = std::make_unique<tk::TCanvas>();
    // Set before the signal is connected further down, so building the window does not run
    // cbZoomChange.
    cbZoom->setCurrentIndex(kPageWidthItem);

    fPaginateTimer = new QTimer(this);
    // A zero interval fires whenever the event loop has no other events waiting, so the window
    // keeps responding between portions of formatting.
    fPaginateTimer->setInterval(0);
    connect(fPaginateTimer, &QTimer::timeout, this, [this] {
        if (!VMPrinter || VMPrinter->FormatPrintMore(20)) {
            fPaginateTimer->stop();
            PBPreview->update(); // the last page's number is known now
        }
        // Each tick selects the same page again, because the growing page count changes the label
        // and may enable the Next button.
        if (VMPrinter) setCurrentPage(fCurrentPage);
    });

    connect(btnPrint, &QToolButton::clicked, this, [this] { BtnPrinterClick(true); });
    connect(btnPrinterSetup, &QToolButton::clicked, this, [this] { BtnPrinterClick(false); });
    // The simulated move makes MouseMove choose the cursor again; with the margins hidden it drops
    // a split cursor left from before.
    connect(btnMargins, &QToolButton::clicked, this, [this] {
        PBPreview->update();
        MouseMove(QPoint(0, 0));
    });
    connect(btnPrevious, &QToolButton::clicked, this, [this] { setCurrentPage(fCurrentPage - 1); });
    connect(btnNextPage, &QToolButton::clicked, this, [this] { setCurrentPage(fCurrentPage + 1); });
    connect(btnNumbers, &QToolButton::clicked, this, [this] {
        if (VMPrinter) VMPrinter->SetLineNumbers(btnNumbers->isChecked());
        PBPreview->update();
    });
    connect(udColumns, &QSpinBox::valueChanged, this, [this](int v) {
        if (VMPrinter) VMPrinter->SetColumns(v);
    });
    connect(cbZoom, &QComboBox::currentIndexChanged, this, [this](int) { cbZoomChange(); });
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmVMPrintPreview::~TFrmVMPrintPreview() {
    // The handle PaintPage puts here belongs to the printer, so the canvas is detached before the
    // unique_ptr destroys it.
    fBufCanvas->SetHandle(nullptr);
}

void TFrmVMPrintPreview::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The printer is assigned after construction, so everything that depends on it is set up here
    // and not in the constructor.
    FormShow();
}

void TFrmVMPrintPreview::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    sbPreviewResize();
}

// Laying out the sheet can itself show or hide a scroll bar and so bring another resize here. The
// result of the base class is returned, so the viewport still handles the event.
bool TFrmVMPrintPreview::eventFilter(QObject* watched, QEvent* e) {
    if (watched == sbPreview->viewport() && e->type() == QEvent::Resize) sbPreviewResize();
    return QDialog::eventFilter(watched, e);
}

// Formats up to the current page at once; a true result means the whole text is done and the timer
// can stop. Repeated calls are harmless, since a running timer is not started again.
void TFrmVMPrintPreview::Paginate() {
    if (!VMPrinter) return;
    if (VMPrinter->FormatPrintPages(fCurrentPage))
        fPaginateTimer->stop();
    else if (!fPaginateTimer->isActive())
        fPaginateTimer->start();
}

void TFrmVMPrintPreview::FormShow() {
    if (!VMPrinter) return;
    Paginate();
    SetLblPage();
    // The count may still be partial here; the timer's calls of setCurrentPage correct the button
    // as more pages are formatted.
    btnNextPage->setEnabled(VMPrinter->PageCount() > 1);
    btnNumbers->setChecked(VMPrinter->LineNumbers());
    // Without the blocker, setValue would send the printer's own column count back through
    // SetColumns. The line-number button needs none: setChecked does not emit clicked.
    const QSignalBlocker block(udColumns);
    udColumns->setValue(VMPrinter->Columns());
    cbZoomChange();
}

// Pages count from 0. The text is formatted up to p before clamping, because the page count only
// covers what is formatted so far. With 4 pages in all, p = 5 becomes 3; a negative p, or a count
// of 0, gives page 0.
void TFrmVMPrintPreview::setCurrentPage(int32_t p) {
    if (!VMPrinter) return;
    if (!VMPrinter->FormatComplete() && p >= 0) VMPrinter->FormatPrintPages(p);
    p = std::max(0, std::min(p, VMPrinter->PageCount() - 1));
    fCurrentPage = p;
    SetLblPage();
    PBPreview->update();
    btnNextPage->setEnabled(p < VMPrinter->PageCount() - 1);
    btnPrevious->setEnabled(p > 0);
}

void TFrmVMPrintPreview::SetLblPage() {
    if (VMPrinter)
        // While the rest of the text is paginated, the count so far is followed by an ellipsis.
        LblPage->setText(QStringLiteral("Page %1/%2").arg(fCurrentPage + 1).arg(VMPrinter->PageCount()) +
                         (VMPrinter->FormatComplete() ? QString() : QStringLiteral("\u2026")));
}

// Scrolls back to the top left corner, sets the zoom for the chosen item and lays the page out.
// For the two fitting items the value set here is provisional: sbPreviewResize replaces it from
// the size of the viewport.
void TFrmVMPrintPreview::cbZoomChange() {
    if (!VMPrinter) return;
    sbPreview->horizontalScrollBar()->setValue(0);
    sbPreview->verticalScrollBar()->setValue(0);
    Paginate();
    const double screenPpi = screen() ? screen()->logicalDotsPerInchY() : 96.0;
    // This is the 100% zoom: a 96 dpi screen and a 600 dpi printer give 0.16 preview pixels per
    // printer pixel, and the 200% item doubles that to 0.32. The lower bound of 1 prevents a
    // division by zero.
    ZoomFact = float(screenPpi / std::max(VMPrinter->YPPI(), 1));
    const int i = cbZoom->currentIndex();
    if (i >= 0 && i < int(std::size(kZoomFactors))) ZoomFact = float(ZoomFact * kZoomFactors[i]);
    sbPreviewResize();
}

// Derives the zoom of the fitting items, the margin positions and the sizes of page and sheet from
// the viewport. It runs on each resize and after each zoom or margin change, so these values never
// need adjusting elsewhere.
void TFrmVMPrintPreview::sbPreviewResize() {
    if (!VMPrinter) return;
    const int cw = sbPreview->viewport()->width(), ch = sbPreview->viewport()->height();
    const double W = VMPrinter->PageWidth(), H = VMPrinter->PageHeight();
    // The page keeps 10 pixels of grey on each side, so a viewport of 20 pixels or less has no
    // room for it, and cw - 20 is a divisor below.
    if (W <= 0 || H <= 0 || cw <= 20 || ch <= 20) {
        // A page of no size leaves the page where it is, with no margins.
        fLeftMargin = fRightMargin = fTopMargin = fBottomMargin = 0;
        return;
    }
    Paginate();
    int x0 = 10;
    const int i = cbZoom->currentIndex();
    // Whole page fits the width when the page is relatively no taller than the free area,
    // otherwise the height. A 5000 x 7000 page in a 620 x 820 viewport has 1.4 against 800 / 600 =
    // 1.33, so the height decides: the zoom is 800 / 7000, the page about 571 pixels wide and x0
    // 24.
    if (i == kPageWidthItem || (i == kWholePageItem && H / W <= double(ch - 20) / (cw - 20))) {
        ZoomFact = float((cw - 20) / W);
    } else if (i == kWholePageItem) {
        ZoomFact = float((ch - 20) / H);
        x0 = vmRound((cw - W * ZoomFact) / 2);
    } else if (PBPreview->width() < cw - 20) {
        x0 = (cw - PBPreview->width()) / 2;
    }
    const double z = ZoomFact;
    // Margins are held in inches: 1 inch at 600 dpi and zoom 0.16 lies at 96 pixels. Right and
    // bottom are stored as positions from the left and top edge, not as widths, so a 5100 pixel
    // wide page with a 1 inch right margin gives (5100 - 600) * 0.16 = 720.
    fLeftMargin = vmRound(VMPrinter->MarginLeft() * VMPrinter->XPPI() * z);
    fRightMargin = vmRound((W - VMPrinter->MarginRight() * VMPrinter->XPPI()) * z);
    fTopMargin = vmRound(VMPrinter->MarginTop() * VMPrinter->YPPI() * z);
    fBottomMargin = vmRound((H - VMPrinter->MarginBottom() * VMPrinter->YPPI()) * z);
    // The page lies on a grey sheet that the scroll area moves, x0 and 10 pixels in from its corner.
    const int pw = std::max(1, vmRound(W * z)), ph = std::max(1, vmRound(H * z));
    PBPreview->resize(pw, ph);
    PBPreview->move(x0, 10);
    // The sheet is never smaller than the viewport, so grey fills the unused area. At page width
    // the sum is 10 + (cw - 20) + 10 = cw, which needs no horizontal scroll bar.
    sbPreview->widget()->resize(std::max(cw, x0 + pw + 10), std::max(ch, ph + 20));
    PBPreview->update();
}

int32_t TFrmVMPrintPreview::MarginPos(TPreviewMouseState which) const {
    switch (which) {
    case vmsLeft:
        return fLeftMargin;
    case vmsRight:
        return fRightMargin;
    case vmsTop:
        return fTopMargin;
    case vmsBottom:
        return fBottomMargin;
    default:
        return 0;
    }
}

// Works out which text lines meet the clip rectangle, has the printer component draw them on a
// bitmap the size of the page, copies that to the widget and puts the margin and drag lines on
// top.
void TFrmVMPrintPreview::PaintPage(QPainter& painter, const QRect& clip) {
    painter.fillRect(clip, Qt::white);
    if (!VMPrinter || !VMPrinter->BufferMemo()) return;
    TVelaMemoPrinter& P = *VMPrinter;
    const double z = ZoomFact;
    const int w = PBPreview->width(), h = PBPreview->height();
    // The page is drawn on a bitmap of the library's canvas and shown as it is.
    tk::TBitmap bmp(w, h);
    tk::TCanvas& canvas = bmp.Canvas();
    canvas.Brush().SetColor(tk::clWhite);
    canvas.FillRect(tk::TRect(0, 0, w, h));
    // The buffer canvas borrows the printer's device context, so text is measured as the printer
    // would. It outlives this call, so the handle is taken out again on both the normal and the
    // exception path.
    fBufCanvas->SetHandle(tk::Printer().Handle());
    try {
        const int32_t p = fCurrentPage;
        // A spacing of 0 or more is in inches, a negative one is a multiple of the line height:
        // 0.2 at 600 dpi gives 120 printer pixels, and -1.5 with a line height of 100 gives 150.
        const int32_t s0 = P.LineSpacing() >= 0 ? vmRound(double(P.LineSpacing()) * P.YPPI())
                                                : -vmRound(double(P.LineHeight()) * P.LineSpacing());
        // The spacing divides below, so 0 is raised to 1.
        const int32_t s = s0 == 0 ? 1 : s0;
        const double t = double(P.MarginTop()) * P.YPPI();
        const int32_t first = std::max(0, int32_t(std::trunc((clip.top() / z - t) / s)));
        // One line is added so that a line cut by the lower clip edge is still drawn; the cap
        // keeps the range within the page.
        const int32_t last =
            std::min(P.LinesPerPage() - 1, int32_t(std::trunc((clip.bottom() / z - t) / s)) + 1);
        tk::HDC dc = canvas.Handle();
        const int32_t saved = tk::SaveDC(dc);
        const int px = int(std::trunc(P.PageXStart() * z)), py = int(std::trunc(P.PageYStart() * z));
        // Limits drawing to the printer's printable area. The clip rectangle excludes its right
        // and bottom edge, hence the extra pixel after truncation.
        tk::IntersectClipRect(dc, px, py, int(std::trunc((P.PrintWidth() + P.PageXStart()) * z)) + 1,
                              int(std::trunc((P.PrintHeight() + P.PageYStart()) * z)) + 1);
        const int32_t ml = vmRound(double(P.MarginLeft()) * P.XPPI());
        for (int32_t c = 0; c < P.Columns(); ++c) {
            const float sLeft = float(ml + int64_t(c) * P.ColumnStep());
            // Lines are numbered through all columns of all pages. With 60 lines per page and 2
            // columns, the second column of the second page starts at 60 * (1 * 2 + 1) = 180.
            const int64_t base = int64_t(P.LinesPerPage()) * (int64_t(p) * P.Columns() + c);
            // The sum is 64-bit, but the line numbers are passed on as 32-bit values. Later
            // columns only have higher numbers, so the loop can end.
            if (base + last > INT32_MAX) break;
            P.DrawLinesSpecial(&canvas, fBufCanvas.get(), int32_t(base + first), int32_t(base + last), sLeft,
                               float(vmRound(t + double(first) * s)), float(s), float(z));
        }
        // The header and footer are drawn only when the clip reaches the first or the last line,
        // which saves the work on small repaints in the middle of the page.
        if (first == 0) P.DrawHeaderFooter(&canvas, fBufCanvas.get(), p, float(z), false, true);
        if (last >= P.LinesPerPage() - 1)
            P.DrawHeaderFooter(&canvas, fBufCanvas.get(), p, float(z), false, false);
        tk::RestoreDC(dc, saved);
        // Called after RestoreDC, so the handler is not bound by the printable-area clip, and
        // before the bitmap is copied, with this window as the sender.
        if (P.OnDrawPage) P.OnDrawPage(this);
    } catch (...) {
        fBufCanvas->SetHandle(nullptr);
        throw;
    }
    fBufCanvas->SetHandle(nullptr);
    const tk::TImageData img = bmp.ImageData();
    // QImage uses the pixel buffer without copying it, so img must live until drawImage is done.
    // Four bytes per pixel meet the 32-bit row alignment this constructor assumes.
    const QImage image(reinterpret_cast<const uchar*>(img.Pixels.data()), img.Width, img.Height,
                       QImage::Format_RGBA8888);
    painter.drawImage(0, 0, image);

    if (btnMargins->isChecked()) {
        QPen pen(Qt::black, 1, Qt::DashLine);
        painter.setPen(pen);
        painter.drawLine(fLeftMargin, 0, fLeftMargin, h);
        painter.drawLine(fRightMargin, 0, fRightMargin, h);
        painter.drawLine(0, fTopMargin, w, fTopMargin);
        painter.drawLine(0, fBottomMargin, w, fBottomMargin);
    }
    // During a drag only this dotted line follows the mouse; the dashed margin line stays at its
    // old place until MouseUp stores the new margin.
    if (fMouseState != vmsNormal) {
        painter.setPen(QPen(Qt::gray, 1, Qt::DotLine));
        if (fMouseState == vmsLeft || fMouseState == vmsRight)
            painter.drawLine(fLastPos.x(), 0, fLastPos.x(), h);
        else
            painter.drawLine(0, fLastPos.y(), w, fLastPos.y());
    }
}

// Qt keeps sending moves to the page while a button is held, even from outside it, so drag
// positions can be negative or beyond its size.
QPoint TFrmVMPrintPreview::ClampToPage(QPoint p) const {
    return QPoint(std::clamp(p.x(), 0, PBPreview->width()), std::clamp(p.y(), 0, PBPreview->height()));
}

// Starts a drag when a shown margin line is within 2 pixels: a line at 96 is caught from 94 to 98.
// Where lines cross, the left and right margins win. MouseMove applies the same distance and order
// for its cursor, so change both together.
void TFrmVMPrintPreview::MouseDown(QPoint p) {
    if (!btnMargins->isChecked()) return;
    auto at = [](int v, int line) { return std::abs(v - line) <= 2; };
    if (at(p.x(), fLeftMargin))
        fMouseState = vmsLeft;
    else if (at(p.x(), fRightMargin))
        fMouseState = vmsRight;
    else if (at(p.y(), fTopMargin))
        fMouseState = vmsTop;
    else if (at(p.y(), fBottomMargin))
        fMouseState = vmsBottom;
    else
        return;
    fLastPos = p;
    PBPreview->update();
}

void TFrmVMPrintPreview::MouseMove(QPoint p) {
    p = ClampToPage(p);
    if (fMouseState == vmsNormal) {
        auto at = [](int v, int line) { return std::abs(v - line) <= 2; };
        if (btnMargins->isChecked() && (at(p.x(), fLeftMargin) || at(p.x(), fRightMargin)))
            PBPreview->setCursor(Qt::SplitHCursor);
        else if (btnMargins->isChecked() && (at(p.y(), fTopMargin) || at(p.y(), fBottomMargin)))
            PBPreview->setCursor(Qt::SplitVCursor);
        else
            PBPreview->unsetCursor();
        // Without a drag only the cursor changes; fLastPos matters only while a line is being
        // dragged.
        return;
    }
    // A dragged line keeps 3 pixels from its opposite.
    switch (fMouseState) {
    case vmsLeft:
        p.setX(std::min(p.x(), fRightMargin - 3));
        break;
    case vmsRight:
        p.setX(std::max(p.x(), fLeftMargin + 3));
        break;
    case vmsTop:
        p.setY(std::min(p.y(), fBottomMargin - 3));
        break;
    case vmsBottom:
        p.setY(std::max(p.y(), fTopMargin + 3));
        break;
    default:
        break;
    }
    fLastPos = p;
    PBPreview->update();
}

void TFrmVMPrintPreview::MouseUp(QPoint p) {
    if (fMouseState == vmsNormal || !VMPrinter) return;
    p = ClampToPage(p);
    const TPreviewMouseState state = fMouseState;
    // Cleared before the printer is changed, so repaints that follow no longer show the drag line.
    fMouseState = vmsNormal;
    // Preview pixels per inch, the inverse of the conversion in sbPreviewResize: 0.16 * 600 = 96,
    // so a left margin released at 144 becomes 1.5 inches. Right and bottom are measured from the
    // far edge: on an 816 pixel wide page, 720 gives (816 - 720) / 96 = 1 inch.
    const double zx = double(ZoomFact) * VMPrinter->XPPI(), zy = double(ZoomFact) * VMPrinter->YPPI();
    // The opposite margin keeps at least 10 preview pixels.
    switch (state) {
    case vmsLeft:
        VMPrinter->SetMarginLeft(float(std::min(p.x(), fRightMargin - 10) / zx));
        break;
    case vmsRight:
        VMPrinter->SetMarginRight(float((PBPreview->width() - std::max(p.x(), fLeftMargin + 10)) / zx));
        break;
    case vmsTop:
        VMPrinter->SetMarginTop(float(std::min(p.y(), fBottomMargin - 10) / zy));
        break;
    case vmsBottom:
        VMPrinter->SetMarginBottom(float((PBPreview->height() - std::max(p.y(), fTopMargin + 10)) / zy));
        break;
    default:
        break;
    }
    // Computes the margin positions again from what the printer now holds, instead of keeping the
    // pixel position of the mouse.
    cbZoomChange();
}

void TFrmVMPrintPreview::BtnPrinterClick(bool print) {
    if (!VMPrinter) return;
    TVelaMemoPrinter& P = *VMPrinter;
    // Page size and resolution are noted before a dialog opens, so that a change of printer or
    // paper can be recognised afterwards.
    const int32_t w = P.PageWidth(), h = P.PageHeight(), y = P.YPPI(), x = P.XPPI();
    tk::TPrintDialog printDialog(nullptr);
    tk::TPrinterSetupDialog setupDialog(nullptr);
    bool confirmed = false;
    if (print) {
        P.FormatPrint(); // the dialog offers every page
        setCurrentPage(fCurrentPage);
        // A first page of 0 means that no range is set yet; the dialog then starts with all pages,
        // counted from 1.
        if (printDialog.FromPage() == 0) {
            printDialog.SetMinPage(1);
            printDialog.SetFromPage(1);
            printDialog.SetMaxPage(P.PageCount());
            printDialog.SetToPage(P.PageCount());
        }
        confirmed = printDialog.Execute();
    } else {
        setupDialog.Execute();
    }
    // The handle is fetched after the dialog, which may have selected another printer. Without a
    // device context there is nothing to compare and the layout stays.
    tk::HDC dc = tk::Printer().Handle();
    if (dc &&
        (tk::GetDeviceCaps(dc, tk::PHYSICALWIDTH) != w || tk::GetDeviceCaps(dc, tk::PHYSICALHEIGHT) != h ||
         tk::GetDeviceCaps(dc, tk::LOGPIXELSY) != y || tk::GetDeviceCaps(dc, tk::LOGPIXELSX) != x)) {
        Paginate();
        cbZoomChange();
    }
    // Printing waits until the preview has been brought in line with the device chosen in the
    // dialog.
    if (confirmed) P.PrintFromDialog(printDialog);
}

void TFrmVMPrintPreview::wheelEvent(QWheelEvent* e) {
    const int lines = QApplication::wheelScrollLines();
    QScrollBar* bar = (e->modifiers() & Qt::ShiftModifier) ? sbPreview->horizontalScrollBar()
                                                           : sbPreview->verticalScrollBar();
    // Takes as many single steps as the system's wheel setting gives; only the sign of the
    // rotation counts, not its size.
    for (int i = 0; i < lines; ++i)
        bar->triggerAction(e->angleDelta().y() < 0 ? QAbstractSlider::SliderSingleStepAdd
                                                   : QAbstractSlider::SliderSingleStepSub);
    e->accept();
}

void InstallPrintPreview() {
    SetPrintPreviewRunner([](TVelaMemoPrinter& printer) {
        TFrmVMPrintPreview form;
        form.setWindowTitle(QString::fromStdU16String(printer.PreviewTitle()));
        // Must be set before exec, because FormShow does nothing without a printer.
        form.VMPrinter = &printer;
        printer.SetPreviewForm(&form);
        printer.OnRefreshPreview = [&form, &printer] {
            form.Paginate();
            // The text may have become shorter, so the page is limited to the new count. With no
            // pages this passes -1, which setCurrentPage turns into 0.
            form.setCurrentPage(std::min(form.CurrentPage(), printer.PageCount() - 1));
            form.sbPreviewResize();
        };
        printer.OnRepaintPreview = [&form] { form.PBPreview->update(); };
        // The callbacks hold references to the local form. This guard is declared after the form
        // and so is destroyed before it, which clears them on a normal return and on an exception
        // alike.
        struct TUnhook {
            TVelaMemoPrinter& p;
            ~TUnhook() {
                p.OnRefreshPreview = nullptr;
                p.OnRepaintPreview = nullptr;
            }
        } unhook{printer};
        // Runs with the callbacks already in place but before the window is shown, so the handler
        // can still adjust it; exec then blocks until the window closes.
        if (printer.OnPreview) printer.OnPreview(&form);
        form.exec();
    });
}

} // namespace vela
