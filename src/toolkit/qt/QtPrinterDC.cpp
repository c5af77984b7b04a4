#include "VelaMemo/toolkit/qt/QtGraphics.h"

#include "VelaMemo/toolkit/qt/QtConvert.h"

#include <QGlyphRun>
#include <QPageLayout>
#include <QPrinter>
#include <QRawFont>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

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

namespace {

// A font at a printer's resolution (its em in device pixels), with the glyph of each character of the
// basic plane looked up once, in pages of 256 characters made as a text first uses them.
struct TPrinterFont {
    QRawFont Raw;
    TGlyphPages Pages;
    // The font at its em divided by a grid step, by step (see TQtPrinterDC::Flush).
    std::map<int64_t, QRawFont> Scaled;
    const QRawFont& ScaledBy(int64_t step) {
        auto it = Scaled.find(step);
        if (it == Scaled.end()) {
            QRawFont r = Raw;
            r.setPixelSize(Raw.pixelSize() / double(step));
            it = Scaled.emplace(step, r).first;
        }
        return it->second;
    }

    // The glyph of c, 0 for none.
    quint32 Glyph(char16_t c) { return Pages.Glyph(Raw, c); }
};

// The printer font of a font, made once on the user-interface thread (the only one that prints).
TPrinterFont& PrinterFontOf(const TQtFont& font) {
    static std::map<std::pair<const TQtFont*, double>, TPrinterFont> fonts;
    const double em = std::max(font.Em, 1.0);
    auto it = fonts.find({&font, em});
    if (it == fonts.end()) {
        QRawFont r = QRawFont::fromFont(font.Font);
        if (r.isValid()) r.setPixelSize(em);
        it = fonts.emplace(std::make_pair(&font, em), TPrinterFont{r, {}, {}}).first;
    }
    return it->second;
}

} // namespace

// Glyphs drawn but not yet given to the painter, all in one font and one colour; and the font of the
// last run, with its printer font.
struct TQtPrinterDC::TPendingText {
    TPrinterFont* Font = nullptr;
    COLORREF Color = 0;
    QList<quint32> Glyphs;
    QList<QPointF> Positions;
    // The first glyph's x, and the greatest common divisor of the glyphs' horizontal distances from it
    // (0 while they all lie at its x).
    int32_t OriginX = 0;
    int64_t Step = 0;
    // The printer's resolution.
    int Dpi = 0;
    std::optional<TLogFont> LastFont;
    TPrinterFont* LastPrinterFont = nullptr;
};

TQtPrinterDC::TQtPrinterDC(QPrinter& printer, QPainter& painter)
    : fPrinter(printer), fPainter(painter), fPending(std::make_unique<TPendingText>()) {
    fPending->Dpi = printer.resolution();
}

TQtPrinterDC::~TQtPrinterDC() {
    try {
        Flush();
    } catch (...) {
    }
}

void TQtPrinterDC::Flush() {
    TPendingText& t = *fPending;
    if (t.Glyphs.isEmpty()) return;
    // Glyphs all on a horizontal grid (a fixed-pitch font) go to the page in units of the grid step,
    // from the first glyph: the page then holds small whole numbers between glyphs instead of the step
    // with every glyph. Vertical offsets then fall on 1/64 of the step; the step is held to the em so
    // that a line moves by less than 1/128 of it.
    const QPointF origin = t.Positions.first();
    const int64_t step = t.Step;
    const bool grid = step >= 2 && double(step) <= t.Font->Raw.pixelSize();
    QGlyphRun gr;
    gr.setGlyphIndexes(t.Glyphs);
    if (grid) {
        gr.setRawFont(t.Font->ScaledBy(step));
        const double k = 1.0 / double(step);
        for (QPointF& p : t.Positions) p = QPointF((p.x() - origin.x()) * k, (p.y() - origin.y()) * k);
    } else {
        gr.setRawFont(t.Font->Raw);
    }
    gr.setPositions(t.Positions);
    t.Glyphs.clear();
    t.Positions.clear();
    if (!fPainter.isActive()) return;
    fPainter.setCompositionMode(QPainter::CompositionMode_Source);
    fPainter.save();
    fPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    fPainter.setPen(ToQColor(t.Color));
    if (grid) {
        fPainter.translate(origin);
        fPainter.scale(double(step), double(step));
    }
    fPainter.drawGlyphRun(QPointF(0, 0), gr);
    fPainter.restore();
}

void TQtPrinterDC::Discard() {
    fPending->Glyphs.clear();
    fPending->Positions.clear();
}

void TQtPrinterDC::DrawTextRun(const TTextRun& run) {
    // Runs with fills, clips or lines of their own are drawn as they come; so are runs with characters
    // that do not map one to one on glyphs (surrogates, zero-width marks, characters the font lacks).
    const bool plain = fPending->Dpi != 96 && !(run.OpaqueRect && !run.OpaqueRect->IsEmpty()) &&
                       !run.ClipRect &&
                       !((run.OpaqueBackground || run.Font.Style.Contains(fsUnderline) ||
                          run.Font.Style.Contains(fsStrikeOut)) &&
                         run.Width > 0);
    if (!plain) {
        Flush();
        return TQtPaintingDC::DrawTextRun(run);
    }
    TPendingText& t = *fPending;
    if (!t.LastFont || !(*t.LastFont == run.Font)) {
        t.LastFont = run.Font;
        t.LastPrinterFont = &PrinterFontOf(QtFont(run.Font));
    }
    TPrinterFont* font = t.LastPrinterFont;
    if (!font->Raw.isValid()) {
        Flush();
        return TQtPaintingDC::DrawTextRun(run);
    }
    if (!Painter()) return;
    if (t.Font != font || t.Color != run.TextColor) {
        Flush();
        t.Font = font;
        t.Color = run.TextColor;
    }
    // The run's glyphs are written in place past the held ones; the lists are cut to what was written.
    const qsizetype held = t.Glyphs.size();
    const int64_t heldStep = t.Step;
    const double baseline = run.Baseline;
    t.Glyphs.resize(held + run.Count);
    t.Positions.resize(held + run.Count);
    quint32* glyphs = t.Glyphs.data();
    QPointF* positions = t.Positions.data();
    qsizetype n = held;
    for (int32_t i = 0; i < run.Count; ++i) {
        const char16_t c = run.Text[i];
        const quint32 g = (c >= 0xD800 && c <= 0xDFFF) || (c >= 32 && run.Dx[size_t(i)] == 0) ? 0
                          : c > 32                                                            ? font->Glyph(c)
                                                                                              : 1;
        if (g == 0) {
            t.Glyphs.resize(held);
            t.Positions.resize(held);
            t.Step = heldStep;
            Flush();
            return TQtPaintingDC::DrawTextRun(run);
        }
        if (c <= 32) continue;
        const int32_t x = run.X[size_t(i)];
        if (n == 0) {
            t.OriginX = x;
            t.Step = 0;
        } else {
            const int64_t d = std::llabs(int64_t(x) - t.OriginX);
            if (d != 0 && (t.Step == 0 || d % t.Step != 0)) t.Step = std::gcd(t.Step, d);
        }
        glyphs[n] = g;
        positions[n] = QPointF(x, baseline);
        ++n;
    }
    t.Glyphs.resize(n);
    t.Positions.resize(n);
}

void TQtPrinterDC::FillDeviceRect(const TRect& r, COLORREF color, int32_t rop2) {
    Flush();
    TQtPaintingDC::FillDeviceRect(r, color, rop2);
}

void TQtPrinterDC::DrawDeviceLine(TPoint a, TPoint b, const TLogPen& pen, int32_t rop2) {
    Flush();
    TQtPaintingDC::DrawDeviceLine(a, b, pen, rop2);
}

void TQtPrinterDC::BlitImage(const TRect& dest, const TImageData& src, const TRect& srcRect, uint32_t rop3,
                             COLORREF brush) {
    Flush();
    TQtPaintingDC::BlitImage(dest, src, srcRect, rop3, brush);
}

void TQtPrinterDC::DrawImage(const TRect& dest, const TImageData& src, const TRect& srcRect) {
    Flush();
    TQtPaintingDC::DrawImage(dest, src, srcRect);
}

bool TQtPrinterDC::CopyDeviceRect(const TRect& dest, const TDeviceContext& src, const TRect& srcRect,
                                  uint32_t rop3) {
    Flush();
    return TQtPaintingDC::CopyDeviceRect(dest, src, srcRect, rop3);
}

void TQtPrinterDC::ClipChanged() {
    // The same clip set again (a restored state) changes nothing on the page.
    if (fClipApplied && EffectiveClip() == fAppliedClip) return;
    Flush();
    if (QPainter* p = Painter()) {
        fAppliedClip = EffectiveClip();
        ApplyClip(*p);
    }
}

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
        fAppliedClip = EffectiveClip();
        ApplyClip(fPainter);
    }
    return &fPainter;
}

double TQtPrinterDC::DeviceDpi() const {
    return fPending->Dpi;
}

} // namespace tk::qt
