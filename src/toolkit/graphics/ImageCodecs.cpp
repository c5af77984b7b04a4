#include "toolkit/graphics/ImageCodecs.h"

#include "toolkit/graphics/GraphicsBackend.h"

#include <cstring>

namespace tk {

namespace {

constexpr int64_t kMaxPixels = 1 << 26; // 64 M pixels: larger images are refused, not allocated

[[noreturn]] void Invalid(const char* what) {
    throw EInvalidGraphic(std::string_view(what));
}

uint32_t Be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint32_t Le32(const unsigned char* p) {
    return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Le16(const unsigned char* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

void PutBe32(std::string& s, uint32_t v) {
    for (int sh = 24; sh >= 0; sh -= 8) s.push_back(char(v >> sh));
}
void PutLe32(std::string& s, uint32_t v) {
    for (int sh = 0; sh < 32; sh += 8) s.push_back(char(v >> sh));
}
void PutLe16(std::string& s, uint16_t v) {
    s.push_back(char(v));
    s.push_back(char(v >> 8));
}

uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

const char kPngSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};

// ---- PNG ----------------------------------------------------------------------------------------

struct TPngHeader {
    uint32_t Width = 0, Height = 0;
    int Depth = 0, ColorType = 0, Interlace = 0;
    int Channels() const {
        switch (ColorType) {
        case 0:
            return 1;
        case 2:
            return 3;
        case 3:
            return 1;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 0;
        }
    }
};

int Paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes the row filters of one (sub-)image in place; returns the byte after it.
size_t Unfilter(std::string& data, size_t pos, size_t rowBytes, uint32_t rows, size_t bpp) {
    std::vector<unsigned char> prev(rowBytes, 0);
    for (uint32_t y = 0; y < rows; ++y) {
        if (pos + 1 + rowBytes > data.size()) Invalid("Truncated PNG image data");
        const int filter = static_cast<unsigned char>(data[pos]);
        auto* row = reinterpret_cast<unsigned char*>(&data[pos + 1]);
        for (size_t i = 0; i < rowBytes; ++i) {
            int a = i >= bpp ? row[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
            switch (filter) {
            case 0:
                break;
            case 1:
                row[i] = uint8_t(row[i] + a);
                break;
            case 2:
                row[i] = uint8_t(row[i] + b);
                break;
            case 3:
                row[i] = uint8_t(row[i] + ((a + b) >> 1));
                break;
            case 4:
                row[i] = uint8_t(row[i] + Paeth(a, b, c));
                break;
            default:
                Invalid("Bad PNG row filter");
            }
        }
        std::memcpy(prev.data(), row, rowBytes);
        pos += 1 + rowBytes;
    }
    return pos;
}

struct TPngDecoder {
    TPngHeader H;
    std::vector<uint32_t> Palette;
    int TransGray = -1;
    int TransR = -1, TransG = -1, TransB = -1;

    uint32_t Sample(const unsigned char* row, uint32_t x, int channel) const {
        const int ch = H.Channels();
        if (H.Depth == 8) return row[size_t(x) * size_t(ch) + size_t(channel)];
        if (H.Depth == 16) return row[(size_t(x) * size_t(ch) + size_t(channel)) * 2];
        // 1, 2 or 4 bits: one channel only.
        const size_t bit = size_t(x) * size_t(H.Depth);
        const uint32_t v = (row[bit / 8] >> (8 - H.Depth - int(bit % 8))) & ((1u << H.Depth) - 1);
        return v;
    }
    uint32_t Full16(const unsigned char* row, uint32_t x, int channel) const {
        const size_t i = (size_t(x) * size_t(H.Channels()) + size_t(channel)) * 2;
        return (uint32_t(row[i]) << 8) | row[i + 1];
    }
    uint32_t Pixel(const unsigned char* row, uint32_t x) const {
        const uint32_t maxv = (1u << std::min(H.Depth, 8)) - 1;
        auto scale = [&](uint32_t v) { return H.Depth < 8 ? v * 255 / maxv : v; };
        switch (H.ColorType) {
        case 0: {
            uint32_t raw = H.Depth == 16 ? Full16(row, x, 0) : Sample(row, x, 0);
            uint32_t g = scale(Sample(row, x, 0));
            return Rgba(g, g, g, int(raw) == TransGray ? 0 : 255);
        }
        case 2: {
            uint32_t r = Sample(row, x, 0), g = Sample(row, x, 1), b = Sample(row, x, 2);
            bool trans = H.Depth == 16
                             ? int(Full16(row, x, 0)) == TransR && int(Full16(row, x, 1)) == TransG &&
                                   int(Full16(row, x, 2)) == TransB
                             : int(r) == TransR && int(g) == TransG && int(b) == TransB;
            return Rgba(r, g, b, trans ? 0 : 255);
        }
        case 3: {
            uint32_t i = Sample(row, x, 0);
            if (i >= Palette.size()) Invalid("PNG palette index out of range");
            return Palette[i];
        }
        case 4: {
            uint32_t g = Sample(row, x, 0);
            return Rgba(g, g, g, Sample(row, x, 1));
        }
        default:
            return Rgba(Sample(row, x, 0), Sample(row, x, 1), Sample(row, x, 2), Sample(row, x, 3));
        }
    }
};

} // namespace

bool IsPng(const std::string& bytes) {
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0;
}

bool IsBmp(const std::string& bytes) {
    return bytes.size() >= 26 && bytes[0] == 'B' && bytes[1] == 'M';
}

TImageData DecodePng(const std::string& bytes) {
    if (!IsPng(bytes)) Invalid("Not a PNG image");
    TPngDecoder dec;
    std::string idat;
    bool haveHeader = false, ended = false;
    size_t pos = 8;
    while (!ended) {
        if (pos + 12 > bytes.size()) Invalid("Truncated PNG image");
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + pos);
        const uint32_t len = Be32(p);
        if (len > bytes.size() - pos - 12) Invalid("Truncated PNG image");
        const std::string type(bytes.data() + pos + 4, 4);
        const unsigned char* d = p + 8;
        if (Crc32(p + 4, len + 4) != Be32(d + len)) Invalid("PNG chunk checksum mismatch");
        if (type == "IHDR") {
            if (len < 13) Invalid("Bad PNG header");
            dec.H.Width = Be32(d);
            dec.H.Height = Be32(d + 4);
            dec.H.Depth = d[8];
            dec.H.ColorType = d[9];
            dec.H.Interlace = d[12];
            const int dep = dec.H.Depth, ct = dec.H.ColorType;
            bool ok = dec.H.Channels() > 0 && (dep == 1 || dep == 2 || dep == 4 || dep == 8 || dep == 16) &&
                      (ct == 0 || ct == 3 || dep >= 8) && !(ct == 3 && dep == 16) && d[10] == 0 &&
                      d[11] == 0 && dec.H.Interlace <= 1;
            if (!ok) Invalid("Unsupported PNG format");
            if (dec.H.Width == 0 || dec.H.Height == 0 || int64_t(dec.H.Width) * dec.H.Height > kMaxPixels)
                Invalid("Bad PNG image size");
            haveHeader = true;
        } else if (type == "PLTE") {
            for (uint32_t i = 0; i + 3 <= len && dec.Palette.size() < 256; i += 3)
                dec.Palette.push_back(Rgba(d[i], d[i + 1], d[i + 2], 255));
        } else if (type == "tRNS") {
            if (dec.H.ColorType == 3)
                for (uint32_t i = 0; i < len && i < dec.Palette.size(); ++i)
                    dec.Palette[i] = (dec.Palette[i] & 0xFFFFFF) | (uint32_t(d[i]) << 24);
            else if (dec.H.ColorType == 0 && len >= 2)
                dec.TransGray = (d[0] << 8) | d[1];
            else if (dec.H.ColorType == 2 && len >= 6)
                dec.TransR = (d[0] << 8) | d[1], dec.TransG = (d[2] << 8) | d[3],
                dec.TransB = (d[4] << 8) | d[5];
        } else if (type == "IDAT") {
            idat.append(reinterpret_cast<const char*>(d), len);
        } else if (type == "IEND") {
            ended = true;
        } else if (!(type[0] & 0x20)) {
            Invalid("Unknown critical PNG chunk");
        }
        pos += 12 + len;
    }
    if (!haveHeader || idat.empty()) Invalid("Incomplete PNG image");
    const TPngHeader& h = dec.H;
    const size_t bitsPerPixel = size_t(h.Channels()) * size_t(h.Depth);
    const size_t bpp = std::max<size_t>(1, bitsPerPixel / 8);
    auto rowBytes = [&](uint32_t w) { return (size_t(w) * bitsPerPixel + 7) / 8; };

    // Adam7 passes: start x, start y, step x, step y; a plain image is one pass over everything.
    static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    static const int plain[1][4] = {{0, 0, 1, 1}};
    const int(*pass)[4] = h.Interlace ? passes : plain;
    const int passCount = h.Interlace ? 7 : 1;
    size_t expected = 0;
    for (int i = 0; i < passCount; ++i) {
        uint32_t pw = (h.Width - uint32_t(pass[i][0]) + uint32_t(pass[i][2]) - 1) / uint32_t(pass[i][2]);
        uint32_t ph = (h.Height - uint32_t(pass[i][1]) + uint32_t(pass[i][3]) - 1) / uint32_t(pass[i][3]);
        if (h.Width > uint32_t(pass[i][0]) && h.Height > uint32_t(pass[i][1]))
            expected += ph * (1 + rowBytes(pw));
    }
    std::string raw = ZlibInflate(idat, expected);
    if (raw.size() < expected) Invalid("Truncated PNG image data");

    TImageData img(int32_t(h.Width), int32_t(h.Height), 0);
    size_t at = 0;
    for (int i = 0; i < passCount; ++i) {
        if (h.Width <= uint32_t(pass[i][0]) || h.Height <= uint32_t(pass[i][1])) continue;
        uint32_t pw = (h.Width - uint32_t(pass[i][0]) + uint32_t(pass[i][2]) - 1) / uint32_t(pass[i][2]);
        uint32_t ph = (h.Height - uint32_t(pass[i][1]) + uint32_t(pass[i][3]) - 1) / uint32_t(pass[i][3]);
        const size_t rb = rowBytes(pw);
        const size_t start = at;
        at = Unfilter(raw, at, rb, ph, bpp);
        for (uint32_t y = 0; y < ph; ++y) {
            const auto* row = reinterpret_cast<const unsigned char*>(raw.data() + start + y * (1 + rb) + 1);
            for (uint32_t x = 0; x < pw; ++x)
                img.At(int32_t(uint32_t(pass[i][0]) + x * uint32_t(pass[i][2])),
                       int32_t(uint32_t(pass[i][1]) + y * uint32_t(pass[i][3]))) = dec.Pixel(row, x);
        }
    }
    return img;
}

namespace {

void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutBe32(out, uint32_t(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    PutBe32(out, Crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
}

} // namespace

std::string EncodePng(const TImageData& image) {
    if (image.Empty()) Invalid("Cannot save an empty image");
    std::string out(kPngSignature, 8);
    std::string hdr;
    PutBe32(hdr, uint32_t(image.Width));
    PutBe32(hdr, uint32_t(image.Height));
    hdr += std::string("\x08\x06\x00\x00\x00", 5);
    PutChunk(out, "IHDR", hdr);
    std::string raw;
    raw.reserve(size_t(image.Height) * (size_t(image.Width) * 4 + 1));
    for (int32_t y = 0; y < image.Height; ++y) {
        raw.push_back(0);
        for (int32_t x = 0; x < image.Width; ++x) {
            uint32_t p = image.At(x, y);
            raw.push_back(char(p));
            raw.push_back(char(p >> 8));
            raw.push_back(char(p >> 16));
            raw.push_back(char(p >> 24));
        }
    }
    PutChunk(out, "IDAT", ZlibDeflate(raw));
    PutChunk(out, "IEND", std::string());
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
    if (headerSize == 12) {
        width = Le16(p + 18);
        height = int16_t(Le16(p + 20));
        bits = Le16(p + 24);
    } else {
        if (headerSize < 40 || size < 14 + size_t(headerSize)) Invalid("Bad bitmap header");
        width = int32_t(Le32(p + 18));
        height = int32_t(Le32(p + 22));
        bits = Le16(p + 28);
        compression = int(Le32(p + 30));
        colorsUsed = Le32(p + 46);
    }
    const bool topDown = height < 0;
    if (height == INT32_MIN) Invalid("Bad bitmap size");
    height = std::abs(height);
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxPixels) Invalid("Bad bitmap size");
    const bool rle = compression == 1 || compression == 2;
    const bool fields = compression == 3;
    if (!(compression == 0 || fields || (compression == 1 && bits == 8) || (compression == 2 && bits == 4)))
        Invalid("Unsupported bitmap compression");
    if (!(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32))
        Invalid("Unsupported bitmap depth");

    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bits == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (fields) {
        size_t m = headerSize >= 52 ? 54 : 14 + headerSize;
        if (m + 12 > size) Invalid("Bad bitmap header");
        for (int i = 0; i < 3; ++i) masks[i] = Le32(p + m + 4 * size_t(i));
    }
    std::vector<uint32_t> palette;
    if (bits <= 8) {
        const size_t entry = headerSize == 12 ? 3 : 4;
        size_t count = colorsUsed ? colorsUsed : (1u << bits);
        count = std::min<size_t>(count, 256);
        const size_t at = 14 + headerSize;
        for (size_t i = 0; i < count && at + i * entry + 3 <= size; ++i) {
            const unsigned char* e = p + at + i * entry;
            palette.push_back(Rgba(e[2], e[1], e[0], 255));
        }
        if (palette.empty()) Invalid("Bitmap palette missing");
    }
    if (dataOffset >= size) Invalid("Truncated bitmap");

    TImageData img(width, height, 0xFF000000);
    auto put = [&](int32_t x, int32_t row, uint32_t v) {
        if (x < 0 || x >= width || row < 0 || row >= height) return;
        img.At(x, topDown ? row : height - 1 - row) = v;
    };
    auto paletteColor = [&](uint32_t i) { return i < palette.size() ? palette[i] : 0xFF000000u; };

    if (rle) {
        size_t at = dataOffset;
        int32_t x = 0, row = 0;
        while (at + 1 < size && row < height) {
            const uint8_t count = p[at], value = p[at + 1];
            at += 2;
            if (count) {
                for (int k = 0; k < count; ++k) {
                    uint32_t idx = bits == 8 ? value : (k % 2 == 0 ? value >> 4 : value & 0x0F);
                    put(x++, row, paletteColor(idx));
                }
            } else if (value == 0) {
                x = 0, ++row;
            } else if (value == 1) {
                break;
            } else if (value == 2) {
                if (at + 2 > size) break;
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
                at += (bytesUsed + 1) & ~size_t(1);
            }
        }
        return img;
    }

    const size_t stride = ((size_t(width) * size_t(bits) + 31) / 32) * 4;
    if (dataOffset + stride * size_t(height) > size) Invalid("Truncated bitmap");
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
                anyAlpha |= a != 0;
                v = Rgba(channel(w, masks[0]), channel(w, masks[1]), channel(w, masks[2]), a);
                break;
            }
            }
            put(x, row, v);
        }
    }
    if (bits == 32 && !anyAlpha)
        for (uint32_t& px : img.Pixels) px |= 0xFF000000;
    return img;
}

std::string EncodeBmp(const TImageData& image, int32_t bitsPerPixel) {
    if (image.Empty()) Invalid("Cannot save an empty image");
    const int bits = bitsPerPixel == 32 ? 32 : 24;
    const size_t stride = ((size_t(image.Width) * size_t(bits) + 31) / 32) * 4;
    const size_t dataSize = stride * size_t(image.Height);
    std::string out;
    out += "BM";
    PutLe32(out, uint32_t(54 + dataSize));
    PutLe32(out, 0);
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
    for (int32_t row = image.Height - 1; row >= 0; --row) {
        size_t start = out.size();
        for (int32_t x = 0; x < image.Width; ++x) {
            uint32_t px = image.At(x, row);
            out.push_back(char(px >> 16));
            out.push_back(char(px >> 8));
            out.push_back(char(px));
            if (bits == 32) out.push_back(char(px >> 24));
        }
        out.resize(start + stride, '\0');
    }
    return out;
}

} // namespace tk
