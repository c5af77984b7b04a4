// The graphics backend: what the drawing layer asks of the platform beyond a device context.
#pragma once

#include "VelaMemo/toolkit/graphics/DeviceContext.h"

#include <memory>
#include <string>

namespace tk {

// A device context over an off-screen pixel surface (a bitmap).
class TBitmapDeviceContext : public TDeviceContext {
public:
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // Resizes the surface, keeping the pixels that still fit; new pixels are white.
    virtual void Resize(int32_t width, int32_t height) = 0;
    // The surface as an image (opaque pixels) and its replacement by an image (size included).
    virtual TImageData Image() const = 0;
    virtual void SetImage(const TImageData& image) = 0;
    TRect DeviceBounds() const override { return {0, 0, Width(), Height()}; }
};

enum class TImageFormat { ifBMP, ifPNG };

// An image of the library's own resources: a bitmap, or a cursor with its hot spot.
struct TResourceImage {
    TImageData Image;
    bool IsCursor = false;
    TPoint HotSpot;
};

class TGraphicsBackend {
public:
    virtual ~TGraphicsBackend() = default;

    // The RGB colour of system colour index (0..30 as clScrollBar..clMenuBar).
    virtual COLORREF SystemColor(int32_t index) const = 0;

    // Fonts: metrics and per-character advances of a logical font.
    virtual TEXTMETRICW FontMetrics(const TLogFont& font) const = 0;
    virtual void MeasureChars(const TLogFont& font, const char16_t* text, int32_t count,
                              int32_t* advances) const = 0;
    // The font a fresh font object gets.
    virtual TLogFont DefaultFont() const;
    // Resolution of the screen.
    virtual int32_t ScreenPixelsPerInch() const { return 96; }

    // A bitmap device context of the given size, white.
    virtual std::unique_ptr<TBitmapDeviceContext> CreateBitmapDC(int32_t width, int32_t height) = 0;
    // A device context that only measures (screen resolution, no surface worth drawing on).
    virtual std::unique_ptr<TDeviceContext> CreateMeasureDC();

    // Image codecs: decoding raises EInvalidGraphic for data it does not understand.
    virtual TImageData DecodeImage(const std::string& bytes) const;
    virtual std::string EncodeImage(const TImageData& image, TImageFormat format) const;

    // Looks a named resource up; false when there is none of that name.
    virtual bool FindResourceImage(const UnicodeString& name, TResourceImage& out) const;
};

// The backend in use. A program chooses one at start-up (tk::UseHeadlessBackend, tk::UseQtBackend);
// until then this raises EInvalidGraphicOperation saying so.
TGraphicsBackend& GraphicsBackend();
// Chooses the backend (not owned; null leaves none).
void SetGraphicsBackend(TGraphicsBackend* backend);

TK_DECLARE_EXCEPTION(EInvalidGraphic, Exception)
TK_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception)
TK_DECLARE_EXCEPTION(EResNotFound, Exception)

} // namespace tk
