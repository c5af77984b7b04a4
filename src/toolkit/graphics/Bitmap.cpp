// Graphics with pixels: bitmaps, PNG images, pictures and image lists.
#include "VelaMemo/toolkit/graphics/Graphics.h"
#include "VelaMemo/toolkit/graphics/ImageCodecs.h"

namespace tk {

// ---- TGraphic -----------------------------------------------------------------------------------

void TGraphic::SetTransparent(bool v) {
    // The early return keeps OnChange for real changes, so a handler that sets the same value
    // again does not recurse.
    if (v == fTransparent) return;
    fTransparent = v;
    Changed();
}

void TGraphic::Changed() {
    if (OnChange) OnChange(this);
}

void TGraphic::LoadFromFile(const UnicodeString& fileName) {
    // Other processes may read the file meanwhile but not write it; it closes when f goes out of
    // scope, also when decoding throws.
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(f);
}

void TGraphic::SaveToFile(const UnicodeString& fileName) {
    TFileStream f(fileName, fmCreate);
    SaveToStream(f);
}

namespace {

// Shared by keyed bitmaps, PNG images and image lists. The whole image is mapped onto rect, which
// is given in logical coordinates and moved to device coordinates here.
void DrawPixels(TCanvas& canvas, const TRect& rect, const TImageData& image) {
    HDC dc = canvas.Handle();
    if (!dc || image.Empty() || rect.IsEmpty()) return;
    dc->DrawImage(dc->ToDevice(rect), image, {0, 0, image.Width, image.Height});
}

} // namespace

// ---- TBitmap ------------------------------------------------------------------------------------

class TBitmapCanvas : public TCanvas {
public:
    // The bitmap owns this canvas. Its device context must still exist when the canvas is
    // destroyed, because ~TCanvas selects the former objects back into it.
    explicit TBitmapCanvas(TBitmap& owner) : fOwner(owner) {}

protected:
    // Reached from TCanvas::Handle while no handle is set; SetHandle then selects the canvas's
    // font, pen and brush into the bitmap's own context.
    void CreateHandle() override { SetHandle(&fOwner.DC()); }

private:
    TBitmap& fOwner;
};

TBitmap::TBitmap() : TBitmap(0, 0) {}

TBitmap::TBitmap(int32_t width, int32_t height)
    : fDC(GraphicsBackend().CreateBitmapDC(std::max(width, 0), std::max(height, 0))) {}

TBitmap::~TBitmap() = default;

TBitmapDeviceContext& TBitmap::DC() const {
    return *fDC;
}

// The fields are set directly, not through their setters, so the copy raises one change
// notification, from SetImageData, when everything is in place. OnChange itself is not copied.
void TBitmap::Assign(const TBitmap& source) {
    if (&source == this) return;
    fPixelFormat = source.fPixelFormat;
    fTransparentColor = source.fTransparentColor;
    fTransparent = source.fTransparent;
    SetImageData(source.ImageData());
}

int32_t TBitmap::Width() const {
    return fDC->Width();
}
int32_t TBitmap::Height() const {
    return fDC->Height();
}

void TBitmap::SetSize(int32_t width, int32_t height) {
    // Clamping comes before the comparison, so SetSize(-1, -1) on a 0 by 0 bitmap changes nothing
    // and notifies nobody.
    width = std::max(width, 0), height = std::max(height, 0);
    if (width == Width() && height == Height()) return;
    fDC->Resize(width, height);
    Changed();
}

TCanvas& TBitmap::Canvas() {
    if (!fCanvas) {
        fCanvas = std::make_unique<TBitmapCanvas>(*this);
        // Attaches the canvas to the context now instead of at the first drawing call, so its
        // font, pen and brush are already selected when the caller gets it.
        fCanvas->Handle();
    }
    return *fCanvas;
}

// An explicit colour wins; clDefault means the bottom-left pixel, read afresh on each call, so it
// follows the current pixels. An empty bitmap has no such pixel and answers clDefault.
TColor TBitmap::TransparentColor() {
    if (fTransparentColor != clDefault) return fTransparentColor;
    if (Empty()) return clDefault;
    return TColor(fDC->GetDevicePixel(0, Height() - 1) & 0xFFFFFF);
}

void TBitmap::SetTransparentColor(TColor c) {
    if (c == fTransparentColor) return;
    fTransparentColor = c;
    Changed();
}

// Returns a copy in which, for a transparent bitmap, pixels of the key colour have alpha 0. With
// key 0x00FF00 the pixel 0xFF00FF00 becomes 0x0000FF00: the colour bits stay and the stored pixels
// are untouched.
TImageData TBitmap::ImageData() const {
    TImageData image = fDC->Image();
    if (fTransparent && !image.Empty()) {
        // TransparentColor is not const but only reads, so the cast modifies nothing.
        TColor tc = const_cast<TBitmap*>(this)->TransparentColor();
        const uint32_t key = ColorToRGB(tc) & 0xFFFFFF;
        for (uint32_t& p : image.Pixels)
            if ((p & 0xFFFFFF) == key) p &= 0xFFFFFF;
    }
    return image;
}

void TBitmap::SetImageData(const TImageData& image) {
    fDC->SetImage(image);
    Changed();
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) {
    if (Empty() || !canvas.Handle()) return;
    // The keyed path carries transparency in the alpha of ImageData and does not consult CopyMode;
    // only the opaque path below applies it as a raster operation.
    if (fTransparent) {
        DrawPixels(canvas, rect, ImageData());
        return;
    }
    HDC dc = canvas.Handle();
    StretchBlt(dc, rect.Left, rect.Top, rect.Width(), rect.Height(), fDC.get(), 0, 0, Width(), Height(),
               canvas.CopyMode());
}

void TBitmap::LoadFromStream(TStream& stream) {
    const std::string bytes = ReadAllBytes(stream);
    TImageData image = GraphicsBackend().DecodeImage(bytes);
    // In a BMP the 14-byte file header is followed by the info header, whose bit count sits 14
    // bytes in, at offset 28. It takes two bytes, hence the size check against 29; the low byte is
    // enough to recognise 32. Other formats count as 24 bit.
    fPixelFormat = IsBmp(bytes) && bytes.size() > 29 && uint8_t(bytes[28]) == 32 ? TPixelFormat::pf32bit
                                                                                 : TPixelFormat::pf24bit;
    // Comes after the format is set, so an OnChange handler sees pixels and format that belong
    // together.
    SetImageData(image);
}

void TBitmap::SaveToStream(TStream& stream) {
    // Takes the raw pixels rather than ImageData(), so the transparent colour is not written into
    // the file as alpha.
    TImageData image = fDC->Image();
    WriteAllBytes(stream, EncodeBmp(image, fPixelFormat == TPixelFormat::pf32bit ? 32 : 24));
}

void TBitmap::LoadFromResourceName(const UnicodeString& name) {
    TResourceImage res;
    if (!GraphicsBackend().FindResourceImage(name, res))
        throw EResNotFound(u"Resource " + name + u" not found");
    SetImageData(res.Image);
}

void TBitmap::Assign(TPersistent* source) {
    // TBitmap must be tested before TGraphic, its base: a bitmap also hands over its format and
    // transparency settings, another graphic only its pixels.
    if (auto* b = dynamic_cast<TBitmap*>(source))
        Assign(*b);
    else if (auto* g = dynamic_cast<TGraphic*>(source))
        SetImageData(g->ImageData());
    else
        TPersistent::Assign(source);
}

std::unique_ptr<TGraphic> TBitmap::Clone() const {
    auto b = std::make_unique<TBitmap>();
    b->Assign(*this);
    return b;
}

// ---- TPngImage ----------------------------------------------------------------------------------

void TPngImage::SetWidth(int32_t v) {
    // The picture is cropped or padded, not scaled. Going from 2 to 4 columns keeps columns 0 and
    // 1 and leaves 2 and 3 at zero, fully transparent.
    TImageData n(v, fImage.Height, 0);
    for (int32_t y = 0; y < n.Height; ++y)
        for (int32_t x = 0; x < std::min(n.Width, fImage.Width); ++x) n.At(x, y) = fImage.At(x, y);
    SetImageData(n);
}

void TPngImage::SetHeight(int32_t v) {
    // Same scheme as SetWidth, by rows: surplus rows are cut at the bottom and added ones start
    // transparent.
    TImageData n(fImage.Width, v, 0);
    for (int32_t y = 0; y < std::min(n.Height, fImage.Height); ++y)
        for (int32_t x = 0; x < n.Width; ++x) n.At(x, y) = fImage.At(x, y);
    SetImageData(n);
}

void TPngImage::Draw(TCanvas& canvas, const TRect& rect) {
    DrawPixels(canvas, rect, fImage);
}

void TPngImage::LoadFromStream(TStream& stream) {
    SetImageData(GraphicsBackend().DecodeImage(ReadAllBytes(stream)));
}

void TPngImage::SaveToStream(TStream& stream) {
    WriteAllBytes(stream, GraphicsBackend().EncodeImage(fImage, TImageFormat::ifPNG));
}

void TPngImage::SetImageData(const TImageData& image) {
    fImage = image;
    // Transparency is derived from the pixels: one alpha below 255 is enough. The field is written
    // directly so that Changed runs just once, at the end.
    fTransparent = false;
    for (uint32_t p : fImage.Pixels)
        if (PixelAlpha(p) != 255) {
            fTransparent = true;
            break;
        }
    Changed();
}

std::unique_ptr<TGraphic> TPngImage::Clone() const {
    auto p = std::make_unique<TPngImage>();
    // Going through SetImageData lets the copy work out its own transparency flag.
    p->SetImageData(fImage);
    return p;
}

// ---- TPicture -----------------------------------------------------------------------------------

void TPicture::Changed() {
    if (OnChange) OnChange(this);
}

// Must follow each replacement of fGraphic, or later edits of the new graphic would not reach the
// picture's OnChange. It takes over the graphic's single OnChange slot.
void TPicture::Hook() {
    if (fGraphic) fGraphic->OnChange = [this](TObject*) { Changed(); };
}

void TPicture::Assign(TPersistent* source) {
    if (!source)
        SetGraphic(nullptr);
    else if (auto* p = dynamic_cast<TPicture*>(source))
        SetGraphic(p->Graphic());
    else if (auto* g = dynamic_cast<TGraphic*>(source))
        SetGraphic(g);
    else
        TPersistent::Assign(source);
}

void TPicture::SetGraphic(TGraphic* graphic) {
    if (graphic == fGraphic.get()) return;
    // The picture keeps its own clone, so the caller still owns the graphic passed in, and later
    // changes to that one do not show here.
    fGraphic = graphic ? graphic->Clone() : nullptr;
    Hook();
    Changed();
}

// Converts the held graphic to a bitmap in place when it is something else, or creates an empty
// one. The conversion destroys the former graphic, so references to it become invalid.
TBitmap& TPicture::Bitmap() {
    if (auto* b = dynamic_cast<TBitmap*>(fGraphic.get())) return *b;
    auto b = std::make_unique<TBitmap>();
    if (fGraphic) {
        b->SetImageData(fGraphic->ImageData());
        b->SetTransparent(fGraphic->Transparent());
    }
    // The new bitmap is filled before Hook, so its own notifications stay unheard and the picture
    // reports the conversion once.
    fGraphic = std::move(b);
    Hook();
    Changed();
    return static_cast<TBitmap&>(*fGraphic);
}

void TPicture::LoadFromStream(TStream& stream) {
    const std::string bytes = ReadAllBytes(stream);
    // Decoding precedes any change, so an exception here leaves the current graphic in place.
    TImageData image = GraphicsBackend().DecodeImage(bytes);
    std::unique_ptr<TGraphic> g;
    if (IsPng(bytes))
        g = std::make_unique<TPngImage>();
    else
        g = std::make_unique<TBitmap>();
    // The stream has already been read, so the decoded pixels are handed over instead of calling
    // the graphic's LoadFromStream.
    g->SetImageData(image);
    fGraphic = std::move(g);
    Hook();
    Changed();
}

void TPicture::LoadFromFile(const UnicodeString& fileName) {
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(f);
}

void TPicture::SaveToStream(TStream& stream) {
    if (fGraphic) fGraphic->SaveToStream(stream);
}

void TPicture::SaveToFile(const UnicodeString& fileName) {
    // Leaves before the file is created, so saving an empty picture does not empty an existing
    // file.
    if (!fGraphic) return;
    const bool png = fileName.size() >= 4 && AnsiLowerCase(fileName.substr(fileName.size() - 4)) == u".png";
    TFileStream f(fileName, fmCreate);
    // Only the .png extension, in any letter case, forces a conversion; otherwise the graphic
    // writes its own format, whatever the file name says.
    if (png && !dynamic_cast<TPngImage*>(fGraphic.get()))
        WriteAllBytes(f, GraphicsBackend().EncodeImage(fGraphic->ImageData(), TImageFormat::ifPNG));
    else
        fGraphic->SaveToStream(f);
}

// ---- TImageList ---------------------------------------------------------------------------------

TImageList::TImageList(int32_t width, int32_t height)
    : fWidth(std::max(width, 1)), fHeight(std::max(height, 1)) {}

void TImageList::SetWidth(int32_t v) {
    // The minimum of 1 also keeps the division by fWidth in AddPieces defined.
    v = std::max(v, 1);
    if (v == fWidth) return;
    fWidth = v;
    // Stored images all have the list's size, so they cannot survive a change of it.
    Clear();
}

void TImageList::SetHeight(int32_t v) {
    v = std::max(v, 1);
    if (v == fHeight) return;
    fHeight = v;
    Clear();
}

// Cuts a horizontal strip into images of the list's size and returns the index of the first. With
// fWidth 16, a source 50 wide gives 3 images and its last 2 columns are dropped; one 10 wide gives
// a single image.
int32_t TImageList::AddPieces(const TImageData& source) {
    if (source.Empty()) return -1;
    const int32_t first = Count();
    const int32_t pieces = std::max(1, source.Width / fWidth);
    for (int32_t i = 0; i < pieces; ++i) {
        // Starts fully transparent, so parts the source does not cover stay invisible.
        TImageData img(fWidth, fHeight, 0);
        for (int32_t y = 0; y < std::min(fHeight, source.Height); ++y)
            for (int32_t x = 0; x < fWidth && i * fWidth + x < source.Width; ++x)
                img.At(x, y) = source.At(i * fWidth + x, y);
        fImages.push_back(std::move(img));
    }
    return first;
}

int32_t TImageList::Add(TBitmap* image, TBitmap* mask) {
    if (!image) return -1;
    TImageData data = image->ImageData();
    if (mask) {
        TImageData m = mask->ImageData();
        for (int32_t y = 0; y < std::min(data.Height, m.Height); ++y)
            for (int32_t x = 0; x < std::min(data.Width, m.Width); ++x)
                if ((m.At(x, y) & 0xFFFFFF) == 0xFFFFFF) data.At(x, y) &= 0xFFFFFF;
    }
    return AddPieces(data);
}

int32_t TImageList::AddMasked(TBitmap* image, TColor maskColor) {
    // The empty check protects the read of the bottom-left pixel below.
    if (!image || image->Empty()) return -1;
    TImageData data = image->ImageData();
    const TColor c = maskColor == clDefault ? TColor(data.At(0, data.Height - 1) & 0xFFFFFF) : maskColor;
    const uint32_t key = ColorToRGB(c) & 0xFFFFFF;
    for (uint32_t& p : data.Pixels)
        if ((p & 0xFFFFFF) == key) p &= 0xFFFFFF;
    return AddPieces(data);
}

void TImageList::Draw(TCanvas& canvas, int32_t x, int32_t y, int32_t index, bool enabled) {
    if (index < 0 || index >= Count()) return;
    // Works on a copy, so the greying below does not alter the stored image.
    TImageData img = fImages[size_t(index)];
    if (!enabled)
        for (uint32_t& p : img.Pixels) {
            // Weighted brightness, then squeezed into the light half from 128 to 255. Pure red
            // gives 255 * 30 / 100 = 76 and ends as 128 + 38 = 166; alpha is kept, so the shape
            // stays.
            uint32_t g = (GetRValue(p) * 30 + GetGValue(p) * 59 + GetBValue(p) * 11) / 100;
            g = 128 + g / 2;
            p = (p & 0xFF000000) | RGB(uint8_t(g), uint8_t(g), uint8_t(g));
        }
    DrawPixels(canvas, Bounds(x, y, fWidth, fHeight), img);
}

bool TImageList::GetBitmap(int32_t index, TBitmap& bitmap) {
    if (index < 0 || index >= Count()) return false;
    TImageData img = fImages[size_t(index)];
    for (uint32_t& p : img.Pixels)
        if (PixelAlpha(p) == 0) p = 0xFFFFFFFF;
    bitmap.SetImageData(img);
    return true;
}

} // namespace tk
