// PNG (through libpng) and BMP reading and writing, and the zlib stream format (through zlib).
#pragma once

#include "VelaMemo/toolkit/graphics/GraphicsTypes.h"

#include <string>

namespace tk {

bool IsPng(const std::string& bytes);
bool IsBmp(const std::string& bytes);

// Decoders raise EInvalidGraphic for malformed, truncated or unsupported data.
// PNG: every colour type and bit depth, interlaced or not (16-bit samples keep their high byte).
TImageData DecodePng(const std::string& bytes);
// Writes 8-bit RGBA, not interlaced.
std::string EncodePng(const TImageData& image);

// BMP: uncompressed 1, 4, 8, 16, 24 and 32 bits per pixel and 4- or 8-bit run-length data, bottom-up
// or top-down; 32-bit pixels keep their alpha only when some pixel has a non-zero one.
TImageData DecodeBmp(const std::string& bytes);
// bitsPerPixel 24 (alpha dropped) or 32 (alpha kept).
std::string EncodeBmp(const TImageData& image, int32_t bitsPerPixel);

// zlib streams. Inflate raises EInvalidGraphic on corrupt or truncated data and on output beyond
// maxOutput bytes; deflate compresses at zlib's default level.
std::string ZlibInflate(const std::string& data, size_t maxOutput);
std::string ZlibDeflate(const std::string& data);
uint32_t Crc32(const unsigned char* data, size_t size, uint32_t crc = 0);
uint32_t Adler32(const unsigned char* data, size_t size, uint32_t adler = 1);

} // namespace tk
