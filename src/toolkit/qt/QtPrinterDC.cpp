#include "VelaMemo/toolkit/qt/QtGraphics.h"

#include <QPageLayout>
#include <QPrinter>

#include <cmath>

namespace tk::qt {

// ---- printer device contexts --------------------------------------------------------------------

int32_t PrinterDeviceCaps(const QPrinter& printer, int32_t index) {
    const int dpi = printer.resolution();
    const QPageLayout layout = printer.pageLayout();
    const QRect full = layout.fullRectPixels(dpi);
    const QRect paint = layout.paintRectPixels(dpi);
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
        return dpi;
    case HORZRES:
        return paint.width();
    case VERTRES:
        return paint.height();
    case PHYSICALWIDTH:
        return full.width();
    case PHYSICALHEIGHT:
        return full.height();
    case PHYSICALOFFSETX:
        return paint.left();
    case PHYSICALOFFSETY:
        return paint.top();
    case HORZSIZE:
        return int32_t(std::lround(layout.paintRect(QPageLayout::Millimeter).width()));
    case VERTSIZE:
        return int32_t(std::lround(layout.paintRect(QPageLayout::Millimeter).height()));
    case BITSPIXEL:
        return 24;
    default:
        return 0;
    }
}

TQtPrinterDC::TQtPrinterDC(QPrinter& printer, QPainter& painter) : fPrinter(printer), fPainter(painter) {}

TRect TQtPrinterDC::DeviceBounds() const {
    return {0, 0, PrinterDeviceCaps(fPrinter, HORZRES), PrinterDeviceCaps(fPrinter, VERTRES)};
}

int32_t TQtPrinterDC::DeviceCaps(int32_t index) const {
    return PrinterDeviceCaps(fPrinter, index);
}

TImageData TQtPrinterDC::ReadPixels(const TRect& r) const {
    return TImageData(r.Width(), r.Height(), 0xFFFFFFFF);
}

COLORREF TQtPrinterDC::GetDevicePixel(int32_t, int32_t) const {
    return 0xFFFFFF;
}

QPainter* TQtPrinterDC::Painter() {
    if (!fPainter.isActive()) return nullptr;
    if (!fClipApplied) {
        fClipApplied = true;
        ApplyClip(fPainter);
    }
    return &fPainter;
}

double TQtPrinterDC::DeviceDpi() const {
    return fPrinter.resolution();
}

} // namespace tk::qt
