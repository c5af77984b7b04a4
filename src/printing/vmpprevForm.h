// TFrmVMPrintPreview: the modal print-preview window. It shows one page at a time at a chosen zoom,
// drawn by the printer component's own line and header routines with the printer as the measuring
// device, pages through the document, changes columns and line numbers, lets the four margins be
// dragged with the mouse, and opens the printer set-up and print dialogs.
#pragma once

#include "VelaMemo/printing/vmprint.h"

#include <QDialog>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace vela {

enum TPreviewMouseState : uint8_t { vmsNormal, vmsLeft, vmsRight, vmsTop, vmsBottom };

class TFrmVMPrintPreview;

// The page: white, sized to the paper at the zoom.
class TvmPreviewPage : public QWidget {
public:
    explicit TvmPreviewPage(TFrmVMPrintPreview& form);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TFrmVMPrintPreview& fForm;
};

// Also a library object, so that it can be the sender of the printer's events.
class TFrmVMPrintPreview : public QDialog, public tk::TObject {
public:
    explicit TFrmVMPrintPreview(QWidget* parent = nullptr);
    ~TFrmVMPrintPreview() override;

    // Preview pixels per printer pixel.
    float ZoomFact = 1;
    TVelaMemoPrinter* VMPrinter = nullptr;
    int32_t CurrentPage() const { return fCurrentPage; }
    // Clamped to the last page.
    void setCurrentPage(int32_t p);

    // The controls, named as in the window's design.
    QWidget* Panel1;
    QToolButton *btnPrint, *btnPrinterSetup, *btnMargins, *btnPrevious, *btnNextPage, *btnNumbers;
    QLabel* LblPage;
    QSpinBox* udColumns;
    QComboBox* cbZoom;
    QPushButton* BtnClose;
    QScrollArea* sbPreview;
    TvmPreviewPage* PBPreview;

    // Margin positions in preview pixels from the page's left or top edge.
    int32_t MarginPos(TPreviewMouseState which) const;
    void FormShow();
    // Paginates as far as the current page needs and lets a timer paginate the rest while the window
    // is open, so that the first page shows at once however long the text is.
    void Paginate();
    void cbZoomChange();
    void sbPreviewResize();
    void BtnPrinterClick(bool print);
    void PaintPage(QPainter& painter, const QRect& clip);
    void MouseDown(QPoint p);
    void MouseMove(QPoint p);
    void MouseUp(QPoint p);

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    // Lays the page out again whenever the scroll area's visible part changes size.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void SetLblPage();
    void DrawDragLine(QPoint p);
    QPoint ClampToPage(QPoint p) const;
    int32_t fLeftMargin = 0, fRightMargin = 0, fTopMargin = 0, fBottomMargin = 0;
    TPreviewMouseState fMouseState = vmsNormal;
    QPoint fLastPos;
    int32_t fCurrentPage = 0;
    std::unique_ptr<tk::TCanvas> fBufCanvas;
    QTimer* fPaginateTimer = nullptr;
};

// Makes TVelaMemoPrinter::Preview show this window (a Qt application calls it once at start-up).
void InstallPrintPreview();

} // namespace vela
