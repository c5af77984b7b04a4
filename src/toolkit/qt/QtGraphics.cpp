#include "VelaMemo/toolkit/qt/QtGraphics.h"

#include "VelaMemo/toolkit/qt/QtConvert.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPalette>
#include <QRawFont>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace tk::qt {

// ---- fonts --------------------------------------------------------------------------------------

namespace {

// A 96-dpi image that fonts are measured against, whatever the screens say.
const QImage& ReferenceDevice() {
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(3780);
        i.setDotsPerMeterY(3780);
        return i;
    }();
    return image;
}

struct TFontKey {
    UnicodeString Face;
    int32_t Height, Size, Ppi;
    uint8_t Style;
    TFontPitch Pitch;
    bool operator<(const TFontKey& o) const {
        return std::tie(Face, Height, Size, Ppi, Style, Pitch) <
               std::tie(o.Face, o.Height, o.Size, o.Ppi, o.Style, o.Pitch);
    }
};

struct TFontEntry {
    TQtFont Font;
    std::vector<int16_t> Advances; // per UTF-16 unit of the basic plane, −1 until measured
};

std::mutex gFontMutex;
std::map<TFontKey, std::unique_ptr<TFontEntry>> gFonts;

QFont MakeQFont(const TLogFont& lf, double em) {
    QFont f(ToQString(lf.FaceName));
    f.setPointSizeF(std::max(em, 1.0) * 72.0 / 96.0);
    f.setBold(lf.Style.Contains(fsBold));
    f.setItalic(lf.Style.Contains(fsItalic));
    if (lf.Pitch == TFontPitch::fpFixed) {
        f.setFixedPitch(true);
        f.setStyleHint(QFont::Monospace);
    }
    return f;
}

// The character height a logical font asks for: the exact size in points when its height came from
// it, the height itself when negative, and for a positive (cell) height the em that gives that cell.
double EmHeight(const TLogFont& lf) {
    if (lf.Height < 0) {
        double fromSize = lf.Size * lf.PixelsPerInch / 72.0;
        return lf.Size > 0 && std::lround(fromSize) == -lf.Height ? fromSize : -lf.Height;
    }
    if (lf.Height > 0) {
        QFontMetricsF fm(MakeQFont(lf, lf.Height), &ReferenceDevice());
        double cell = fm.ascent() + fm.descent();
        return cell > 0 ? lf.Height * lf.Height / cell : lf.Height;
    }
    return lf.Size > 0 ? lf.Size * lf.PixelsPerInch / 72.0 : 40.0 / 3.0;
}

TFontEntry& FontEntry(const TLogFont& lf) {
    TFontKey key{lf.FaceName, lf.Height, lf.Size, lf.PixelsPerInch, lf.Style.Bits(), lf.Pitch};
    auto it = gFonts.find(key);
    if (it != gFonts.end()) return *it->second;
    auto e = std::make_unique<TFontEntry>();
    TQtFont& q = e->Font;
    q.Em = EmHeight(lf);
    q.Font = MakeQFont(lf, q.Em);
    QFontMetricsF fm(q.Font, &ReferenceDevice());
    TEXTMETRICW& tm = q.Metrics;
    tm.tmAscent = qCeil(fm.ascent() - 1e-6);
    tm.tmDescent = qCeil(fm.descent() - 1e-6);
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max(0, tm.tmHeight - int32_t(std::lround(q.Em)));
    tm.tmExternalLeading = std::max(0, qRound(fm.leading()));
    tm.tmAveCharWidth = std::max(1, qRound(fm.averageCharWidth()));
    tm.tmMaxCharWidth = std::max(tm.tmAveCharWidth, qCeil(fm.maxWidth()));
    tm.tmWeight = lf.Style.Contains(fsBold) ? 700 : 400;
    tm.tmItalic = lf.Style.Contains(fsItalic);
    tm.tmUnderlined = lf.Style.Contains(fsUnderline);
    tm.tmStruckOut = lf.Style.Contains(fsStrikeOut);
    // The low bit set means a variable pitch, as the classic metrics record has it.
    tm.tmPitchAndFamily = QFontInfo(q.Font).fixedPitch() ? 0 : 1;
    tm.tmCharSet = lf.Charset;
    q.UnderlinePos = std::max(1.0, fm.underlinePos());
    q.StrikeOutPos = fm.strikeOutPos();
    q.LineWidth = std::max(1.0, fm.lineWidth());
    return *gFonts.emplace(key, std::move(e)).first->second;
}

} // namespace

const TQtFont& QtFont(const TLogFont& font) {
    std::lock_guard lock(gFontMutex);
    return FontEntry(font).Font;
}

QFont QtFontForDpi(const TQtFont& font, double dpi) {
    QFont f = font.Font;
    f.setPointSizeF(std::max(font.Em, 1.0) * 72.0 / dpi);
    return f;
}

// ---- surfaces -----------------------------------------------------------------------------------

struct TQtSurface {
    QImage Image;
    double Ratio = 1;
    TQtImageDC* Painting = nullptr; // the context whose painter is active on Image
    uint64_t Writes = 0;            // painters begun on Image, and replacements of it
    TQtRowInk* Ink = nullptr;       // what is known of its rows, for pixels kept between paints
};

void TQtRowInk::Reset(int32_t height, int32_t width) {
    Width = width;
    Right.assign(size_t(std::max(height, 0)), width);
    Colour.assign(size_t(std::max(height, 0)), 0);
}

void TQtRowInk::Mark(const QRect& r) {
    if (r.isEmpty()) return;
    const int32_t top = std::max(r.top(), 0), bottom = std::min(r.bottom(), int32_t(Right.size()) - 1);
    const int32_t right = std::min(r.right() + 1, Width);
    for (int32_t y = top; y <= bottom; ++y) Right[size_t(y)] = std::max(Right[size_t(y)], right);
}

namespace {

QImage NewImage(int32_t width, int32_t height, double ratio) {
    QImage image(std::max(1, qCeil(std::max(width, 0) * ratio)),
                 std::max(1, qCeil(std::max(height, 0) * ratio)), QImage::Format_RGB32);
    if (width <= 0 || height <= 0) image = QImage(0, 0, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    return image;
}

int32_t LogicalWidth(const TQtSurface& s) {
    return int32_t(std::lround(s.Image.width() / s.Ratio));
}
int32_t LogicalHeight(const TQtSurface& s) {
    return int32_t(std::lround(s.Image.height() / s.Ratio));
}

// The device pixel that stands for a logical pixel (the one under its centre).
QPoint DevicePixelOf(const TQtSurface& s, int32_t x, int32_t y) {
    return QPoint(std::min(s.Image.width() - 1, int((x + 0.5) * s.Ratio)),
                  std::min(s.Image.height() - 1, int((y + 0.5) * s.Ratio)));
}

// The last pixels read from a surface at a ratio above 1, with the device pixels they came from: a
// copy between two such surfaces (BitBlt reads, then blits) then keeps the full resolution.
struct TSharpRead {
    TImageData Logical;
    QImage Device;
};
thread_local TSharpRead tSharpRead;

} // namespace

std::shared_ptr<TQtSurface> MakeQtSurface(int32_t width, int32_t height, double devicePixelRatio) {
    auto s = std::make_shared<TQtSurface>();
    s->Ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    s->Image = NewImage(width, height, s->Ratio);
    return s;
}
std::shared_ptr<TQtSurface> WrapQtSurface(QImage&& pixels, TQtRowInk* ink) {
    auto s = std::make_shared<TQtSurface>();
    s->Image = std::move(pixels);
    if (ink && ink->Width == s->Image.width() && int32_t(ink->Right.size()) == s->Image.height())
        s->Ink = ink;
    return s;
}
QImage& SurfaceImage(TQtSurface& surface) {
    return surface.Image;
}
double SurfaceRatio(const TQtSurface& surface) {
    return surface.Ratio;
}
uint64_t SurfaceWrites(const TQtSurface& surface) {
    return surface.Writes;
}
void ResizeSurface(TQtSurface& surface, int32_t width, int32_t height, double devicePixelRatio) {
    EndSurfacePainter(surface);
    QImage next = NewImage(width, height, devicePixelRatio > 0 ? devicePixelRatio : 1);
    if (!next.isNull() && !surface.Image.isNull()) {
        QPainter p(&next);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPointF(0, 0), surface.Image);
    }
    surface.Image = next;
    surface.Ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    ++surface.Writes;
}

void EndSurfacePainter(TQtSurface& surface) {
    if (surface.Painting) surface.Painting->EndPainter();
}

// ---- raster operations --------------------------------------------------------------------------

namespace {

// The painter mode of a pen raster operation; Source modes also say which colour to paint.
struct TPenMode {
    QPainter::CompositionMode Mode = QPainter::CompositionMode_Source;
    enum { Pen, Black, White, NotPen, Nothing } Colour = Pen;
};

TPenMode PenMode(int32_t rop2) {
    using M = QPainter;
    switch (rop2) {
    case R2_BLACK:
        return {M::CompositionMode_Source, TPenMode::Black};
    case R2_WHITE:
        return {M::CompositionMode_Source, TPenMode::White};
    case R2_NOP:
        return {M::CompositionMode_Source, TPenMode::Nothing};
    case R2_NOTCOPYPEN:
        return {M::CompositionMode_Source, TPenMode::NotPen};
    case R2_NOT:
        return {M::RasterOp_NotDestination};
    case R2_XORPEN:
        return {M::RasterOp_SourceXorDestination};
    case R2_NOTXORPEN:
        return {M::RasterOp_NotSourceXorDestination};
    case R2_MASKPEN:
        return {M::RasterOp_SourceAndDestination};
    case R2_MERGEPEN:
        return {M::RasterOp_SourceOrDestination};
    case R2_NOTMASKPEN:
        return {M::RasterOp_NotSourceOrNotDestination};
    case R2_NOTMERGEPEN:
        return {M::RasterOp_NotSourceAndNotDestination};
    case R2_MASKNOTPEN:
        return {M::RasterOp_NotSourceAndDestination};
    case R2_MASKPENNOT:
        return {M::RasterOp_SourceAndNotDestination};
    case R2_MERGENOTPEN:
        return {M::RasterOp_NotSourceOrDestination};
    case R2_MERGEPENNOT:
        return {M::RasterOp_SourceOrNotDestination};
    default:
        return {M::CompositionMode_Source};
    }
}

// Sets the painter up for a pen operation; false when nothing is to be drawn. A device without
// raster operations copies the pen (paper is white, so masks and merges come out alike) and leaves
// inversions out.
bool SetupPen(QPainter& p, int32_t rop2, COLORREF color, bool raster, QColor& out) {
    TPenMode m = PenMode(rop2);
    if (m.Colour == TPenMode::Nothing) return false;
    if (!raster && m.Mode != QPainter::CompositionMode_Source) {
        if (rop2 == R2_NOT || rop2 == R2_XORPEN || rop2 == R2_NOTXORPEN) return false;
        m.Mode = QPainter::CompositionMode_Source;
    }
    p.setCompositionMode(m.Mode);
    switch (m.Colour) {
    case TPenMode::Black:
        out = QColor(0, 0, 0);
        break;
    case TPenMode::White:
        out = QColor(255, 255, 255);
        break;
    case TPenMode::NotPen:
        out = ToQColor(~color & 0xFFFFFF);
        break;
    default:
        out = ToQColor(color);
        break;
    }
    return true;
}

// Blit operations that a painter does itself over source and destination.
std::optional<QPainter::CompositionMode> BlitMode(uint32_t rop3) {
    using M = QPainter;
    switch (rop3) {
    case SRCCOPY:
        return M::CompositionMode_Source;
    case SRCPAINT:
        return M::RasterOp_SourceOrDestination;
    case SRCAND:
        return M::RasterOp_SourceAndDestination;
    case SRCINVERT:
        return M::RasterOp_SourceXorDestination;
    case SRCERASE:
        return M::RasterOp_SourceAndNotDestination;
    case NOTSRCCOPY:
        return M::RasterOp_NotSource;
    case NOTSRCERASE:
        return M::RasterOp_NotSourceAndNotDestination;
    case MERGEPAINT:
        return M::RasterOp_NotSourceOrDestination;
    default:
        return std::nullopt;
    }
}

// Blit operations that use no source: the pen operation over the brush that does the same.
std::optional<int32_t> PatternRop2(uint32_t rop3) {
    switch (rop3) {
    case PATCOPY:
        return R2_COPYPEN;
    case PATINVERT:
        return R2_XORPEN;
    case DSTINVERT:
        return R2_NOT;
    case BLACKNESS:
        return R2_BLACK;
    case WHITENESS:
        return R2_WHITE;
    default:
        return std::nullopt;
    }
}

} // namespace

// ---- painting primitives ------------------------------------------------------------------------

template <class Base> void TQtPaintingDC<Base>::SetBaseClip(std::optional<QRegion> clip) {
    fBaseClip = std::move(clip);
    ClipChanged();
}

template <class Base> std::optional<QRegion> TQtPaintingDC<Base>::EffectiveClip() const {
    std::optional<QRegion> clip = fBaseClip;
    if (const auto& c = this->State().Clip) {
        QRegion r = ToQRegion(c->Rects());
        clip = clip ? *clip & r : r;
    }
    if (const std::optional<QRect> limit = DeviceLimit()) clip = clip ? *clip & *limit : QRegion(*limit);
    return clip;
}

template <class Base> bool TQtPaintingDC<Base>::ClipCovers(const TRect& r) const {
    // Each part of the clip on its own, without building their intersection (asked once a line).
    const QRect q = ToQRect(r);
    auto covers = [&q](const QRegion& region) {
        return region.rectCount() == 1 ? region.boundingRect().contains(q) : (QRegion(q) - region).isEmpty();
    };
    if (fBaseClip && !covers(*fBaseClip)) return false;
    if (const auto& c = this->State().Clip) {
        const std::vector<TRect>& rects = c->Rects();
        if (rects.size() == 1 ? IntersectRect(rects.front(), r) != r : !covers(ToQRegion(rects)))
            return false;
    }
    const std::optional<QRect> limit = DeviceLimit();
    return !limit || limit->contains(q);
}

template <class Base> void TQtPaintingDC<Base>::ApplyClip(QPainter& p) const {
    const std::optional<QRegion> clip = EffectiveClip();
    if (clip && clip->rectCount() == 1)
        p.setClipRect(clip->boundingRect());
    else if (clip)
        p.setClipRegion(*clip);
    else
        p.setClipping(false);
}

template <class Base> void TQtPaintingDC<Base>::ClipChanged() {
    if (QPainter* p = Painter()) ApplyClip(*p);
}

template <class Base> void TQtPaintingDC<Base>::FillDeviceRect(const TRect& r, COLORREF color, int32_t rop2) {
    if (r.IsEmpty()) return;
    QPainter* p = Painter();
    QColor c;
    if (!p || !SetupPen(*p, rop2, color, RasterDevice(), c)) return;
    p->fillRect(ToQRect(r), c);
}

template <class Base>
void TQtPaintingDC<Base>::FillSegments(TPoint a, TPoint b, const TLogPen& pen, int32_t rop2) {
    const bool horizontal = a.y == b.y;
    const int32_t length = horizontal ? std::abs(b.x - a.x) : std::abs(b.y - a.y);
    const int32_t step = (horizontal ? b.x - a.x : b.y - a.y) > 0 ? 1 : -1;
    const int32_t width = std::max(1, pen.Width);
    const int32_t across = (horizontal ? a.y : a.x) - width / 2;
    std::vector<int32_t> dashes = width == 1 ? PenDashPattern(pen.Style) : std::vector<int32_t>{};
    if (dashes.empty()) dashes = {length};
    int32_t pos = 0;
    for (size_t i = 0; pos < length; i = (i + 1) % dashes.size()) {
        int32_t run = std::min(dashes[i], length - pos);
        if (i % 2 == 0) {
            // pixels pos .. pos + run − 1 along the line, from the start point in its direction
            int32_t from = (horizontal ? a.x : a.y) + step * pos;
            int32_t to = from + step * (run - 1);
            int32_t lo = std::min(from, to), hi = std::max(from, to) + 1;
            TRect seg =
                horizontal ? TRect(lo, across, hi, across + width) : TRect(across, lo, across + width, hi);
            FillDeviceRect(seg, pen.Color, rop2);
        }
        pos += run;
    }
}

template <class Base>
void TQtPaintingDC<Base>::DrawDeviceLine(TPoint a, TPoint b, const TLogPen& pen, int32_t rop2) {
    if (pen.Style == PS_NULL || a == b) return;
    if (a.x == b.x || a.y == b.y) return FillSegments(a, b, pen, rop2);
    QPainter* p = Painter();
    QColor c;
    if (!p || !SetupPen(*p, rop2, pen.Color, RasterDevice(), c)) return;
    const int32_t width = std::max(1, pen.Width);
    QPen qpen(c, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    if (width == 1) {
        const std::vector<int32_t>& d = PenDashPattern(pen.Style);
        if (!d.empty()) qpen.setDashPattern(QList<qreal>(d.begin(), d.end()));
    }
    p->setPen(qpen);
    const double half = width % 2 ? 0.5 : 0.0;
    p->drawLine(QPointF(a.x + half, a.y + half), QPointF(b.x + half, b.y + half));
}

quint32 TGlyphPages::LookUp(const QRawFont& raw, char16_t c) {
    if (fPages.empty()) fPages.resize(256);
    auto& page = fPages[c >> 8];
    if (!page) {
        page = std::make_unique<std::array<quint32, 256>>();
        page->fill(kUnknown);
    }
    quint32& g = (*page)[c & 0xFF];
    const QChar ch(c);
    int n = 1;
    g = 0;
    if (!raw.glyphIndexesForChars(&ch, 1, &g, &n) || n != 1) g = 0;
    return g;
}

namespace {

// Where a glyph drawn at a pen position changes pixels (relative to the pen), found once.
struct TGlyphBox {
    enum : uint8_t { Unknown, Known, Unbounded } State = Unknown;
    int16_t Dx = 0, Dy = 0, W = 0, H = 0;
};

// A raw font with its glyphs by character and their boxes.
struct TRawFont {
    QRawFont Raw;
    TGlyphPages Pages;
    std::vector<TGlyphBox> Boxes; // by glyph index

    // The glyph of c, 0 for none.
    quint32 Glyph(char16_t c) { return Pages.Glyph(Raw, c); }
};

// The raw font of a font, made once on the user-interface thread (the only one that draws).
TRawFont& RawFontOf(const TQtFont& font) {
    static std::map<const TQtFont*, TRawFont> raw;
    auto it = raw.find(&font);
    if (it == raw.end()) it = raw.emplace(&font, TRawFont{QRawFont::fromFont(font.Font), {}, {}}).first;
    return it->second;
}

// The raw font of a font for a device of another resolution (a printer): its em in device pixels.
TRawFont& DeviceRawFontOf(const TQtFont& font) {
    static std::map<std::pair<const TQtFont*, double>, TRawFont> raw;
    const double em = std::max(font.Em, 1.0);
    auto it = raw.find({&font, em});
    if (it == raw.end()) {
        QRawFont r = RawFontOf(font).Raw;
        if (r.isValid()) r.setPixelSize(em);
        it = raw.emplace(std::make_pair(&font, em), TRawFont{r, {}, {}}).first;
    }
    return it->second;
}

// Draws a run of characters that map one to one on glyphs (no surrogates, no zero-width marks) as
// one glyph run; false leaves the run to be drawn character by character.
bool DrawGlyphs(QPainter& p, const TQtFont& font, const TTextRun& run, bool otherDevice) {
    for (int32_t i = 0; i < run.Count; ++i) {
        const char16_t c = run.Text[i];
        if ((c >= 0xD800 && c <= 0xDFFF) || (c >= 32 && run.Dx[size_t(i)] == 0)) return false;
    }
    TRawFont& raw = otherDevice ? DeviceRawFontOf(font) : RawFontOf(font);
    if (!raw.Raw.isValid()) return false;
    // The lists keep their room from run to run (a window of text draws hundreds of runs).
    thread_local QList<quint32> glyphs;
    thread_local QList<QPointF> positions;
    glyphs.clear();
    positions.clear();
    for (int32_t i = 0; i < run.Count; ++i) {
        const char16_t c = run.Text[i];
        if (c <= 32) continue;
        const quint32 g = raw.Glyph(c);
        if (g == 0) return false;
        glyphs.push_back(g);
        positions.push_back(QPointF(run.X[size_t(i)], run.Baseline));
    }
    if (glyphs.isEmpty()) return true;
    QGlyphRun gr;
    gr.setRawFont(raw.Raw);
    gr.setGlyphIndexes(glyphs);
    gr.setPositions(positions);
    p.drawGlyphRun(QPointF(0, 0), gr);
    return true;
}

// ---- glyphs composed once on a colour ----

// The canvas a single glyph is drawn on to see what it changes: the pen stands far enough from every
// edge for any glyph of the font's size.
struct TGlyphCanvas {
    QSize Size;
    QPoint Pen;
};

TGlyphCanvas GlyphCanvas(const TRawFont& raw) {
    const int m = qCeil(std::max(raw.Raw.pixelSize(), 1.0)) + 4;
    return {QSize(4 * m, 4 * m), QPoint(2 * m, 2 * m)};
}

// A glyph drawn as the device contexts draw text, alone on a canvas of the colour bg.
QImage DrawLoneGlyph(const TRawFont& raw, quint32 glyph, QRgb fg, QRgb bg) {
    const TGlyphCanvas c = GlyphCanvas(raw);
    QImage canvas(c.Size, QImage::Format_RGB32);
    canvas.setDotsPerMeterX(3780);
    canvas.setDotsPerMeterY(3780);
    canvas.fill(bg);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(QColor::fromRgb(fg));
    QGlyphRun gr;
    gr.setRawFont(raw.Raw);
    gr.setGlyphIndexes({glyph});
    gr.setPositions({QPointF(c.Pen)});
    p.drawGlyphRun(QPointF(0, 0), gr);
    p.end();
    return canvas;
}

// The pixels of image that differ from bg; null when none.
QRect ChangedPixels(const QImage& image, QRgb bg) {
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x] != bg) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

const TGlyphBox& GlyphBox(TRawFont& raw, quint32 glyph) {
    if (raw.Boxes.size() <= glyph) raw.Boxes.resize(size_t(glyph) + 1);
    TGlyphBox& box = raw.Boxes[glyph];
    if (box.State != TGlyphBox::Unknown) return box;
    // Light on dark and dark on light: together they show every pixel the glyph may change.
    const QRect a = ChangedPixels(DrawLoneGlyph(raw, glyph, 0xFF000000, 0xFFFFFFFF), 0xFFFFFFFF);
    const QRect b = ChangedPixels(DrawLoneGlyph(raw, glyph, 0xFFFFFFFF, 0xFF000000), 0xFF000000);
    const QRect both = a | b;
    const TGlyphCanvas c = GlyphCanvas(raw);
    box.State = TGlyphBox::Known;
    if (!both.isEmpty()) {
        if (both.left() == 0 || both.top() == 0 || both.right() == c.Size.width() - 1 ||
            both.bottom() == c.Size.height() - 1) {
            box.State = TGlyphBox::Unbounded;
        } else {
            box.Dx = int16_t(both.left() - c.Pen.x());
            box.Dy = int16_t(both.top() - c.Pen.y());
            box.W = int16_t(both.width());
            box.H = int16_t(both.height());
        }
    }
    return box;
}

// The glyphs of a raw font in one colour over another, each composed once: by glyph index, the
// offset of its box's pixels (row by row) in Pixels, or a negative mark.
struct TGlyphCells {
    static constexpr int32_t kUnknown = -1, kUnusable = -2;
    std::vector<int32_t> Offset;
    std::vector<QRgb> Pixels;
};

struct TGlyphCellKey {
    const TRawFont* Raw;
    QRgb Fg, Bg;
    bool operator<(const TGlyphCellKey& o) const {
        return std::tie(Raw, Fg, Bg) < std::tie(o.Raw, o.Fg, o.Bg);
    }
};

// The cells made so far (on the user-interface thread, the only one that draws), and their pixels.
struct TGlyphCellCache {
    std::map<TGlyphCellKey, TGlyphCells> Tables;
    size_t Pixels = 0;
    static constexpr size_t kMaxPixels = size_t(4) << 20;
};

TGlyphCellCache& GlyphCells() {
    static TGlyphCellCache cache;
    return cache;
}

// The composed pixels of a glyph whose box is known; null when drawing it alone changes pixels
// outside its box in these colours.
const QRgb* GlyphCell(TGlyphCells& cells, TRawFont& raw, quint32 glyph, const TGlyphBox& box, QRgb fg,
                      QRgb bg) {
    if (cells.Offset.size() <= glyph) cells.Offset.resize(size_t(glyph) + 1, TGlyphCells::kUnknown);
    int32_t& at = cells.Offset[glyph];
    if (at == TGlyphCells::kUnknown) {
        const QImage canvas = DrawLoneGlyph(raw, glyph, fg, bg);
        const TGlyphCanvas c = GlyphCanvas(raw);
        const QRect r(c.Pen + QPoint(box.Dx, box.Dy), QSize(box.W, box.H));
        const QRect changed = ChangedPixels(canvas, bg);
        if (!changed.isEmpty() && !r.contains(changed)) {
            at = TGlyphCells::kUnusable;
        } else {
            at = int32_t(cells.Pixels.size());
            for (int y = r.top(); y <= r.bottom(); ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y)) + r.left();
                cells.Pixels.insert(cells.Pixels.end(), row, row + r.width());
            }
            GlyphCells().Pixels += size_t(r.width()) * size_t(r.height());
        }
    }
    return at >= 0 ? cells.Pixels.data() + at : nullptr;
}

// The characters of a run as glyphs (none for characters up to the space, which draw nothing);
// false when the run has characters that do not map one to one on glyphs.
bool RunGlyphs(TRawFont& raw, const TTextRun& run, std::vector<quint32>& glyphs) {
    glyphs.clear();
    for (int32_t i = 0; i < run.Count; ++i) {
        const char16_t c = run.Text[i];
        if ((c >= 0xD800 && c <= 0xDFFF) || (c >= 32 && run.Dx[size_t(i)] == 0)) return false;
        if (c <= 32) {
            glyphs.push_back(0);
            continue;
        }
        const quint32 g = raw.Glyph(c);
        if (g == 0) return false;
        glyphs.push_back(g);
    }
    return true;
}

} // namespace

template <class Base> void TQtPaintingDC<Base>::DrawTextRun(const TTextRun& run) {
    QPainter* p = Painter();
    if (!p) return;
    const TQtFont& font = QtFont(run.Font);
    p->setCompositionMode(QPainter::CompositionMode_Source);
    if (run.OpaqueRect && !run.OpaqueRect->IsEmpty())
        p->fillRect(ToQRect(*run.OpaqueRect), ToQColor(run.BkColor));
    p->save();
    if (run.ClipRect)
        p->setClipRect(ToQRect(*run.ClipRect), p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    if (run.OpaqueBackground && run.Width > 0)
        p->fillRect(QRect(run.Left, run.Top, run.Width, run.Metrics.tmHeight), ToQColor(run.BkColor));
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setFont(DeviceDpi() == 96 ? font.Font : QtFontForDpi(font, DeviceDpi()));
    p->setPen(ToQColor(run.TextColor));
    // Plain characters go out as one run of glyphs at their cells, so the text is not shaped again
    // character by character (a window of text is thousands of them).
    if (!DrawGlyphs(*p, font, run, DeviceDpi() != 96)) {
        // Each character sits in its own cell; marks and the second half of a surrogate pair
        // (advance 0) go with the character before them.
        for (int32_t i = 0; i < run.Count;) {
            int32_t j = i + 1;
            while (j < run.Count && run.Dx[size_t(j)] == 0 && run.Text[j] >= 32) ++j;
            char16_t c = run.Text[i];
            if (c > 32) p->drawText(QPointF(run.X[size_t(i)], run.Baseline), ToQString(run.Text + i, j - i));
            i = j;
        }
    }
    const QColor ink = ToQColor(run.TextColor);
    if (run.Font.Style.Contains(fsUnderline) && run.Width > 0)
        p->fillRect(QRectF(run.Left, run.Baseline + std::round(font.UnderlinePos), run.Width,
                           std::round(font.LineWidth)),
                    ink);
    if (run.Font.Style.Contains(fsStrikeOut) && run.Width > 0)
        p->fillRect(QRectF(run.Left, run.Baseline - std::round(font.StrikeOutPos), run.Width,
                           std::round(font.LineWidth)),
                    ink);
    p->restore();
}

template <class Base>
void TQtPaintingDC<Base>::Combine(const TRect& dest, const TImageData& src, const TRect& srcRect,
                                  uint32_t rop3, COLORREF brush) {
    TImageData d = this->ReadPixels(dest);
    for (int32_t y = 0; y < d.Height; ++y)
        for (int32_t x = 0; x < d.Width; ++x) {
            uint32_t s = 0;
            if (!src.Empty() && !srcRect.IsEmpty()) {
                int32_t sx = std::clamp(srcRect.Left + x * srcRect.Width() / d.Width, 0, src.Width - 1);
                int32_t sy = std::clamp(srcRect.Top + y * srcRect.Height() / d.Height, 0, src.Height - 1);
                s = src.At(sx, sy);
            }
            d.At(x, y) = OpaquePixel(ApplyRop3(rop3, brush, s, d.At(x, y)));
        }
    QPainter* p = Painter();
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->drawImage(ToQRect(dest), ToQImage(d));
}

template <class Base>
void TQtPaintingDC<Base>::BlitImage(const TRect& dest, const TImageData& src, const TRect& srcRect,
                                    uint32_t rop3, COLORREF brush) {
    if (dest.IsEmpty()) return;
    QPainter* p = Painter();
    if (!p) return;
    if (auto rop2 = PatternRop2(rop3)) return FillDeviceRect(dest, brush, *rop2);
    auto mode = BlitMode(rop3);
    if (!mode && !RasterDevice()) mode = QPainter::CompositionMode_Source;
    if (!mode) return Combine(dest, src, srcRect, rop3, brush);
    if (!RasterDevice()) mode = QPainter::CompositionMode_Source;
    QImage image;
    QRectF from(ToQRect(srcRect));
    if (!tSharpRead.Device.isNull() && srcRect == TRect(0, 0, src.Width, src.Height) &&
        tSharpRead.Logical == src) {
        image = tSharpRead.Device;
        from = QRectF(0, 0, image.width(), image.height());
    } else {
        image = ToQImage(src).convertToFormat(QImage::Format_RGB32);
    }
    p->setCompositionMode(*mode);
    p->drawImage(QRectF(ToQRect(dest)), image, from);
}

template <class Base>
bool TQtPaintingDC<Base>::CopyDeviceRect(const TRect& dest, const TDeviceContext& src, const TRect& srcRect,
                                         uint32_t rop3) {
    const auto* from = dynamic_cast<const TQtImageDC*>(&src);
    if (!from || rop3 != SRCCOPY || static_cast<const TDeviceContext*>(from) == this || dest.IsEmpty())
        return false;
    // A bitmap bound over the destination composed its pixels there already.
    if (from->LiesOver(*this, dest, srcRect)) return true;
    if (from->Bound()) return false;
    // Parts outside the source read as black in the general copy: only copies from inside come here.
    if (!TRect(0, 0, from->Width(), from->Height()).Contains(srcRect.TopLeft()) ||
        srcRect.Right > from->Width() || srcRect.Bottom > from->Height())
        return false;
    const QImage& image = from->QtImage();
    if (&image == RasterImage()) return false;
    QPainter* p = Painter();
    if (!p) return false;
    const double r = image.devicePixelRatio();
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->drawImage(QRectF(ToQRect(dest)), image,
                 QRectF(srcRect.Left * r, srcRect.Top * r, srcRect.Width() * r, srcRect.Height() * r));
    return true;
}

template <class Base>
void TQtPaintingDC<Base>::DrawImage(const TRect& dest, const TImageData& src, const TRect& srcRect) {
    QPainter* p = Painter();
    if (!p || dest.IsEmpty() || src.Empty()) return;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->drawImage(QRectF(ToQRect(dest)), ToQImage(src), QRectF(ToQRect(srcRect)));
}

template class TQtPaintingDC<TBitmapDeviceContext>;
template class TQtPaintingDC<TDeviceContext>;

// ---- image device contexts ----------------------------------------------------------------------

TQtImageDC::TQtImageDC(int32_t width, int32_t height, double devicePixelRatio)
    : fSurface(MakeQtSurface(width, height, devicePixelRatio)) {}

TQtImageDC::TQtImageDC(std::shared_ptr<TQtSurface> surface) : fSurface(std::move(surface)) {}

TQtImageDC::~TQtImageDC() {
    EndPainter();
}

void TQtImageDC::EndPainter() {
    Forget();
    if (!fPainter) return;
    fPainter->end();
    fPainter.reset();
    if (Target().Painting == this) Target().Painting = nullptr;
}

QPainter* TQtImageDC::Painter() {
    if (fPainter) return fPainter.get();
    TQtSurface& s = Target();
    if (s.Image.isNull()) return nullptr;
    EndSurfacePainter(s);
    fPainter = std::make_unique<QPainter>(&s.Image);
    ++s.Writes;
    fPainter->setRenderHint(QPainter::Antialiasing, false);
    fPainter->setRenderHint(QPainter::TextAntialiasing, true);
    s.Painting = this;
    if (fBound) fPainter->translate(fBoundAt);
    ApplyClip(*fPainter);
    return fPainter.get();
}

std::optional<QRect> TQtImageDC::DeviceLimit() const {
    if (!fBound) return std::nullopt;
    return QRect(0, 0, Width(), Height());
}

bool TQtImageDC::BindDevice(TDeviceContext& dest, TPoint at) {
    Forget();
    auto* to = dynamic_cast<TQtImageDC*>(&dest);
    const TRect band(at.x, at.y, at.x + Width(), at.y + Height());
    // Only whole pixels of the same size line up; the band must not reach past what dest may draw on.
    if (!to || to == this || to->fBound || fSurface->Ratio != 1 || to->fSurface->Ratio != 1 ||
        !to->DeviceBounds().Contains(band.TopLeft()) || band.Right > to->Width() ||
        band.Bottom > to->Height() || !to->ClipCovers(band)) {
        UnbindDevice();
        return false;
    }
    if (fBound != to->fSurface) {
        UnbindDevice();
        EndPainter(); // a painter on the own pixels
        fBound = to->fSurface;
    }
    fBoundAt = ToQPoint(at);
    if (fPainter) {
        fPainter->resetTransform();
        fPainter->translate(fBoundAt);
        ApplyClip(*fPainter);
    }
    return true;
}

void TQtImageDC::UnbindDevice() {
    if (!fBound) return;
    EndPainter();
    fBound.reset();
}

bool TQtImageDC::LiesOver(const TDeviceContext& dest, const TRect& destRect, const TRect& srcRect) const {
    const auto* to = dynamic_cast<const TQtImageDC*>(&dest);
    if (!fBound || !to || to->fSurface != fBound || srcRect != DeviceBounds() ||
        destRect != TRect(fBoundAt.x(), fBoundAt.y(), fBoundAt.x() + Width(), fBoundAt.y() + Height()))
        return false;
    return to->ClipCovers(destRect);
}

const QImage& TQtImageDC::QtImage() const {
    return Target().Image;
}

int32_t TQtImageDC::Width() const {
    return LogicalWidth(*fSurface);
}
int32_t TQtImageDC::Height() const {
    return LogicalHeight(*fSurface);
}

void TQtImageDC::Resize(int32_t width, int32_t height) {
    UnbindDevice();
    ResizeSurface(*fSurface, width, height, fSurface->Ratio);
}

TImageData TQtImageDC::ReadPixels(const TRect& r) const {
    TImageData out(r.Width(), r.Height(), 0xFF000000);
    const TQtSurface& s = Target();
    const int32_t w = Width(), h = Height();
    if (s.Ratio == 1 && s.Image.depth() == 32) {
        // One logical pixel is one device pixel: whole rows at a time (a line copy reads thousands).
        const int32_t dx = fBound ? fBoundAt.x() : 0, dy = fBound ? fBoundAt.y() : 0;
        for (int32_t y = 0; y < out.Height; ++y) {
            const int32_t ly = r.Top + y;
            if (ly < 0 || ly >= h) continue;
            const QRgb* row = reinterpret_cast<const QRgb*>(s.Image.constScanLine(ly + dy)) + dx;
            for (int32_t x = std::max(0, -r.Left), end = std::min(out.Width, w - r.Left); x < end; ++x)
                out.At(x, y) = OpaquePixel(FromQRgb(row[r.Left + x]));
        }
        return out;
    }
    for (int32_t y = 0; y < out.Height; ++y)
        for (int32_t x = 0; x < out.Width; ++x) {
            int32_t lx = r.Left + x, ly = r.Top + y;
            if (lx < 0 || ly < 0 || lx >= w || ly >= h) continue;
            QPoint d = DevicePixelOf(s, lx, ly);
            out.At(x, y) = OpaquePixel(FromQRgb(s.Image.pixel(d)));
        }
    if (s.Ratio != 1 && !out.Empty()) {
        QRect dev(qFloor(r.Left * s.Ratio), qFloor(r.Top * s.Ratio), qCeil(r.Width() * s.Ratio),
                  qCeil(r.Height() * s.Ratio));
        tSharpRead.Device = s.Image.copy(dev);
        tSharpRead.Device.setDevicePixelRatio(s.Ratio);
        tSharpRead.Logical = out;
    }
    return out;
}

TImageData TQtImageDC::Image() const {
    if (fSurface->Ratio == 1 && !fBound) {
        TImageData out = FromQImage(fSurface->Image);
        for (uint32_t& p : out.Pixels) p |= 0xFF000000u;
        return out;
    }
    return ReadPixels(DeviceBounds());
}

void TQtImageDC::SetImage(const TImageData& image) {
    UnbindDevice();
    EndSurfacePainter(*fSurface);
    QImage next = NewImage(image.Width, image.Height, fSurface->Ratio);
    if (!next.isNull()) {
        QPainter p(&next);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        QImage src = ToQImage(image).convertToFormat(QImage::Format_RGB32);
        p.drawImage(QRectF(0, 0, image.Width, image.Height), src);
    }
    fSurface->Image = next;
    ++fSurface->Writes;
}

COLORREF TQtImageDC::GetDevicePixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
    if (fBound) return FromQRgb(fBound->Image.pixel(QPoint(x, y) + fBoundAt));
    return FromQRgb(fSurface->Image.pixel(DevicePixelOf(*fSurface, x, y)));
}

// ---- known colours and composed glyphs ------------------------------------------------------------

namespace {

// Whether a (not empty) lies inside b.
inline bool Inside(const QRect& a, const QRect& b) {
    return a.left() >= b.left() && a.right() <= b.right() && a.top() >= b.top() && a.bottom() <= b.bottom();
}

// Whether two rectangles share a pixel.
inline bool Meets(const QRect& a, const QRect& b) {
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom() &&
           !a.isEmpty() && !b.isEmpty();
}

} // namespace

std::optional<QRect> TQtImageDC::SimpleClip() const {
    const QRect own(0, 0, Width(), Height());
    const std::optional<QRegion> clip = EffectiveClip();
    if (!clip) return own;
    if (clip->rectCount() > 1) return std::nullopt;
    return clip->boundingRect() & own;
}

void TQtImageDC::Carve(const QRect& r) {
    // A rectangle that r cuts leaves the columns beside r whole (text goes on beside what it drew)
    // and the rows above and below it.
    for (size_t i = 0; i < fUniform.size();) {
        const TUniform u = fUniform[i];
        if (!Meets(u.Rect, r)) {
            ++i;
            continue;
        }
        fUniform[i] = fUniform.back();
        fUniform.pop_back();
        const QRect e = u.Rect;
        const int l = std::max(e.left(), r.left()), rt = std::min(e.right(), r.right());
        const QRect pieces[] = {
            QRect(QPoint(e.left(), e.top()), QPoint(r.left() - 1, e.bottom())),
            QRect(QPoint(r.right() + 1, e.top()), QPoint(e.right(), e.bottom())),
            QRect(QPoint(l, e.top()), QPoint(rt, r.top() - 1)),
            QRect(QPoint(l, r.bottom() + 1), QPoint(rt, e.bottom())),
        };
        for (const QRect& q : pieces)
            if (q.isValid()) fUniform.push_back({q, u.Colour});
    }
    if (fUniform.size() > kKept) KeepLargest();
}

void TQtImageDC::CarveGlyph(size_t index, const QRect& r) {
    // The rest of the line goes on to the right; what is left of the glyph is kept when it is more
    // than the gap between two glyphs, and the slivers above and below it are let go.
    const QRect e = fUniform[index].Rect;
    fUniform[index].Rect.setLeft(r.right() + 1);
    if (r.left() - e.left() > kSliver)
        fUniform.push_back(
            {QRect(QPoint(e.left(), e.top()), QPoint(r.left() - 1, e.bottom())), fUniform[index].Colour});
    if (fUniform[index].Rect.isEmpty()) {
        fUniform[index] = fUniform.back();
        fUniform.pop_back();
    }
    if (fUniform.size() > kKept) KeepLargest();
}

void TQtImageDC::KeepLargest() {
    auto area = [](const TUniform& u) { return qint64(u.Rect.width()) * u.Rect.height(); };
    std::nth_element(fUniform.begin(), fUniform.begin() + kKept, fUniform.end(),
                     [&](const TUniform& a, const TUniform& b) { return area(a) > area(b); });
    fUniform.resize(kKept);
}

void TQtImageDC::NoteFill(const QRect& r, QRgb colour) {
    Carve(r);
    if (!r.isEmpty()) fUniform.push_back({r, colour});
}

void TQtImageDC::FillDeviceRect(const TRect& r, COLORREF color, int32_t rop2) {
    if (r.IsEmpty()) return;
    const QRect q = ToQRect(r);
    const std::optional<QRect> clip = rop2 == R2_COPYPEN ? SimpleClip() : std::nullopt;
    TQtSurface& s = Target();
    if (!clip || !s.Ink || s.Ratio != 1) {
        TQtPaintingDC::FillDeviceRect(r, color, rop2);
        Inked(q);
        if (!fPainter) return;
        if (clip)
            NoteFill(q & *clip, ToQColor(color).rgb());
        else
            Carve(q);
        return;
    }
    // Rows that hold the colour already from some column to their end are written only up to it.
    const QRgb c = ToQColor(color).rgb();
    const QRect f = q & *clip;
    if (f.isEmpty()) return;
    const QPoint shift = fBound ? fBoundAt : QPoint(0, 0);
    const QRect at = f.translated(shift);
    TQtRowInk& ink = *s.Ink;
    const bool toEnd = at.right() + 1 >= ink.Width;
    int32_t end = at.left();
    for (int32_t y = std::max(at.top(), 0); y <= std::min(at.bottom(), int32_t(ink.Right.size()) - 1); ++y) {
        const size_t i = size_t(y);
        const bool known = ink.Colour[i] == c && ink.Right[i] <= at.right() + 1;
        end = std::max(end, known ? std::min(ink.Right[i], at.right() + 1) : at.right() + 1);
    }
    if (at.top() < 0 || at.bottom() >= int32_t(ink.Right.size())) end = at.right() + 1;
    if (end > at.left()) {
        const TRect part(f.left(), f.top(), f.left() + (end - at.left()), f.bottom() + 1);
        TQtPaintingDC::FillDeviceRect(part, color, rop2);
    } else {
        Painter(); // the surface counts as written
    }
    for (int32_t y = std::max(at.top(), 0); y <= std::min(at.bottom(), int32_t(ink.Right.size()) - 1); ++y) {
        const size_t i = size_t(y);
        if (ink.Colour[i] == c && ink.Right[i] <= at.right() + 1)
            ink.Right[i] = std::min(ink.Right[i], at.left());
        else if (toEnd)
            ink.Colour[i] = c, ink.Right[i] = at.left();
        else
            ink.Right[i] = std::max(ink.Right[i], at.right() + 1);
    }
    if (fPainter) NoteFill(f, c);
}

void TQtImageDC::Inked(const QRect& r) {
    if (TQtRowInk* ink = Target().Ink) ink->Mark(fBound ? r.translated(fBoundAt) : r);
}

void TQtImageDC::DrawDeviceLine(TPoint a, TPoint b, const TLogPen& pen, int32_t rop2) {
    Forget();
    const int32_t w = std::max(1, pen.Width) + 1;
    Inked(QRect(QPoint(std::min(a.x, b.x) - w, std::min(a.y, b.y) - w),
                QPoint(std::max(a.x, b.x) + w, std::max(a.y, b.y) + w)));
    TQtPaintingDC::DrawDeviceLine(a, b, pen, rop2);
}

void TQtImageDC::BlitImage(const TRect& dest, const TImageData& src, const TRect& srcRect, uint32_t rop3,
                           COLORREF brush) {
    Forget();
    Inked(ToQRect(dest));
    TQtPaintingDC::BlitImage(dest, src, srcRect, rop3, brush);
}

void TQtImageDC::DrawImage(const TRect& dest, const TImageData& src, const TRect& srcRect) {
    Forget();
    Inked(ToQRect(dest));
    TQtPaintingDC::DrawImage(dest, src, srcRect);
}

bool TQtImageDC::CopyDeviceRect(const TRect& dest, const TDeviceContext& src, const TRect& srcRect,
                                uint32_t rop3) {
    // A bitmap bound over the destination drew there itself, and told what it drew.
    const auto* from = dynamic_cast<const TQtImageDC*>(&src);
    if (from && rop3 == SRCCOPY && from->LiesOver(*this, dest, srcRect)) return true;
    Forget();
    Inked(ToQRect(dest));
    return TQtPaintingDC::CopyDeviceRect(dest, src, srcRect, rop3);
}

void TQtImageDC::ClipChanged() {
    Forget();
    TQtPaintingDC::ClipChanged();
}

void TQtImageDC::DrawTextRun(const TTextRun& run) {
    if (CopyGlyphs(run)) return;
    Forget();
    // Glyphs may reach past their cells by about their size, on any side.
    const int32_t pad = run.Metrics.tmHeight + run.Metrics.tmMaxCharWidth;
    Inked(QRect(run.Left - pad, run.Top - pad, run.Width + 2 * pad, run.Metrics.tmHeight + 2 * pad));
    if (run.OpaqueRect) Inked(ToQRect(*run.OpaqueRect));
    for (int32_t i = 0; i < run.Count; ++i)
        if (run.Text[i] > 32) ++fBlendedGlyphs;
    TQtPaintingDC::DrawTextRun(run);
}

bool TQtImageDC::CopyGlyphs(const TTextRun& run) {
    if (fUniform.empty() || run.Count <= 0) return false;
    TQtSurface& s = Target();
    if (s.Ratio != 1 || s.Image.format() != QImage::Format_RGB32) return false;
    const TQtFont& font = QtFont(run.Font);
    TRawFont& raw = RawFontOf(font);
    if (!raw.Raw.isValid()) return false;
    thread_local std::vector<quint32> glyphs;
    if (!RunGlyphs(raw, run, glyphs)) return false;
    const std::optional<QRect> clip = SimpleClip();
    if (!clip) return false;
    QPainter* p = Painter();
    if (!p) return false;
    TGlyphCellCache& cache = GlyphCells();
    if (cache.Pixels > TGlyphCellCache::kMaxPixels) {
        cache.Tables.clear();
        cache.Pixels = 0;
    }

    // The same fills, in the same order, as the run drawn by Qt.
    const QColor bk = ToQColor(run.BkColor);
    if (run.OpaqueRect && !run.OpaqueRect->IsEmpty()) {
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->fillRect(ToQRect(*run.OpaqueRect), bk);
        Inked(ToQRect(*run.OpaqueRect));
        NoteFill(ToQRect(*run.OpaqueRect) & *clip, bk.rgb());
    }
    const QRect within = run.ClipRect ? *clip & ToQRect(*run.ClipRect) : *clip;
    if (run.OpaqueBackground && run.Width > 0) {
        const QRect r = QRect(run.Left, run.Top, run.Width, run.Metrics.tmHeight) & within;
        p->setCompositionMode(QPainter::CompositionMode_Source);
        if (!r.isEmpty()) p->fillRect(r, bk);
        Inked(r);
        NoteFill(r, bk.rgb());
    }

    // Each glyph whose box lies on one known colour is copied composed on it; the others are drawn
    // by Qt afterwards, and nothing copied later may lie over them, so the order makes no difference.
    const QRgb fg = ToQColor(run.TextColor).rgb();
    thread_local std::vector<int32_t> blended;
    blended.clear();
    uchar* bits = const_cast<uchar*>(s.Image.constBits());
    const qsizetype stride = s.Image.bytesPerLine();
    const QPoint shift = fBound ? fBoundAt : QPoint(0, 0);
    TGlyphCells* cells = nullptr;
    QRgb cellsBg = 0;
    for (int32_t i = 0; i < run.Count; ++i) {
        if (run.Text[i] <= 32) continue;
        const quint32 g = glyphs[size_t(i)];
        const TGlyphBox& box = GlyphBox(raw, g);
        if (box.State == TGlyphBox::Unbounded) {
            blended.push_back(i);
            Forget();
            const int32_t pad = 4 * (run.Metrics.tmHeight + run.Metrics.tmMaxCharWidth);
            Inked(QRect(run.X[size_t(i)] - pad, run.Top - pad, 2 * pad, run.Metrics.tmHeight + 2 * pad));
            continue;
        }
        if (box.W == 0) continue;
        const QRect r(run.X[size_t(i)] + box.Dx, run.Baseline + box.Dy, box.W, box.H);
        Inked(r);
        const TUniform* under = nullptr;
        if (Inside(r, within))
            for (const TUniform& u : fUniform)
                if (Inside(r, u.Rect)) {
                    under = &u;
                    break;
                }
        const QRgb* px = nullptr;
        if (under) {
            if (!cells || cellsBg != under->Colour) {
                cells = &cache.Tables[{&raw, fg, under->Colour}];
                cellsBg = under->Colour;
            }
            px = GlyphCell(*cells, raw, g, box, fg, under->Colour);
        }
        if (px) {
            // Rows of a few pixels: a plain loop beats a call per row.
            const QRect to = r.translated(shift);
            const int w = to.width();
            uchar* row = bits + to.top() * stride + qsizetype(to.left()) * 4;
            for (int y = 0; y < to.height(); ++y, row += stride, px += w) {
                auto* d = reinterpret_cast<QRgb*>(row);
                for (int x = 0; x < w; ++x) d[x] = px[x];
            }
            ++fCopiedGlyphs;
            CarveGlyph(size_t(under - fUniform.data()), r);
        } else {
            blended.push_back(i);
            Carve(r);
        }
    }

    const bool underline = run.Font.Style.Contains(fsUnderline) && run.Width > 0;
    const bool strikeOut = run.Font.Style.Contains(fsStrikeOut) && run.Width > 0;
    if (blended.empty() && !underline && !strikeOut) return true;
    p->save();
    if (run.ClipRect)
        p->setClipRect(ToQRect(*run.ClipRect), p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setFont(font.Font);
    p->setPen(ToQColor(run.TextColor));
    if (!blended.empty()) {
        thread_local QList<quint32> indexes;
        thread_local QList<QPointF> positions;
        indexes.clear();
        positions.clear();
        for (int32_t i : blended) {
            indexes.push_back(glyphs[size_t(i)]);
            positions.push_back(QPointF(run.X[size_t(i)], run.Baseline));
        }
        QGlyphRun gr;
        gr.setRawFont(raw.Raw);
        gr.setGlyphIndexes(indexes);
        gr.setPositions(positions);
        p->drawGlyphRun(QPointF(0, 0), gr);
        fBlendedGlyphs += uint64_t(blended.size());
    }
    const QColor ink = ToQColor(run.TextColor);
    auto line = [&](double y) {
        const QRectF r(run.Left, y, run.Width, std::round(font.LineWidth));
        p->fillRect(r, ink);
        Carve(r.toAlignedRect());
        Inked(r.toAlignedRect());
    };
    if (underline) line(run.Baseline + std::round(font.UnderlinePos));
    if (strikeOut) line(run.Baseline - std::round(font.StrikeOutPos));
    p->restore();
    return true;
}

// ---- the backend --------------------------------------------------------------------------------

COLORREF TQtGraphicsBackend::SystemColor(int32_t index) const {
    const QPalette pal = QGuiApplication::palette();
    using P = QPalette;
    auto c = [&](P::ColorRole role, P::ColorGroup group = P::Active) {
        return FromQColor(pal.color(group, role));
    };
    switch (index) {
    case 0:
        return c(P::Button); // scroll bar
    case 1:
        return c(P::Dark); // desktop
    case 2:
        return c(P::Highlight); // active caption
    case 3:
        return c(P::Highlight, P::Inactive); // inactive caption
    case 4:
        return c(P::Window); // menu
    case 5:
        return c(P::Base); // window
    case 6:
        return c(P::Shadow); // window frame
    case 7:
        return c(P::WindowText); // menu text
    case 8:
        return c(P::Text); // window text
    case 9:
        return c(P::HighlightedText); // caption text
    case 10:
        return c(P::Mid); // active border
    case 11:
        return c(P::Window); // inactive border
    case 12:
        return c(P::Dark); // application work space
    case 13:
        return c(P::Highlight); // highlight
    case 14:
        return c(P::HighlightedText); // highlight text
    case 15:
        return c(P::Button); // button face
    case 16:
        return c(P::Dark); // button shadow
    case 17:
        return c(P::Text, P::Disabled); // grey text
    case 18:
        return c(P::ButtonText); // button text
    case 19:
        return c(P::HighlightedText, P::Inactive);
    case 20:
        return c(P::Light); // button highlight
    case 21:
        return c(P::Shadow); // 3-D dark shadow
    case 22:
        return c(P::Midlight); // 3-D light
    case 23:
        return c(P::ToolTipText); // info text
    case 24:
        return c(P::ToolTipBase); // info background
    case 26:
        return c(P::Link); // hot light
    case 27:
        return FromQColor(pal.color(P::Active, P::Highlight).lighter(150));
    case 28:
        return FromQColor(pal.color(P::Inactive, P::Highlight).lighter(150));
    case 29:
        return c(P::Highlight); // menu highlight
    case 30:
        return c(P::Window); // menu bar
    default:
        return 0;
    }
}

TEXTMETRICW TQtGraphicsBackend::FontMetrics(const TLogFont& font) const {
    return QtFont(font).Metrics;
}

void TQtGraphicsBackend::MeasureChars(const TLogFont& font, const char16_t* text, int32_t count,
                                      int32_t* advances) const {
    std::lock_guard lock(gFontMutex);
    TFontEntry& e = FontEntry(font);
    std::optional<QFontMetricsF> fm;
    auto metrics = [&]() -> QFontMetricsF& {
        if (!fm) fm.emplace(e.Font.Font, &ReferenceDevice());
        return *fm;
    };
    for (int32_t i = 0; i < count; ++i) {
        char16_t c = text[i];
        if (c < 32) {
            advances[i] = 0;
        } else if (QChar::isHighSurrogate(c) && i + 1 < count && QChar::isLowSurrogate(text[i + 1])) {
            advances[i] = qRound(metrics().horizontalAdvance(ToQString(text + i, 2)));
            advances[++i] = 0;
        } else if (QChar::isSurrogate(c)) {
            advances[i] = 0;
        } else {
            if (e.Advances.empty()) e.Advances.assign(0x10000, -1);
            int16_t& a = e.Advances[c];
            if (a < 0) a = int16_t(std::clamp(qRound(metrics().horizontalAdvance(QChar(c))), 0, 32767));
            advances[i] = a;
        }
    }
}

std::unique_ptr<TBitmapDeviceContext> TQtGraphicsBackend::CreateBitmapDC(int32_t width, int32_t height) {
    double ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return std::make_unique<TQtImageDC>(width, height, ratio);
}

TImageData TQtGraphicsBackend::DecodeImage(const std::string& bytes) const {
    QImage image;
    if (image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), qsizetype(bytes.size())))
        return FromQImage(image);
    return TGraphicsBackend::DecodeImage(bytes);
}

TQtGraphicsBackend& QtGraphicsBackend() {
    static TQtGraphicsBackend backend;
    return backend;
}

} // namespace tk::qt
