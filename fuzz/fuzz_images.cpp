// PNG and BMP decoding: damaged, truncated or unsupported data raises EInvalidGraphic; an image that
// decodes has a pixel buffer of its stated size and encodes and decodes again to the same pixels.
#include "FuzzSupport.h"

#include "VelaMemo/toolkit/graphics/ImageCodecs.h"

using namespace vela;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    tk::TImageData image;
    try {
        if (tk::IsPng(bytes))
            image = tk::DecodePng(bytes);
        else
            image = tk::DecodeBmp(bytes);
    } catch (const tk::Exception&) {
        return 0;
    }
    if (image.Width < 0 || image.Height < 0 ||
        image.Pixels.size() != static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height))
        __builtin_trap();
    // PNG rows and columns stop at a million pixels. A small file may decode to a large image (a
    // run-length bitmap); the round trip, which costs more than the decoding, stops at 4 M pixels.
    if (image.Width && image.Height && image.Width <= 1000000 && image.Height <= 1000000 &&
        image.Pixels.size() <= (size_t(1) << 22)) {
        const tk::TImageData again = tk::DecodePng(tk::EncodePng(image));
        if (again.Pixels != image.Pixels) __builtin_trap();
    }
    return 0;
}
