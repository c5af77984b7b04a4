// Drawing through Qt: fonts and metrics from QFont/QFontMetricsF, device contexts over QPainter on a
// QImage (bitmaps and window surfaces) or on a QPrinter, and system colours from the palette.
//
// Coordinates are logical pixels. An image surface may carry a device pixel ratio above 1 (its QImage
// is that much larger), so text and lines drawn into it stay sharp on a high-density screen, while
// every pixel read answers in logical pixels.
#pragma once

#include "VelaMemo/toolkit/graphics/GraphicsBackend.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRegion>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QPrinter;

namespace tk::qt {

// A Qt font made for a logical font, with its metrics at logical pixels.
struct TQtFont {
    QFont Font;    // sized for a 96-dpi device (one point = 4/3 pixel)
    double Em = 0; // character height in pixels
    TEXTMETRICW Metrics;
    double UnderlinePos = 1, StrikeOutPos = 3, LineWidth = 1;
};
// The font for a logical font (made once, then cached; safe from any thread).
const TQtFont& QtFont(const TLogFont& font);
// The same font sized for a device of another resolution (a printer).
QFont QtFontForDpi(const TQtFont& font, double dpi);

// A pixel surface shared by the device contexts drawing on it (a window's or a bitmap's).
struct TQtSurface;

// Painting primitives over a QPainter, shared by the image and printer device contexts.
template <class Base> class TQtPaintingDC : public Base {
public:
    void FillDeviceRect(const TRect& r, COLORREF color, int32_t rop2) override;
    void DrawDeviceLine(TPoint a, TPoint b, const TLogPen& pen, int32_t rop2) override;
    void DrawTextRun(const TTextRun& run) override;
    void BlitImage(const TRect& dest, const TImageData& src, const TRect& srcRect, uint32_t rop3,
                   COLORREF brush) override;
    void DrawImage(const TRect& dest, const TImageData& src, const TRect& srcRect) override;
    void ClipChanged() override;
    // A plain copy from an image context paints its image directly.
    bool CopyDeviceRect(const TRect& dest, const TDeviceContext& src, const TRect& srcRect,
                        uint32_t rop3) override;

    // A hard limit under the clip region (device coordinates): the update region of a paint.
    void SetBaseClip(std::optional<QRegion> clip);

protected:
    // The painter, begun and clipped; null when there is nothing to paint on.
    virtual QPainter* Painter() = 0;
    // Whether the device combines pixels (raster operations); printers only copy.
    virtual bool RasterDevice() const = 0;
    // The image painted on, for a context over one.
    virtual const QImage* RasterImage() const { return nullptr; }
    // Resolution of the device, for sizing fonts.
    virtual double DeviceDpi() const { return 96; }
    // A rectangle (device coordinates) that nothing is drawn outside of, beside the clip.
    virtual std::optional<QRect> DeviceLimit() const { return std::nullopt; }
    // The region drawing may reach (device coordinates); none: anywhere.
    std::optional<QRegion> EffectiveClip() const;
    // Whether drawing may reach every pixel of r (device coordinates).
    bool ClipCovers(const TRect& r) const;
    void ApplyClip(QPainter& p) const;

private:
    std::optional<QRegion> fBaseClip;
    void FillSegments(TPoint a, TPoint b, const TLogPen& pen, int32_t rop2);
    void Combine(const TRect& dest, const TImageData& src, const TRect& srcRect, uint32_t rop3,
                 COLORREF brush);
};

// A device context over an image surface: a bitmap of its own, or the surface of a window.
class TQtImageDC : public TQtPaintingDC<TBitmapDeviceContext> {
public:
    // A white surface of its own.
    TQtImageDC(int32_t width, int32_t height, double devicePixelRatio = 1);
    // Draws on a shared surface (a window's); the surface outlives the context.
    explicit TQtImageDC(std::shared_ptr<TQtSurface> surface);
    ~TQtImageDC() override;

    int32_t Width() const override;
    int32_t Height() const override;
    void Resize(int32_t width, int32_t height) override;
    TImageData Image() const override;
    void SetImage(const TImageData& image) override;
    TImageData ReadPixels(const TRect& r) const override;
    COLORREF GetDevicePixel(int32_t x, int32_t y) const override;

    // Draws into another image context's surface, at `at`, while composing what goes there whole.
    bool BindDevice(TDeviceContext& dest, TPoint at) override;
    void UnbindDevice() override;
    // Whether this context, bound, already lies exactly over dest's destRect (device coordinates)
    // with the whole of it, inside dest's clip.
    bool LiesOver(const TDeviceContext& dest, const TRect& destRect, const TRect& srcRect) const;
    bool Bound() const { return fBound != nullptr; }

    // The surface image (device pixels, with its device pixel ratio).
    const QImage& QtImage() const;
    // Ends the painter so that the image may be read or replaced.
    void EndPainter();

    // Solid fills are remembered while the painter lasts: a text run over a remembered fill copies
    // each glyph composed on that colour once, instead of blending it again; the pixels are those Qt
    // draws. Any other drawing, a clip change or the painter's end forgets what it may have covered.
    void FillDeviceRect(const TRect& r, COLORREF color, int32_t rop2) override;
    void DrawDeviceLine(TPoint a, TPoint b, const TLogPen& pen, int32_t rop2) override;
    void DrawTextRun(const TTextRun& run) override;
    void BlitImage(const TRect& dest, const TImageData& src, const TRect& srcRect, uint32_t rop3,
                   COLORREF brush) override;
    void DrawImage(const TRect& dest, const TImageData& src, const TRect& srcRect) override;
    bool CopyDeviceRect(const TRect& dest, const TDeviceContext& src, const TRect& srcRect,
                        uint32_t rop3) override;
    void ClipChanged() override;
    // The glyphs of text runs drawn by copies of composed glyphs, and by Qt, since the context was made.
    uint64_t CopiedGlyphs() const { return fCopiedGlyphs; }
    uint64_t BlendedGlyphs() const { return fBlendedGlyphs; }

protected:
    QPainter* Painter() override;
    bool RasterDevice() const override { return true; }
    const QImage* RasterImage() const override { return &QtImage(); }
    std::optional<QRect> DeviceLimit() const override;

private:
    std::shared_ptr<TQtSurface> fSurface;
    std::unique_ptr<QPainter> fPainter;
    // While bound: the surface drawn on instead of fSurface, and where this context's pixels lie on it.
    std::shared_ptr<TQtSurface> fBound;
    QPoint fBoundAt;
    TQtSurface& Target() const { return fBound ? *fBound : *fSurface; }
    // Rectangles (device coordinates, inside the clip) known to hold one colour each.
    struct TUniform {
        QRect Rect;
        QRgb Colour;
    };
    std::vector<TUniform> fUniform;
    uint64_t fCopiedGlyphs = 0, fBlendedGlyphs = 0;
    // The clip as one rectangle inside the device, when it is one.
    std::optional<QRect> SimpleClip() const;
    void NoteFill(const QRect& r, QRgb colour);
    // The surface's row knowledge, if it keeps one, learns that r (device coordinates) was drawn on.
    void Inked(const QRect& r);
    // A few large pieces are worth keeping; slivers between glyphs are not.
    static constexpr size_t kKept = 8;
    static constexpr int kSliver = 16;
    // r no longer holds what was known of it.
    void Carve(const QRect& r);
    // Carve for a glyph drawn inside fUniform[index].
    void CarveGlyph(size_t index, const QRect& r);
    void KeepLargest();
    void Forget() { fUniform.clear(); }
    // Draws a run by copies where it lies on known colours; false when the run is left to Qt whole.
    bool CopyGlyphs(const TTextRun& run);
};

// What is known of the rows of pixels that a surface keeps from one paint to the next: from
// Right[y] on, row y holds Colour[y] alone (nothing is known where Right[y] reaches the width). A fill
// of that colour to the row's end then writes only up to Right[y]. Every drawing on the surface widens
// what it covers; the owner of the pixels forgets it all when anything else may have changed them.
struct TQtRowInk {
    std::vector<int32_t> Right;
    std::vector<QRgb> Colour;
    int32_t Width = 0;
    // Nothing known, for rows of a width.
    void Reset(int32_t height, int32_t width);
    void Reset() { Reset(int32_t(Right.size()), Width); }
    // r (surface pixels) may hold anything now.
    void Mark(const QRect& r);
};

// The glyph of each character of the basic plane in a raw font, looked up once, kept in pages of 256
// characters made as a text first uses them.
class TGlyphPages {
public:
    // The glyph of c in raw, 0 for none.
    quint32 Glyph(const QRawFont& raw, char16_t c) {
        if (!fPages.empty())
            if (const auto& page = fPages[c >> 8]) {
                const quint32 g = (*page)[c & 0xFF];
                if (g != kUnknown) return g;
            }
        return LookUp(raw, c);
    }

private:
    static constexpr quint32 kUnknown = 0xFFFFFFFF;
    quint32 LookUp(const QRawFont& raw, char16_t c);
    std::vector<std::unique_ptr<std::array<quint32, 256>>> fPages; // 256 of them once used
};

// Makes a surface of a logical size (white) at a device pixel ratio.
std::shared_ptr<TQtSurface> MakeQtSurface(int32_t width, int32_t height, double devicePixelRatio);
// A surface over pixels that someone else owns (an image made over their memory, ratio 1): drawing
// on it draws on them. The pixels must outlive every context drawing on it.
std::shared_ptr<TQtSurface> WrapQtSurface(QImage&& pixels, TQtRowInk* ink = nullptr);
// The surface's image, its logical size and ratio.
QImage& SurfaceImage(TQtSurface& surface);
double SurfaceRatio(const TQtSurface& surface);
// Counts the painters begun on the surface and the replacements of its image: an unchanged count
// means unchanged pixels.
uint64_t SurfaceWrites(const TQtSurface& surface);
// Gives the surface a new logical size and ratio, keeping the pixels that still fit (new ones white).
void ResizeSurface(TQtSurface& surface, int32_t width, int32_t height, double devicePixelRatio);
// Ends whatever painter draws on the surface now.
void EndSurfacePainter(TQtSurface& surface);

// A device context drawing on a QPrinter's current page through the printer's painter.
class TQtPrinterDC : public TQtPaintingDC<TDeviceContext> {
public:
    // painter is active on printer; both outlive the context.
    TQtPrinterDC(QPrinter& printer, QPainter& painter);
    // Draws the text still held back.
    ~TQtPrinterDC() override;
    TRect DeviceBounds() const override;
    int32_t DeviceCaps(int32_t index) const override;
    TImageData ReadPixels(const TRect& r) const override;
    COLORREF GetDevicePixel(int32_t x, int32_t y) const override;

    // Plain text runs of one font and colour are held back and drawn as one glyph run when anything
    // else is drawn, the clip changes, the font or colour changes, or the page ends: a PDF page then
    // carries a few text objects instead of one per run, and nothing is drawn out of order.
    void DrawTextRun(const TTextRun& run) override;
    void FillDeviceRect(const TRect& r, COLORREF color, int32_t rop2) override;
    void DrawDeviceLine(TPoint a, TPoint b, const TLogPen& pen, int32_t rop2) override;
    void BlitImage(const TRect& dest, const TImageData& src, const TRect& srcRect, uint32_t rop3,
                   COLORREF brush) override;
    void DrawImage(const TRect& dest, const TImageData& src, const TRect& srcRect) override;
    bool CopyDeviceRect(const TRect& dest, const TDeviceContext& src, const TRect& srcRect,
                        uint32_t rop3) override;
    void ClipChanged() override;
    // Draws the text held back now.
    void Flush();
    // Forgets the text held back (the job is aborted).
    void Discard();

protected:
    QPainter* Painter() override;
    bool RasterDevice() const override { return false; }
    double DeviceDpi() const override;

private:
    struct TPendingText;
    QPrinter& fPrinter;
    QPainter& fPainter;
    bool fClipApplied = false;
    std::optional<QRegion> fAppliedClip; // the clip the painter has
    std::unique_ptr<TPendingText> fPending;
};

// The page metrics a printer reports through GetDeviceCaps (device pixels at its resolution).
int32_t PrinterDeviceCaps(const QPrinter& printer, int32_t index);

class TQtGraphicsBackend : public TGraphicsBackend {
public:
    COLORREF SystemColor(int32_t index) const override;
    TEXTMETRICW FontMetrics(const TLogFont& font) const override;
    void MeasureChars(const TLogFont& font, const char16_t* text, int32_t count,
                      int32_t* advances) const override;
    std::unique_ptr<TBitmapDeviceContext> CreateBitmapDC(int32_t width, int32_t height) override;
    TImageData DecodeImage(const std::string& bytes) const override;
};

TQtGraphicsBackend& QtGraphicsBackend();

} // namespace tk::qt
