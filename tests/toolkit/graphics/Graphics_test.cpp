// Colours, fonts, the canvas, bitmaps, pictures, image lists and the named resources.
#include "VelaMemo/toolkit/graphics/Graphics.h"
#include "VelaMemo/toolkit/graphics/ImageCodecs.h"
#include "VelaMemo/toolkit/headless/HeadlessGraphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace tk;

TEST(Colors, ColorToRgbResolvesSystemColoursThroughThePalette) {
    struct Case {
        TColor color;
        COLORREF rgb;
    } cases[] = {
        {clRed, 0x0000FF},        {clSkyBlue, 0xF0CAA6},      {clWindow, 0xFFFFFF},
        {clWindowText, 0x000000}, {clHighlight, 0xD77800},    {clHighlightText, 0xFFFFFF},
        {clBtnFace, 0xF0F0F0},    {clBtnShadow, 0xA0A0A0},    {clBtnHighlight, 0xFFFFFF},
        {clInfoBk, 0xE1FFFF},     {clNone, COLORREF(clNone)}, {clDefault, COLORREF(clDefault)},
    };
    // Plain colours keep their value and system colours go through the palette, while clNone and
    // clDefault come back unchanged because they stand for no real colour.
    for (const Case& c : cases) EXPECT_EQ(ColorToRGB(c.color), c.rgb) << std::hex << c.color;
}

TEST(Fonts, SizeHeightAndResolutionStayConsistent) {
    TFont f;
    int changes = 0;
    // The handler counts events for the whole test. SetSize, SetPixelsPerInch, SetHeight and the
    // first SetStyle give the four expected below; the getters must not add to them.
    f.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &f);
        ++changes;
    };
    EXPECT_EQ(f.Size(), 10);
    // Height is the negated pixel size, rounded: 10 * 96 / 72 = 13.3 gives -13, and size 20 gives
    // 26.7 and so -27.
    EXPECT_EQ(f.Height(), -13);
    f.SetSize(20);
    EXPECT_EQ(f.Height(), -27);
    // A new resolution keeps the point size and recomputes the height: 20 * 600 / 72 = 166.7,
    // rounded to -167.
    f.SetPixelsPerInch(600);
    EXPECT_EQ(f.Size(), 20);
    EXPECT_EQ(f.Height(), -167);
    f.SetHeight(-50);
    // Setting the height derives the size the other way round: 50 * 72 / 600 = 6.
    EXPECT_EQ(f.Size(), 6);
    f.SetStyle({fsBold, fsUnderline});
    // Bold is bit 0 and underline is bit 2 of the style set.
    EXPECT_EQ(f.Style().Bits(), 0b0101);
    f.SetStyle({fsBold, fsUnderline}); // unchanged: no event
    EXPECT_EQ(changes, 4);
    TFont g;
    g.Assign(f);
    EXPECT_TRUE(g == f);
    // The font handle must describe the same logical font as the object it was copied from, not
    // just compare equal through operator==.
    EXPECT_EQ(g.Handle()->LogFont, f.LogFont());
}

TEST(Canvas, KeepsItsObjectsSelectedAndTheBackgroundModeInStep) {
    THeadlessDC dc(40, 20);
    TCanvas canvas;
    canvas.SetHandle(&dc);
    // The canvas is already attached here, so changes to its font and brush must reach the context
    // at once, without a drawing call in between.
    canvas.Font().SetColor(clRed);
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    EXPECT_EQ(GetTextColor(&dc), 0x0000FFu);
    EXPECT_EQ(GetBkMode(&dc), TRANSPARENT);
    canvas.Brush().SetColor(clYellow); // a colour makes the brush solid again
    EXPECT_EQ(GetBkMode(&dc), OPAQUE);
    EXPECT_EQ(GetBkColor(&dc), 0x00FFFFu);
    canvas.Font().SetStyle({fsBold});
    EXPECT_TRUE(GetCurrentFont(&dc)->LogFont.Style.Contains(fsBold));
    // Bold adds one pixel to each 8-pixel advance of the size 10 font, so two letters take 2 * 9 =
    // 18.
    EXPECT_EQ(canvas.TextWidth(u"ab"), 18);
    EXPECT_EQ(canvas.TextHeight(u"A"), 16);
    canvas.TextOut(1, 2, u"x");
    // TextOut leaves the pen position at the end of the text: 1 + 9 = 10, with y unchanged.
    EXPECT_EQ(canvas.PenPos(), TPoint(10, 2));
    canvas.Pen().SetMode(TPenMode::pmMask);
    EXPECT_EQ(GetROP2(&dc), R2_MASKPEN);
    // Remember the canvas pen before detaching, since afterwards the context no longer holds it.
    HPEN canvasPen = GetCurrentPen(&dc);
    canvas.SetHandle(nullptr); // the context gets its own objects back
    EXPECT_NE(GetCurrentPen(&dc), canvasPen);
    EXPECT_EQ(GetCurrentPen(&dc), DefaultPen());
}

TEST(Canvas, CopyRectAndPixelsOnBitmaps) {
    TBitmap a(4, 4), b(4, 4);
    a.Canvas().Brush().SetColor(clBlue);
    a.Canvas().FillRect({0, 0, 2, 2});
    // Both rectangles are 2 x 2, so the blue block moves unscaled to columns and rows 2 to 3. The
    // rest of b keeps the white that a new bitmap starts with.
    b.Canvas().CopyRect({2, 2, 4, 4}, a.Canvas(), {0, 0, 2, 2});
    EXPECT_EQ(b.Canvas().Pixel(3, 3), clBlue);
    EXPECT_EQ(b.Canvas().Pixel(1, 1), clWhite);
    b.Canvas().SetPixel(0, 0, clBtnFace);
    // A system colour is resolved when the pixel is written, so reading it back gives the RGB
    // value and not clBtnFace.
    EXPECT_EQ(b.Canvas().Pixel(0, 0), TColor(0xF0F0F0));
    EXPECT_EQ(b.Canvas().ClipRect(), TRect(0, 0, 4, 4));
}

namespace {

TImageData Sample() {
    // An odd width of 5 makes 24-bit rows 15 bytes long, which forces the BMP writer to pad them.
    // Red follows x and green follows y, up to 200 each, so swapped axes or channels show up.
    TImageData img(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) img.At(x, y) = OpaquePixel(RGB(uint8_t(x * 50), uint8_t(y * 100), 7));
    return img;
}

} // namespace

TEST(Codecs, BmpRoundTripsThroughABitmap) {
    for (TPixelFormat format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        TBitmap b;
        b.SetImageData(Sample());
        b.SetPixelFormat(format);
        TMemoryStream s;
        b.SaveToStream(s);
        // The two headers take 14 + 40 = 54 bytes. Rows are padded to a multiple of 4, so 5 pixels
        // need 16 bytes at 24 bits and exactly 20 at 32 bits.
        EXPECT_EQ(s.Size(), format == TPixelFormat::pf24bit ? 54 + 3 * 16 : 54 + 3 * 20);
        // Saving leaves the position at the end of the stream, so it must go back to the start
        // before loading.
        s.SetPosition(0);
        TBitmap c;
        c.LoadFromStream(s);
        EXPECT_EQ(c.PixelFormat(), format);
        EXPECT_EQ(c.ImageData(), Sample());
    }
}

TEST(Codecs, PngRoundTripKeepsAlpha) {
    TImageData img = Sample();
    img.At(1, 1) = 0x00000000;
    // Pixels hold alpha, blue, green and red from the top byte down, so this is a half-transparent
    // blue.
    img.At(2, 1) = 0x80FF0000;
    std::string png = EncodePng(img);
    EXPECT_EQ(DecodePng(png), img);
    TImageData big(300, 200, 0xFF336699); // long runs: matches at every distance up to a row
    // The modulo keeps y below 200: columns 200 to 299 start again from row 0. Each marked pixel
    // has its own value, which breaks up the long runs.
    for (int x = 0; x < 300; ++x) big.At(x, x % 200) = 0xFF000000u | uint32_t(x);
    std::string bigPng = EncodePng(big);
    // The raw pixels take 240000 bytes and the limit is 15000, so an encoder that merely stored
    // the data would fail here.
    EXPECT_LT(bigPng.size(), 300u * 200u / 4u);
    EXPECT_EQ(DecodePng(bigPng), big);
}

TEST(Codecs, DecodesPngFromAnotherEncoder) {
    // 4 x 3 palette image, 2 bits per pixel, rows filtered None/Up/None, index 3 transparent.
    const char data[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00"
                        "\x00\x00\x03\x02\x03"
                        "\x00\x00\x00\xc9\x9a\x46\x55\x00\x00\x00\x0c\x50\x4c\x54\x45\xff\x00\x00\x00\xff\x00"
                        "\x00\x00\xff\xff\xff"
                        "\xff\xfb\x00\x60\xf6\x00\x00\x00\x04\x74\x52\x4e\x53\xff\xff\xff\x00\x40\x2a\xa9\xf4"
                        "\x00\x00\x00\x0e\x49"
                        "\x44\x41\x54\x78\xda\x63\x90\x66\x3a\xc9\x10\x0a\x00\x03\x45\x01\x3c\xd5\xa0\xe5\x92"
                        "\x00\x00\x00\x00\x49"
                        "\x45\x4e\x44\xae\x42\x60\x82";
    // The data contains zero bytes, so the length comes from sizeof, less the terminating zero of
    // the literal.
    TImageData img = DecodePng(std::string(data, sizeof data - 1));
    // A transparent palette entry keeps its colour under alpha 0, so t is white with a zero top
    // byte and not plain 0.
    const uint32_t r = 0xFF0000FF, g = 0xFF00FF00, b = 0xFFFF0000, t = 0x00FFFFFF;
    EXPECT_EQ(img.Pixels, (std::vector<uint32_t>{r, g, b, t, t, b, g, r, g, g, g, g}));
}

TEST(Codecs, InflatesDynamicHuffmanBlocks) {
    const char z[] =
        "\x78\xda\x15\xc7\x41\x0e\xc3\x20\x0c\x04\xc0\xb7\x1a\xb3\xc4\x8e\xa8\x49\xc0\x4b\x94\xdf\xb7\xbd"
        "\x8c\x34\x91\xeb\x05\x7a\x2e\xa2\x0a\x60\x86\x01\x35\x68\x8e\xd6\x08\x72\xfd\x9f\x6e\xd9\x93\xae"
        "\x45\x92\x3c\x64\xa5\x9e\x50\x34\xa9\xa5\x5b\x4c\xce\xe5\x43\xf6\x00\xbd\xd7\xb8\xa7\x3f\xc8\x6a"
        "\x12\x3f\x70\x41\x19\x51\xe2\x53\x39\x01\x9f\xfb\x02\xee\xed\xc7\x17\xe0\xda\x32\x4a";
    // The second argument caps the output size; 1000 is well above the length of the expected
    // text.
    EXPECT_EQ(ZlibInflate(std::string(z, sizeof z - 1), 1000),
              "ntsyeeltsuedaeehheoechectoffueuuseoectihtltuicbatuugastcjecefadblhnrursioavoeuildnqriwetdhantd"
              "hepecun"
              "nbnmdureeirvpeeqvig");
}

TEST(Codecs, MalformedImagesRaiseInsteadOfCrashing) {
    const std::string png = EncodePng(Sample());
    const std::string bmp = EncodeBmp(Sample(), 24);
    std::string badCrc = png;
    // In a PNG the signature, length, type and 13 header bytes fill offsets 0 to 28, so byte 30
    // lies in the header checksum. The image data stays intact, and only the checksum comparison
    // can reject the file.
    badCrc[30] ^= 1;
    std::string hugeBmp = bmp;
    // The BMP width is a little-endian 32-bit value at offset 18. These bytes make it 0x7FFFFFFF,
    // which overflows 32 bits once multiplied by the bytes per pixel.
    hugeBmp[18] = '\xff', hugeBmp[19] = '\xff', hugeBmp[20] = '\xff', hugeBmp[21] = '\x7f';
    const std::string cases[] = {png.substr(0, png.size() / 2), badCrc, bmp.substr(0, 60), hugeBmp,
                                 std::string("GIF89a......................")};
    for (const std::string& bytes : cases)
        EXPECT_THROW(GraphicsBackend().DecodeImage(bytes), EInvalidGraphic);
    // The output is one byte longer than the limit, so the inflater has to raise instead of
    // cutting it off.
    EXPECT_THROW(ZlibInflate(ZlibDeflate(std::string(1000, 'a')), 999), EInvalidGraphic);
}

TEST(Pictures, LoadByContentAndConvertToBitmap) {
    TPngImage png;
    TImageData img = Sample();
    img.At(0, 0) = 0; // transparent: white on a bitmap
    png.SetImageData(img);
    TMemoryStream s;
    png.SaveToStream(s);
    s.SetPosition(0);
    TPicture pic;
    int changes = 0;
    pic.OnChange = [&](TObject*) { ++changes; };
    // No file name or type is given; the picture has to find the graphic class from the bytes
    // alone.
    pic.LoadFromStream(s);
    ASSERT_NE(dynamic_cast<TPngImage*>(pic.Graphic()), nullptr);
    EXPECT_TRUE(pic.Graphic()->Transparent());
    // Asking for a bitmap converts the loaded PNG. Loading and converting must each report a
    // change, hence at least two events at the end.
    TBitmap& bmp = pic.Bitmap();
    EXPECT_EQ(bmp.Width(), 5);
    EXPECT_EQ(bmp.Canvas().Pixel(0, 0), clWhite);
    EXPECT_EQ(bmp.Canvas().Pixel(4, 2), TColor(RGB(200, 200, 7)));
    EXPECT_GE(changes, 2);
}

TEST(Resources, BookmarkStripHoldsTenDiscsWithDigits) {
    TBitmap strip;
    strip.LoadFromResourceName(u"VG_BOOKMARKICONS1");
    ASSERT_EQ(strip.Width(), 100);
    ASSERT_EQ(strip.Height(), 10);
    TCanvas& c = strip.Canvas();
    for (int d = 0; d < 10; ++d) {
        const int l = d * 10;
        EXPECT_EQ(c.Pixel(l, 0), clWhite) << d; // corners lie outside the disc
        EXPECT_EQ(c.Pixel(l + 9, 9), clWhite) << d;
        EXPECT_EQ(c.Pixel(l + 4, 0), clBlack) << d;  // outline
        EXPECT_EQ(c.Pixel(l + 1, 4), clYellow) << d; // disc inside the outline, beside the digit
    }
    // The digits sit in the middle, each drawn differently.
    std::set<std::string> glyphs;
    // Collect the 3 x 5 block in the middle of each disc, columns 3 to 5 and rows 2 to 6, as a
    // string. The set drops duplicates, so ten entries mean ten different digits.
    for (int d = 0; d < 10; ++d) {
        std::string g;
        for (int y = 2; y < 7; ++y)
            for (int x = 3; x < 6; ++x) g += c.Pixel(d * 10 + x, y) == clBlack ? 'X' : '.';
        EXPECT_GE(std::count(g.begin(), g.end(), 'X'), 5) << d;
        glyphs.insert(g);
    }
    EXPECT_EQ(glyphs.size(), 10u);
    // Both pixels are the centre of their cell: 0 * 10 + 4 for the digit 0 and 8 * 10 + 4 for the
    // digit 8.
    EXPECT_EQ(c.Pixel(4, 4), clYellow); // the hole of 0 vs the bar of 8
    EXPECT_EQ(c.Pixel(84, 4), clBlack);
    EXPECT_THROW(strip.LoadFromResourceName(u"NO_SUCH_IMAGE"), EResNotFound);
}

TEST(Resources, CursorsAreArrowsWithTheirMarks) {
    struct Case {
        const char16_t* name;
        TPoint hotSpot;
        // Pixel (14, 21) is transparent in VMCOLLAPSECURSOR and black in VMEXPANDCURSOR, so
        // swapping the two images makes the test fail.
        TPoint black, transparent;
    } cases[] = {
        {u"VMRIGHTARROW", {10, 0}, {10, 0}, {0, 0}},
        {u"vmemodragcopy", {0, 0}, {17, 25}, {31, 31}},
        {u"VMCOLLAPSECURSOR", {0, 0}, {14, 24}, {14, 21}},
        {u"VMEXPANDCURSOR", {0, 0}, {14, 21}, {20, 21}},
    };
    for (const Case& c : cases) {
        TResourceImage res;
        // Stop on a failed lookup, since the checks below would read an image that was never
        // filled in.
        ASSERT_TRUE(GraphicsBackend().FindResourceImage(c.name, res));
        EXPECT_TRUE(res.IsCursor);
        EXPECT_EQ(res.Image.Width, 32);
        EXPECT_EQ(res.HotSpot, c.hotSpot);
        EXPECT_EQ(res.Image.At(c.black.x, c.black.y), 0xFF000000u);
        EXPECT_EQ(PixelAlpha(res.Image.At(c.transparent.x, c.transparent.y)), 0);
    }
}

TEST(ImageLists, DrawMaskedImagesTransparently) {
    TBitmap strip;
    strip.LoadFromResourceName(u"VG_BOOKMARKICONS1");
    TImageList list(10, 10);
    // The 100-pixel strip is cut into ten 10-pixel images, with white as the transparent colour.
    // The result is the index of the first image added.
    EXPECT_EQ(list.AddMasked(&strip, clWhite), 0);
    EXPECT_EQ(list.Count(), 10);
    TBitmap target(12, 12);
    target.Canvas().Brush().SetColor(clRed);
    target.Canvas().FillRect({0, 0, 12, 12});
    // Drawing at (1, 1) shifts the icon by one pixel: target (5, 1) is icon pixel (4, 0) and
    // target (2, 5) is icon pixel (1, 4).
    list.Draw(target.Canvas(), 1, 1, 3);
    EXPECT_EQ(target.Canvas().Pixel(1, 1), clRed);   // white corner stays transparent
    EXPECT_EQ(target.Canvas().Pixel(5, 1), clBlack); // outline of icon 3
    EXPECT_EQ(target.Canvas().Pixel(2, 5), clYellow);
    list.Draw(target.Canvas(), 1, 1, 10); // out of range: nothing
    TBitmap copy;
    EXPECT_TRUE(list.GetBitmap(3, copy));
    // Masked pixels come back as white in an extracted bitmap, because there is no target to show
    // through.
    EXPECT_EQ(copy.Canvas().Pixel(0, 0), clWhite);
}
