// PNG and zlib data made by the reference libraries, and images of awkward sizes, through our codecs.
#include "VelaMemo/toolkit/graphics/Graphics.h"
#include "VelaMemo/toolkit/graphics/ImageCodecs.h"
#include "VelaMemo/toolkit/headless/HeadlessBackend.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>

using namespace tk;

namespace {

// Text with long repeats and fresh material: every deflate block kind and long match distances.
std::string MixedText(size_t size) {
    std::string s;
    uint32_t seed = 12345;
    while (s.size() < size) {
        seed = seed * 1103515245u + 12345u;
        // The top two bits are nonzero in about three draws out of four, which add a phrase ending
        // in a number up to 4095; the rest add one pseudo-random byte. The fixed seed gives the
        // same text on every run.
        if (seed >> 30)
            s += "the quick brown fox " + std::to_string(seed >> 20) + "\n";
        else
            s.push_back(char(seed >> 8));
    }
    // The last phrase can overshoot the requested size, so the text is cut to it exactly.
    s.resize(size);
    return s;
}

std::string Compress(const std::string& data, int level) {
    // compress2 takes the buffer's capacity in size and leaves the bytes written there, so the
    // string starts at the worst-case bound and is trimmed afterwards.
    uLongf size = compressBound(uLong(data.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()), level),
              Z_OK);
    out.resize(size);
    return out;
}

// libpng calls this for each piece of output; the io pointer is the string that ReferencePng
// registers with png_set_write_fn.
void AppendPng(png_structp png, png_bytep data, size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

// A PNG written by libpng itself in the given form; rows holds the packed samples of each row.
std::string ReferencePng(uint32_t width, uint32_t height, int colorType, int depth, int interlace,
                         std::vector<std::string>& rows, const std::vector<png_color>& palette = {}) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rowPointers;
    // The pointers lead into the caller's strings, so rows must stay alive and unchanged in size
    // until the image is written.
    for (std::string& r : rows) rowPointers.push_back(reinterpret_cast<png_bytep>(r.data()));
    // libpng reports an error by jumping back here with a nonzero value. The string and the vector
    // are built before this point, so the jump skips no destructor.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &out, AppendPng, nullptr);
        png_set_IHDR(png, info, width, height, depth, colorType, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        // The palette has to be set before png_write_info, which writes the chunks that precede
        // the image data.
        if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
        png_write_info(png, info);
        // Given whole rows, png_write_image makes all seven Adam7 passes itself, so interlaced and
        // plain images need the same call.
        png_write_image(png, rowPointers.data());
        png_write_end(png, nullptr);
    } else {
        ADD_FAILURE() << "libpng could not write the reference image";
    }
    png_destroy_write_struct(&png, &info);
    return out;
}

// Red goes in the lowest byte and alpha in the highest: 0x7F10E0A0 is red 0xA0, green 0xE0, blue
// 0x10, alpha 0x7F.
uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

} // namespace

TEST(Codecs, InflatesWhatZlibWritesAtEveryLevel) {
    const std::string text = MixedText(1 << 20);
    for (int level : {0, 1, 6, 9}) {
        const std::string z = Compress(text, level);
        EXPECT_EQ(ZlibInflate(z, text.size()), text) << level;
        // An output limit one byte short must raise, not return a shortened text; a stream cut in
        // half must raise as well.
        EXPECT_THROW(ZlibInflate(z, text.size() - 1), EInvalidGraphic) << level;
        EXPECT_THROW(ZlibInflate(z.substr(0, z.size() / 2), text.size()), EInvalidGraphic) << level;
    }
}

TEST(Codecs, DeflateRoundTripsAndZlibReadsIt) {
    for (const std::string& text : {std::string(), std::string("x"), MixedText(1 << 20)}) {
        const std::string z = ZlibDeflate(text);
        EXPECT_EQ(ZlibInflate(z, text.size()), text);
        // The spare byte lets a stream that yields one byte too many show up in the comparison,
        // and gives the empty text a buffer too.
        std::string back(text.size() + 1, '\0');
        uLongf size = uLongf(back.size());
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &size,
                             reinterpret_cast<const Bytef*>(z.data()), uLong(z.size())),
                  Z_OK);
        back.resize(size);
        EXPECT_EQ(back, text);
    }
    // A stream that asks for a preset dictionary, and bytes that are no stream at all.
    EXPECT_THROW(ZlibInflate(std::string("\x78\xbb\x00\x00\x00\x01", 6), 100), EInvalidGraphic);
    // The low four bits of 'n' (0x6E) are 14, while a zlib header has 8 there for deflate.
    EXPECT_THROW(ZlibInflate("not a zlib stream", 100), EInvalidGraphic);
    EXPECT_THROW(ZlibInflate(std::string(), 100), EInvalidGraphic);
}

TEST(Codecs, ChecksumsMatchTheirDefinitions) {
    const auto* d = reinterpret_cast<const unsigned char*>("123456789");
    EXPECT_EQ(Crc32(d, 9), 0xCBF43926u);
    // Passing the checksum of the first four bytes as the third argument continues it, so data can
    // be summed in pieces.
    EXPECT_EQ(Crc32(d + 4, 5, Crc32(d, 4)), 0xCBF43926u);
    // The low half is 1 plus the byte sum, 1 + 477 = 478 = 0x01DE; the high half adds up the
    // running low sums, 2334 = 0x091E.
    EXPECT_EQ(Adler32(d, 9), 0x091E01DEu);
}

TEST(Codecs, PngRoundTripsTinyLargeAndTranslucentImages) {
    TImageData one(1, 1, 0x7F10E0A0);
    TImageData wide(4000, 3, 0xFF000000);
    TImageData big(1200, 900);
    uint32_t seed = 7;
    for (uint32_t& p : big.Pixels) p = seed = seed * 1664525u + 1013904223u; // noise: many IDAT chunks
    // Each column colours one of its three pixels, with alpha rising from 0 to 249. The first 16
    // columns have colour under zero alpha, which must survive the round trip.
    for (int x = 0; x < wide.Width; ++x)
        wide.At(x, x % 3) = Rgba(uint32_t(x) & 255, 0, 255, uint32_t(x) / 16);
    for (const TImageData* img : {&one, &wide, &big}) {
        const std::string png = EncodePng(*img);
        EXPECT_EQ(DecodePng(png), *img) << img->Width << "x" << img->Height;
    }
    EXPECT_THROW(EncodePng(TImageData()), EInvalidGraphic);
}

TEST(Codecs, DecodesEveryPngFormAsRgba) {
    // A 3 x 2 image in each colour type and depth, plain and interlaced.
    struct Case {
        int colorType, depth;
        // Samples are packed from the high bits down: at depth 1, 0xA0 is 1, 0, 1, so white,
        // black, white. Rows with zero bytes need an explicit string length.
        std::vector<std::string> rows;
        std::vector<uint32_t> expected;
    };
    const uint32_t k = 0xFF000000;
    const std::vector<png_color> palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // Small grey samples are stretched to eight bits, so 8 at depth 4 becomes 0x88. Sixteen-bit
    // samples keep their high byte: 0x01FF gives 0x01, where rounding would give 0x02. Palette
    // byte 0x18 holds indices 0, 1, 2.
    const Case cases[] = {
        {PNG_COLOR_TYPE_GRAY, 1, {"\xa0", "\x40"}, {k | 0xFFFFFF, k, k | 0xFFFFFF, k, k | 0xFFFFFF, k}},
        {PNG_COLOR_TYPE_GRAY,
         4,
         {"\x0f\x80", std::string("\x31\x00", 2)},
         {k, k | 0xFFFFFF, k | 0x888888, k | 0x333333, k | 0x111111, k}},
        {PNG_COLOR_TYPE_GRAY,
         16,
         {std::string("\x12\x34\xff\xff\x00\x01", 6), std::string(6, '\x80')},
         {k | 0x121212, k | 0xFFFFFF, k, k | 0x808080, k | 0x808080, k | 0x808080}},
        {PNG_COLOR_TYPE_GRAY_ALPHA,
         8,
         {"\x10\x20\x30\x40\x50\x60", "\x70\x80\x90\xa0\xb0\xc0"},
         {0x20101010, 0x40303030, 0x60505050, 0x80707070, 0xA0909090, 0xC0B0B0B0}},
        {PNG_COLOR_TYPE_RGB,
         8,
         {"\x01\x02\x03\x04\x05\x06\x07\x08\x09", "\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12"},
         {k | 0x030201, k | 0x060504, k | 0x090807, k | 0x0C0B0A, k | 0x0F0E0D, k | 0x121110}},
        {PNG_COLOR_TYPE_RGB_ALPHA,
         16,
         {std::string("\x01\xff\x02\xff\x03\xff\x04\xff", 8) + std::string(16, '\0'),
          std::string(24, '\xff')},
         {0x04030201, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
        {PNG_COLOR_TYPE_PALETTE,
         2,
         {"\x18", "\x90"},
         {k | 0xFF, k | 0xFF00, k | 0xFF0000, k | 0xFF0000, k | 0xFF00, k | 0xFF}},
    };
    for (const Case& c : cases)
        for (int interlace : {PNG_INTERLACE_NONE, PNG_INTERLACE_ADAM7}) {
            // ReferencePng needs writable rows, so each run works on a copy of the constant case.
            std::vector<std::string> rows = c.rows;
            const std::string png =
                ReferencePng(3, 2, c.colorType, c.depth, interlace, rows,
                             c.colorType == PNG_COLOR_TYPE_PALETTE ? palette : std::vector<png_color>{});
            const TImageData img = DecodePng(png);
            EXPECT_EQ(img.Width, 3);
            EXPECT_EQ(img.Pixels, c.expected) << "colour type " << c.colorType << ", depth " << c.depth
                                              << (interlace ? ", interlaced" : "");
        }
}

TEST(Backends, NoneChosenFailsWithAClearMessage) {
    SetGraphicsBackend(nullptr);
    try {
        GraphicsBackend();
        ADD_FAILURE() << "no exception";
    } catch (const EInvalidGraphicOperation& e) {
        EXPECT_NE(std::string(e.what()).find("UseHeadlessBackend"), std::string::npos) << e.what();
    }
    EXPECT_THROW(TBitmap().SetSize(2, 2), EInvalidGraphicOperation);
    // The backend is shared by the whole process, so one is installed again for whatever runs
    // next.
    UseHeadlessBackend();
}

TEST(Codecs, DamagedPngEitherDecodesOrRaises) {
    TImageData img(9, 7, 0xFF204060);
    img.At(3, 4) = 0x10FFFFFF;
    const std::string png = EncodePng(img);
    // Damage may go unnoticed or raise EInvalidGraphic; another exception type escapes and fails
    // the test. A decoded image must have as many pixels as its size says.
    auto decodeOrRaise = [](const std::string& bytes) {
        try {
            const TImageData out = DecodePng(bytes);
            EXPECT_EQ(out.Pixels.size(), size_t(out.Width) * size_t(out.Height));
        } catch (const EInvalidGraphic&) {
        }
    };
    for (size_t n = 0; n < png.size(); ++n) EXPECT_THROW(DecodePng(png.substr(0, n)), EInvalidGraphic) << n;
    // A header claiming 40000 x 40000 pixels, with a sound checksum: refused before anything is allocated.
    std::string huge = png;
    // Width and height lie at 16 and 20, after the 8-byte signature and the chunk's length and
    // type; 0x9C40 is 40000.
    for (size_t at : {16, 20}) huge.replace(at, 4, std::string("\x00\x00\x9c\x40", 4));
    // The checksum covers the 4-byte type and 13 data bytes from offset 12, so it is stored at 12
    // + 17 = 29, high byte first.
    const uint32_t crc = Crc32(reinterpret_cast<const unsigned char*>(huge.data() + 12), 17);
    for (int i = 0; i < 4; ++i) huge[size_t(29 + i)] = char(crc >> (24 - 8 * i));
    EXPECT_THROW(DecodePng(huge), EInvalidGraphic);
    uint32_t seed = 99;
    for (int i = 0; i < 2000; ++i) {
        std::string bad = png;
        seed = seed * 1664525u + 1013904223u;
        // One bit is flipped per round, past the 8-byte signature; the low three bits of seed pick
        // the bit, the higher ones the byte.
        bad[8 + (seed >> 8) % (bad.size() - 8)] ^= char(1u << (seed % 8));
        decodeOrRaise(bad);
    }
}
