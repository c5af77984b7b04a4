/*
 * Holds the one process-wide drawing backend as a raw, unowned pointer and supplies the default
 * bodies that a backend may override. SetGraphicsBackend must run before GraphicsBackend is
 * called, which otherwise throws. Default decoding picks the codec from the leading bytes, and
 * measuring borrows a one-pixel bitmap context.
 */
#include "VelaMemo/toolkit/graphics/GraphicsBackend.h"

#include "VelaMemo/toolkit/graphics/ImageCodecs.h"
#include "VelaMemo/toolkit/graphics/resources/Resources.h"

namespace tk {

namespace {
TGraphicsBackend* gBackend = nullptr;
}

TGraphicsBackend& GraphicsBackend() {
    if (!gBackend)
        throw EInvalidGraphicOperation(
            std::string_view("No graphics backend installed: the program must choose one at start-up "
                             "(tk::UseHeadlessBackend() or tk::UseQtBackend())"));
    return *gBackend;
}
void SetGraphicsBackend(TGraphicsBackend* backend) {
    gBackend = backend;
}

TLogFont TGraphicsBackend::DefaultFont() const {
    TLogFont f;
    f.PixelsPerInch = ScreenPixelsPerInch();
    // Points to pixels, rounded by adding half of 72. Size 10 at 96 per inch gives (960 + 36) / 72
    // = 13, stored as -13 because negative means character height.
    f.Height = -((f.Size * f.PixelsPerInch + 36) / 72);
    return f;
}

std::unique_ptr<TDeviceContext> TGraphicsBackend::CreateMeasureDC() {
    return CreateBitmapDC(1, 1);
}

TImageData TGraphicsBackend::DecodeImage(const std::string& bytes) const {
    if (IsPng(bytes)) return DecodePng(bytes);
    if (IsBmp(bytes)) return DecodeBmp(bytes);
    throw EInvalidGraphic(std::string_view("Unknown picture file format"));
}

std::string TGraphicsBackend::EncodeImage(const TImageData& image, TImageFormat format) const {
    return format == TImageFormat::ifPNG ? EncodePng(image) : EncodeBmp(image, 24);
}

bool TGraphicsBackend::FindResourceImage(const UnicodeString& name, TResourceImage& out) const {
    return FindLibraryResource(name, out);
}

} // namespace tk
