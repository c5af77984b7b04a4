/*
 * Converts between encoded PNG or BMP bytes held in a string and TImageData pixels. PNG goes
 * through libpng, with a TPngSession carrying the input position, the output string and the error
 * text between the callbacks and the step functions. BMP is parsed and written by hand, field by
 * field in little-endian order. Both decoders check the signature and the pixel count before they
 * allocate pixels, and report bad data as EInvalidGraphic. Both encoders refuse an empty image.
 */
#include "VelaMemo/toolkit/graphics/ImageCodecs.h"

#include "VelaMemo/toolkit/graphics/GraphicsBackend.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tk {

namespace {

// At four bytes a pixel this caps a decoded image at 256 MiB, and it keeps each side of an
// accepted image within int32_t.
constexpr int64_t kMaxPixels = 1 << 26; // 64 M pixels: larger images are refused, not allocated

[[noreturn]] void Invalid(const char* what) {
    throw EInvalidGraphic(std::string_view(what));
}

// Built byte by byte, so p needs no alignment and the host's byte order does not matter. The
// caller must have checked that four bytes are there.
uint32_t Le32(const unsigned char* p) {
    return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Le16(const unsigned char* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

// Low byte first: 54 is appended as the bytes 36 00 00 00 in hex.
void PutLe32(std::string& s, uint32_t v) {
    for (int sh = 0; sh < 32; sh += 8) s.push_back(char(v >> sh));
}
void PutLe16(std::string& s, uint16_t v) {
    s.push_back(char(v));
    s.push_back(char(v >> 8));
}

// The arguments are not masked, so each must be at most 255 or it spills into the channel above.
uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

// ---- PNG ----------------------------------------------------------------------------------------

// libpng reports errors by a long jump back to the setjmp of the call that started the work, so each
// step that may fail runs in a function of its own that holds no object with a destructor across the
// jump; the message is copied out and raised as an exception once the jump is done.
struct TPngSession {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    char Error[200] = {};
    // reading
    const unsigned char* In = nullptr;
    size_t InSize = 0, InPos = 0;
    // writing
    std::string* Out = nullptr;
};

// Error callback of both sessions. It must not return to libpng, so it jumps to the setjmp of the
// running step, which then returns false. Text beyond 199 characters is cut off, and a null or
// empty message gets a general one.
void PngError(png_structp png, png_const_charp message) {
    auto* s = static_cast<TPngSession*>(png_get_error_ptr(png));
    std::snprintf(s->Error, sizeof s->Error, "%s", message && *message ? message : "Bad PNG image");
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {} // damaged ancillary data is skipped quietly

void PngRead(png_structp png, png_bytep data, size_t length) {
    auto* s = static_cast<TPngSession*>(png_get_io_ptr(png));
    // InPos stays at or below InSize, so the subtraction cannot wrap, whereas InPos + length
    // might. png_error does not come back, so the copy below is reached only when enough bytes
    // remain.
    if (length > s->InSize - s->InPos) png_error(png, "Truncated PNG image");
    std::memcpy(data, s->In + s->InPos, length);
    s->InPos += length;
}

void PngWrite(png_structp png, png_bytep data, size_t length) {
    static_cast<TPngSession*>(png_get_io_ptr(png))->Out->append(reinterpret_cast<const char*>(data), length);
}

// The output is a string in memory, so there is nothing to flush. It is still passed to libpng
// because a null flush function selects the default one, which expects a FILE.
void PngFlush(png_structp) {}

// Reads the header and sets the conversions that give 8-bit RGBA: palettes, low bit depths and the
// transparent colour are expanded, 16-bit samples keep their high byte, gray becomes RGB and an image
// without alpha gets an opaque one.  Fills width and height; false on error.
bool PngReadHeader(TPngSession& s, uint32_t& width, uint32_t& height) {
    // Each step arms its own jump target, as one left by a function that has returned can no
    // longer be jumped to.
    if (setjmp(png_jmpbuf(s.Png))) return false;
    png_set_read_fn(s.Png, &s, PngRead);
    png_read_info(s.Png, s.Info);
    width = png_get_image_width(s.Png, s.Info);
    height = png_get_image_height(s.Png, s.Info);
    // Checked before the caller allocates pixels. Widening to 64 bits first keeps the product of
    // two large sides from wrapping.
    if (int64_t(width) * height > kMaxPixels) png_error(s.Png, "Bad PNG image size");
    png_set_expand(s.Png);
    png_set_strip_16(s.Png);
    png_set_gray_to_rgb(s.Png);
    png_set_add_alpha(s.Png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(s.Png);
    // Brings Info up to date with the conversions requested above. Without it the row size read
    // next would still describe the file's own format.
    png_read_update_info(s.Png, s.Info);
    // The caller hands over rows of exactly width * 4 bytes, so any other row size would not match
    // its buffer.
    if (png_get_rowbytes(s.Png, s.Info) != size_t(width) * 4) png_error(s.Png, "Unsupported PNG format");
    return true;
}

// Needs a successful PngReadHeader first, and one pointer per image row. Reading on to the end of
// the file means that an error after the last pixel row also fails the image.
bool PngReadRows(TPngSession& s, png_bytepp rows) {
    if (setjmp(png_jmpbuf(s.Png))) return false;
    png_read_image(s.Png, rows);
    png_read_end(s.Png, nullptr);
    return true;
}

// The order is fixed: output function and header settings, then the header itself, the rows and
// the closing chunk. The rows must already be 8-bit R, G, B, A bytes.
bool PngWriteImage(TPngSession& s, uint32_t width, uint32_t height, png_bytepp rows) {
    if (setjmp(png_jmpbuf(s.Png))) return false;
    png_set_write_fn(s.Png, &s, PngWrite, PngFlush);
    // Our images are screens and pages: flat colour and text, for which the cheap filters do as well
    // as the full search at a fraction of its time.
    png_set_filter(s.Png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_UP);
    png_set_IHDR(s.Png, s.Info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s.Png, s.Info);
    png_write_image(s.Png, rows);
    png_write_end(s.Png, nullptr);
    return true;
}

// Pixels are stored as R | G << 8 | B << 16 | A << 24: byte order R, G, B, A is the PNG's own.
void PixelsToBytes(const uint32_t* pixels, size_t count, unsigned char* out) {
    // Shifting rather than copying memory gives the same bytes on any host: 0xFF302010 becomes 10
    // 20 30 FF. The output must have room for 4 * count bytes.
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        out[4 * i] = uint8_t(p), out[4 * i + 1] = uint8_t(p >> 8), out[4 * i + 2] = uint8_t(p >> 16);
        out[4 * i + 3] = uint8_t(p >> 24);
    }
}

} // namespace

// The length test comes first so that the comparison does not read past a short string.
bool IsPng(const std::string& bytes) {
    return bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) == 0;
}

// 26 bytes are the 14-byte file header plus the smallest info header of 12, so DecodeBmp may read
// that far without further checks.
bool IsBmp(const std::string& bytes) {
    return bytes.size() >= 26 && bytes[0] == 'B' && bytes[1] == 'M';
}

TImageData DecodePng(const std::string& bytes) {
    if (!IsPng(bytes)) Invalid("Not a PNG image");
    TPngSession s;
    s.In = reinterpret_cast<const unsigned char*>(bytes.data());
    s.InSize = bytes.size();
    // libpng keeps the address of s for its callbacks, so s must stay in place until the structure
    // is destroyed.
    s.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, PngError, PngWarning);
    if (s.Png) s.Info = png_create_info_struct(s.Png);
    // Info stays null when either creation fails, so this one test covers both.
    if (!s.Info) {
        png_destroy_read_struct(&s.Png, nullptr, nullptr);
        throw EOutOfMemory("Out of memory");
    }
    uint32_t width = 0, height = 0;
    TImageData img;
    bool ok = PngReadHeader(s, width, height);
    if (ok) {
        // The row pointers lead straight into the pixel storage, so img must not be resized or
        // replaced until the rows are read.
        img = TImageData(int32_t(width), int32_t(height), 0);
        std::vector<png_bytep> rows(height);
        for (uint32_t y = 0; y < height; ++y) rows[y] = reinterpret_cast<png_bytep>(&img.At(0, int32_t(y)));
        ok = PngReadRows(s, rows.data());
    }
    // Released before the throw below. The message survives because it lives in s, not in libpng's
    // structures.
    png_destroy_read_struct(&s.Png, &s.Info, nullptr);
    if (!ok) Invalid(s.Error);
    // Read as bytes R, G, B, A; make each pixel the packed value whatever the byte order of the host.
    for (uint32_t& p : img.Pixels) {
        // b points at the bytes of p itself, and all four are read before p is overwritten.
        const auto* b = reinterpret_cast<const unsigned char*>(&p);
        p = Rgba(b[0], b[1], b[2], b[3]);
    }
    return img;
}

std::string EncodePng(const TImageData& image) {
    if (image.Empty()) Invalid("Cannot save an empty image");
    // A separate byte copy is made because the image is const and its pixels are packed integers,
    // whose byte order in memory depends on the host.
    std::vector<unsigned char> bytes(image.Pixels.size() * 4);
    PixelsToBytes(image.Pixels.data(), image.Pixels.size(), bytes.data());
    std::vector<png_bytep> rows(size_t(image.Height));
    for (int32_t y = 0; y < image.Height; ++y) rows[size_t(y)] = &bytes[size_t(y) * size_t(image.Width) * 4];
    std::string out;
    TPngSession s;
    s.Out = &out;
    s.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s, PngError, PngWarning);
    if (s.Png) s.Info = png_create_info_struct(s.Png);
    if (!s.Info) {
        png_destroy_write_struct(&s.Png, nullptr);
        throw EOutOfMemory("Out of memory");
    }
    const bool ok = PngWriteImage(s, uint32_t(image.Width), uint32_t(image.Height), rows.data());
    png_destroy_write_struct(&s.Png, &s.Info);
    // Whatever was written to out before the error is dropped with it.
    if (!ok) Invalid(s.Error);
    return out;
}

// ---- BMP ----------------------------------------------------------------------------------------

TImageData DecodeBmp(const std::string& bytes) {
    if (!IsBmp(bytes)) Invalid("Not a bitmap image");
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    const uint32_t dataOffset = Le32(p + 10);
    const uint32_t headerSize = Le32(p + 14);
    int32_t width, height;
    int bits, compression = 0;
    uint32_t colorsUsed = 0;
    // The 12-byte header has 16-bit sizes and no compression or colour count fields, so those keep
    // their zero defaults.
    if (headerSize == 12) {
        width = Le16(p + 18);
        height = int16_t(Le16(p + 20));
        bits = Le16(p + 24);
    } else {
        // At least 40 header bytes after the 14 of the file header guarantee 54 bytes, enough for
        // the fields read up to offset 50.
        if (headerSize < 40 || size < 14 + size_t(headerSize)) Invalid("Bad bitmap header");
        width = int32_t(Le32(p + 18));
        height = int32_t(Le32(p + 22));
        bits = Le16(p + 28);
        compression = int(Le32(p + 30));
        colorsUsed = Le32(p + 46);
    }
    // A negative height marks rows stored top to bottom. The sign must be noted before it is
    // removed below.
    const bool topDown = height < 0;
    // This value has no positive counterpart in 32 bits, so it is refused before std::abs.
    if (height == INT32_MIN) Invalid("Bad bitmap size");
    height = std::abs(height);
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxPixels) Invalid("Bad bitmap size");
    const bool rle = compression == 1 || compression == 2;
    const bool fields = compression == 3;
    // Run-length compression 1 goes only with 8 bits and 2 only with 4, so the run decoder below
    // need only look at bits.
    if (!(compression == 0 || fields || (compression == 1 && bits == 8) || (compression == 2 && bits == 4)))
        Invalid("Unsupported bitmap compression");
    if (!(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32))
        Invalid("Unsupported bitmap depth");

    // Default masks for 16-bit pixels are five bits per channel; 32-bit ones use a byte each.
    // Compression 3 replaces them with masks from the file.
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bits == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (fields) {
        // Headers of 52 bytes or more contain the masks at offset 54. After a shorter one they
        // follow directly, which for a 40-byte header is offset 54 as well.
        size_t m = headerSize >= 52 ? 54 : 14 + headerSize;
        if (m + 12 > size) Invalid("Bad bitmap header");
        for (int i = 0; i < 3; ++i) masks[i] = Le32(p + m + 4 * size_t(i));
    }
    std::vector<uint32_t> palette;
    if (bits <= 8) {
        // Entries are stored blue, green, red, with a fourth byte except after the 12-byte header.
        // That fourth byte is ignored and the colours are made opaque.
        const size_t entry = headerSize == 12 ? 3 : 4;
        size_t count = colorsUsed ? colorsUsed : (1u << bits);
        count = std::min<size_t>(count, 256);
        const size_t at = 14 + headerSize;
        // A palette cut short by the end of the data keeps its complete entries; paletteColor
        // gives opaque black for an index beyond them.
        for (size_t i = 0; i < count && at + i * entry + 3 <= size; ++i) {
            const unsigned char* e = p + at + i * entry;
            palette.push_back(Rgba(e[2], e[1], e[0], 255));
        }
        if (palette.empty()) Invalid("Bitmap palette missing");
    }
    if (dataOffset >= size) Invalid("Truncated bitmap");

    TImageData img(width, height, 0xFF000000);
    // Takes rows in file order and flips them unless the file is top-down: with height 3, row 0
    // lands on y 2. Positions outside the image are ignored, which the run decoder relies on,
    // since runs and skips may pass the right edge.
    auto put = [&](int32_t x, int32_t row, uint32_t v) {
        if (x < 0 || x >= width || row < 0 || row >= height) return;
        img.At(x, topDown ? row : height - 1 - row) = v;
    };
    auto paletteColor = [&](uint32_t i) { return i < palette.size() ? palette[i] : 0xFF000000u; };

    if (rle) {
        size_t at = dataOffset;
        int32_t x = 0, row = 0;
        // Data that ends early ends the loop without an error; pixels not reached keep the opaque
        // black fill.
        while (at + 1 < size && row < height) {
            const uint8_t count = p[at], value = p[at + 1];
            at += 2;
            if (count) {
                for (int k = 0; k < count; ++k) {
                    // With 4 bits the two halves of the byte alternate, high one first: count 3
                    // with value 0x12 gives indices 1, 2, 1.
                    uint32_t idx = bits == 8 ? value : (k % 2 == 0 ? value >> 4 : value & 0x0F);
                    put(x++, row, paletteColor(idx));
                }
            } else if (value == 0) {
                x = 0, ++row;
            } else if (value == 1) {
                break;
            } else if (value == 2) {
                if (at + 2 > size) break;
                // A skip moves right and on by whole rows, leaving the pixels passed over as they
                // are.
                x += p[at], row += p[at + 1];
                at += 2;
            } else {
                const size_t n = value, bytesUsed = bits == 8 ? n : (n + 1) / 2;
                if (at + bytesUsed > size) break;
                for (size_t k = 0; k < n; ++k) {
                    uint32_t idx =
                        bits == 8 ? p[at + k] : (k % 2 == 0 ? p[at + k / 2] >> 4 : p[at + k / 2] & 0x0F);
                    put(x++, row, paletteColor(idx));
                }
                // Literal runs are padded to an even length: three 8-bit indices take up four
                // bytes.
                at += (bytesUsed + 1) & ~size_t(1);
            }
        }
        return img;
    }

    // Rows are padded to four bytes. Five pixels at 24 bits need 15 bytes: (120 + 31) / 32 = 4
    // words, so 16.
    const size_t stride = ((size_t(width) * size_t(bits) + 31) / 32) * 4;
    if (dataOffset + stride * size_t(height) > size) Invalid("Truncated bitmap");
    // Scales a masked field to 0..255. For mask 0x7C00 the shift is 10 and the maximum 31, so a
    // field of 16 gives 16 * 255 / 31 = 131. A zero mask returns early, as the search for its
    // lowest set bit would not end.
    auto channel = [](uint32_t v, uint32_t mask) -> uint32_t {
        if (!mask) return 0;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        uint32_t maxv = mask >> shift;
        return ((v & mask) >> shift) * 255 / maxv;
    };
    bool anyAlpha = false;
    for (int32_t row = 0; row < height; ++row) {
        const unsigned char* r = p + dataOffset + stride * size_t(row);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t v;
            switch (bits) {
            case 1:
                // The leftmost pixel sits in the highest bit, so x 0 shifts by 7 and x 7 by 0.
                v = paletteColor((r[x / 8] >> (7 - x % 8)) & 1);
                break;
            case 4:
                v = paletteColor((r[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F);
                break;
            case 8:
                v = paletteColor(r[x]);
                break;
            case 16: {
                uint32_t w = Le16(r + 2 * x);
                v = Rgba(channel(w, masks[0]), channel(w, masks[1]), channel(w, masks[2]), 255);
                break;
            }
            case 24:
                v = Rgba(r[3 * x + 2], r[3 * x + 1], r[3 * x], 255);
                break;
            default: {
                uint32_t w = Le32(r + 4 * x);
                uint32_t a = w >> 24;
                // Notes whether any pixel uses the top byte, which decides after the loop if it
                // counts as alpha.
                anyAlpha |= a != 0;
                v = Rgba(channel(w, masks[0]), channel(w, masks[1]), channel(w, masks[2]), a);
                break;
            }
            }
            put(x, row, v);
        }
    }
    // When the top byte is zero throughout, it is taken as unused; kept as alpha, it would make
    // the whole picture transparent.
    if (bits == 32 && !anyAlpha)
        for (uint32_t& px : img.Pixels) px |= 0xFF000000;
    return img;
}

std::string EncodeBmp(const TImageData& image, int32_t bitsPerPixel) {
    if (image.Empty()) Invalid("Cannot save an empty image");
    // Any depth other than 32 is written as 24 bits, which drops the alpha.
    const int bits = bitsPerPixel == 32 ? 32 : 24;
    const size_t stride = ((size_t(image.Width) * size_t(bits) + 31) / 32) * 4;
    const size_t dataSize = stride * size_t(image.Height);
    std::string out;
    out += "BM";
    PutLe32(out, uint32_t(54 + dataSize));
    PutLe32(out, 0);
    // The pixels start right after the 14-byte file header and the 40-byte info header, since
    // neither depth written here has a palette.
    PutLe32(out, 54);
    PutLe32(out, 40);
    PutLe32(out, uint32_t(image.Width));
    PutLe32(out, uint32_t(image.Height));
    PutLe16(out, 1);
    PutLe16(out, uint16_t(bits));
    PutLe32(out, 0);
    PutLe32(out, uint32_t(dataSize));
    PutLe32(out, 3780); // 96 dpi in pixels per metre
    PutLe32(out, 3780);
    PutLe32(out, 0);
    PutLe32(out, 0);
    // The height is written as positive, which means bottom row first, so the rows go out in
    // reverse.
    for (int32_t row = image.Height - 1; row >= 0; --row) {
        size_t start = out.size();
        for (int32_t x = 0; x < image.Width; ++x) {
            uint32_t px = image.At(x, row);
            out.push_back(char(px >> 16));
            out.push_back(char(px >> 8));
            out.push_back(char(px));
            if (bits == 32) out.push_back(char(px >> 24));
        }
        // Pads the row with zeros up to the stride, which the size fields above already count on.
        out.resize(start + stride, '\0');
    }
    return out;
}

} // namespace tk
