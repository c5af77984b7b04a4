// Colours, fonts, pens, brushes, the canvas, bitmaps, pictures and image lists.
#pragma once

#include "VelaMemo/toolkit/graphics/DeviceContext.h"
#include "VelaMemo/toolkit/graphics/GraphicsBackend.h"
#include "VelaMemo/toolkit/rtl/Persistent.h"
#include "VelaMemo/toolkit/rtl/Streams.h"

#include <functional>
#include <memory>
#include <vector>

namespace tk {

// ---- colours ------------------------------------------------------------------------------------

// A colour: 0x00BBGGRR for a plain colour, 0x80000000 | index for a system colour of the backend's
// palette, or one of the markers clNone and clDefault.
using TColor = int32_t;

constexpr TColor clSystemColor = TColor(0x80000000u);
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;
constexpr TColor clHotLight = clSystemColor | 26;
constexpr TColor clGradientActiveCaption = clSystemColor | 27;
constexpr TColor clGradientInactiveCaption = clSystemColor | 28;
constexpr TColor clMenuHighlight = clSystemColor | 29;
constexpr TColor clMenuBar = clSystemColor | 30;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clLtGray = clSilver;
constexpr TColor clDkGray = clGray;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;

// The RGB value of a colour: system colours through the backend's palette; others as they are
// (clNone and clDefault included, which callers test for before drawing).
COLORREF ColorToRGB(TColor color);

// ---- fonts, pens, brushes -----------------------------------------------------------------------

class TGraphicsObject : public TPersistent {
public:
    // Raised after every change.
    TNotifyEvent OnChange;

protected:
    void Changed();
};

class TFont : public TGraphicsObject {
public:
    TFont();
    TFont(const TFont& other);
    TFont& operator=(const TFont& other) { return Assign(other), *this; }
    // Takes every attribute of source (not the change handler) and raises one change.
    void Assign(const TFont& source);
    void Assign(TPersistent* source) override;

    const UnicodeString& Name() const { return fData.FaceName; }
    void SetName(const UnicodeString& v);
    // Size in points; setting it sets Height := −round(Size · PixelsPerInch / 72).
    int32_t Size() const { return fData.Size; }
    void SetSize(int32_t v);
    // Negative: character height in pixels; positive: cell height. Setting it derives Size.
    int32_t Height() const { return fData.Height; }
    void SetHeight(int32_t v);
    TFontStyles Style() const { return fData.Style; }
    void SetStyle(TFontStyles v);
    TColor Color() const { return fColor; }
    void SetColor(TColor v);
    // Resolution the Height is counted for; changing it keeps Size and recomputes Height.
    int32_t PixelsPerInch() const { return fData.PixelsPerInch; }
    void SetPixelsPerInch(int32_t v);
    uint8_t Charset() const { return fData.Charset; }
    void SetCharset(uint8_t v);
    TFontPitch Pitch() const { return fData.Pitch; }
    void SetPitch(TFontPitch v);

    const TLogFont& LogFont() const { return fData; }
    // The device font, made on demand and kept until the next change.
    HFONT Handle() const;

    friend bool operator==(const TFont& a, const TFont& b) {
        return a.fData == b.fData && a.fColor == b.fColor;
    }

private:
    TLogFont fData;
    TColor fColor = clWindowText;
    mutable HFONT fHandle;
    void FontChanged();
};

enum class TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
// Pen modes: how the pen colour combines with what is drawn over.
enum class TPenMode : uint8_t {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor,
};
// The raster operation (R2_ code) of a pen mode.
int32_t PenModeToRop2(TPenMode mode);

class TPen : public TGraphicsObject {
public:
    TPen() = default;
    TPen(const TPen& other);
    TPen& operator=(const TPen& other) { return Assign(other), *this; }
    void Assign(const TPen& source);
    void Assign(TPersistent* source) override;

    TColor Color() const { return fColor; }
    void SetColor(TColor v);
    int32_t Width() const { return fWidth; }
    void SetWidth(int32_t v); // below 1 becomes 1
    TPenStyle Style() const { return fStyle; }
    void SetStyle(TPenStyle v);
    TPenMode Mode() const { return fMode; }
    void SetMode(TPenMode v);

    HPEN Handle() const;

private:
    TColor fColor = clBlack;
    int32_t fWidth = 1;
    TPenStyle fStyle = TPenStyle::psSolid;
    TPenMode fMode = TPenMode::pmCopy;
    mutable HPEN fHandle;
    void PenChanged();
};

enum class TBrushStyle : uint8_t { bsSolid, bsClear };

class TBrush : public TGraphicsObject {
public:
    TBrush() = default;
    TBrush(const TBrush& other);
    TBrush& operator=(const TBrush& other) { return Assign(other), *this; }
    void Assign(const TBrush& source);
    void Assign(TPersistent* source) override;

    TColor Color() const { return fColor; }
    // Setting a colour other than clNone makes the brush solid; clNone makes it clear.
    void SetColor(TColor v);
    TBrushStyle Style() const { return fStyle; }
    void SetStyle(TBrushStyle v);

    HBRUSH Handle() const;

private:
    TColor fColor = clWhite;
    TBrushStyle fStyle = TBrushStyle::bsSolid;
    mutable HBRUSH fHandle;
    void BrushChanged();
};

// ---- canvas -------------------------------------------------------------------------------------

class TGraphic;

// Draws on a device context with its own font, pen and brush. Whenever the canvas has a handle, its
// font, pen and brush are the ones selected into it (changing them selects the new ones at once), the
// text colour is the font colour, and the background mode is opaque in the brush colour for a solid
// brush, transparent for a clear one; so code that draws on Handle() directly draws alike.
class TCanvas : public TPersistent {
public:
    TCanvas();
    virtual ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    HDC Handle();
    // Attaches a device context (not owned; null detaches). The context's previous objects are selected
    // back when it is detached.
    void SetHandle(HDC dc);
    bool HandleAllocated() const { return fHandle != nullptr; }

    TFont& Font() { return fFont; }
    TPen& Pen() { return fPen; }
    TBrush& Brush() { return fBrush; }
    void SetFont(const TFont& f) { fFont.Assign(f); }
    void SetPen(const TPen& p) { fPen.Assign(p); }
    void SetBrush(const TBrush& b) { fBrush.Assign(b); }

    int32_t TextWidth(const UnicodeString& text);
    int32_t TextHeight(const UnicodeString& text);
    TSize TextExtent(const UnicodeString& text);
    // Draws at (x, y) as the text alignment reads it; the pen position moves to the end of the text.
    void TextOut(int32_t x, int32_t y, const UnicodeString& text);
    // Draws clipped to rect (filled in the brush first when it is solid).
    void TextRect(const TRect& rect, int32_t x, int32_t y, const UnicodeString& text);
    void FillRect(const TRect& rect);
    void FrameRect(const TRect& rect);
    void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void MoveTo(int32_t x, int32_t y);
    void LineTo(int32_t x, int32_t y);
    TPoint PenPos();
    void SetPenPos(TPoint p) { MoveTo(p.x, p.y); }
    // Draws a graphic at its own size (transparently when it is transparent), or scaled into rect.
    void Draw(int32_t x, int32_t y, TGraphic* graphic);
    void StretchDraw(const TRect& rect, TGraphic* graphic);
    // Copies source's part sourceRect into dest (scaling when the sizes differ) with CopyMode.
    void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);
    uint32_t CopyMode() const { return fCopyMode; }
    void SetCopyMode(uint32_t rop) { fCopyMode = rop; }
    // Bounds of what may be drawn; empty without a handle.
    TRect ClipRect();
    TColor Pixel(int32_t x, int32_t y);
    void SetPixel(int32_t x, int32_t y, TColor color);
    // Counted locks for drawing from several threads; drawing itself is not made thread-safe.
    void Lock();
    void Unlock();
    int32_t LockCount() const { return fLockCount; }

    TNotifyEvent OnChange;

protected:
    // Asked for a handle when none is attached (a bitmap's canvas makes its own).
    virtual void CreateHandle() {}
    void SelectObjects();

private:
    HDC fHandle = nullptr;
    TFont fFont;
    TPen fPen;
    TBrush fBrush;
    HFONT fOldFont;
    HPEN fOldPen;
    HBRUSH fOldBrush;
    uint32_t fCopyMode = SRCCOPY;
    int32_t fLockCount = 0;
    void SelectFont();
    void SelectPen();
    void SelectBrush();
};

// ---- graphics -----------------------------------------------------------------------------------

class TGraphic : public TPersistent {
public:
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual void SetWidth(int32_t v) = 0;
    virtual void SetHeight(int32_t v) = 0;
    bool Empty() const { return Width() <= 0 || Height() <= 0; }
    bool Transparent() const { return fTransparent; }
    virtual void SetTransparent(bool v);
    // Draws into rect of the canvas, scaled to it.
    virtual void Draw(TCanvas& canvas, const TRect& rect) = 0;
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) = 0;
    void LoadFromFile(const UnicodeString& fileName);
    void SaveToFile(const UnicodeString& fileName);
    // The pixels (alpha 0 where transparent) and their replacement.
    virtual TImageData ImageData() const = 0;
    virtual void SetImageData(const TImageData& image) = 0;
    virtual std::unique_ptr<TGraphic> Clone() const = 0;

    TNotifyEvent OnChange;

protected:
    void Changed();
    bool fTransparent = false;
};

enum class TPixelFormat : uint8_t { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

class TBitmapCanvas;

class TBitmap : public TGraphic {
public:
    TBitmap();
    TBitmap(int32_t width, int32_t height);
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;
    void Assign(const TBitmap& source);
    void Assign(TPersistent* source) override;

    int32_t Width() const override;
    int32_t Height() const override;
    void SetWidth(int32_t v) override { SetSize(v, Height()); }
    void SetHeight(int32_t v) override { SetSize(Width(), v); }
    void SetSize(int32_t width, int32_t height);
    TCanvas& Canvas();
    HDC Handle() { return Canvas().Handle(); }

    // Kept and written by SaveToStream: pf24bit or pf32bit (others are written as 24-bit).
    TPixelFormat PixelFormat() const { return fPixelFormat; }
    void SetPixelFormat(TPixelFormat v) { fPixelFormat = v; }
    // The colour drawn as transparent: clDefault takes the bottom-left pixel.
    TColor TransparentColor();
    void SetTransparentColor(TColor c);

    void Draw(TCanvas& canvas, const TRect& rect) override;
    // BMP files of 1, 4, 8, 24 and 32 bits per pixel (PNG data is accepted too).
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    // Raises EResNotFound "Resource NAME not found" for an unknown name.
    void LoadFromResourceName(const UnicodeString& name);
    TImageData ImageData() const override;
    void SetImageData(const TImageData& image) override;
    std::unique_ptr<TGraphic> Clone() const override;

private:
    std::unique_ptr<TBitmapDeviceContext> fDC;
    std::unique_ptr<TBitmapCanvas> fCanvas;
    TPixelFormat fPixelFormat = TPixelFormat::pfDevice;
    TColor fTransparentColor = clDefault;
    TBitmapDeviceContext& DC() const;
    friend class TBitmapCanvas;
};

// A PNG image (kept as pixels with alpha).
class TPngImage : public TGraphic {
public:
    TPngImage() = default;
    int32_t Width() const override { return fImage.Width; }
    int32_t Height() const override { return fImage.Height; }
    void SetWidth(int32_t v) override;
    void SetHeight(int32_t v) override;
    void Draw(TCanvas& canvas, const TRect& rect) override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    TImageData ImageData() const override { return fImage; }
    void SetImageData(const TImageData& image) override;
    std::unique_ptr<TGraphic> Clone() const override;

private:
    TImageData fImage;
};

// Holds one graphic of any kind; loads PNG and BMP, recognised by their content.
class TPicture : public TPersistent {
public:
    TPicture() = default;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;
    // A copy of source's graphic (a TPicture or a TGraphic); null clears.
    void Assign(TPersistent* source) override;

    TGraphic* Graphic() const { return fGraphic.get(); }
    void SetGraphic(TGraphic* graphic); // copies it; null clears
    // The graphic as a bitmap: a graphic of another kind is converted (its pixels kept), none gives an
    // empty bitmap.
    TBitmap& Bitmap();
    int32_t Width() const { return fGraphic ? fGraphic->Width() : 0; }
    int32_t Height() const { return fGraphic ? fGraphic->Height() : 0; }

    void LoadFromStream(TStream& stream);
    // Raises EInvalidGraphic for content that is neither PNG nor BMP.
    void LoadFromFile(const UnicodeString& fileName);
    // By the extension: ".png" writes PNG, anything else the graphic's own format.
    void SaveToFile(const UnicodeString& fileName);
    void SaveToStream(TStream& stream);

    TNotifyEvent OnChange;

private:
    std::unique_ptr<TGraphic> fGraphic;
    void Changed();
    void Hook();
};

// Equal-sized images drawn by index, transparently where their mask says so.
class TImageList {
public:
    TImageList(int32_t width = 16, int32_t height = 16);
    int32_t Width() const { return fWidth; }
    int32_t Height() const { return fHeight; }
    // Changing the size clears the list.
    void SetWidth(int32_t v);
    void SetHeight(int32_t v);
    int32_t Count() const { return int32_t(fImages.size()); }
    void Clear() { fImages.clear(); }

    // Adds the images of a bitmap cut into Width-wide pieces; a mask bitmap (or null) marks with
    // white the transparent pixels. Returns the index of the first added, −1 for none.
    int32_t Add(TBitmap* image, TBitmap* mask);
    // As Add, pixels of maskColor transparent (clDefault: the bitmap's bottom-left pixel).
    int32_t AddMasked(TBitmap* image, TColor maskColor);
    // Draws image index with its top-left at (x, y); out-of-range indexes draw nothing.
    void Draw(TCanvas& canvas, int32_t x, int32_t y, int32_t index, bool enabled = true);
    // Copies image index into bitmap (resized to the image), transparent pixels white.
    bool GetBitmap(int32_t index, TBitmap& bitmap);
    const TImageData& Image(int32_t index) const { return fImages.at(size_t(index)); }

private:
    int32_t fWidth;
    int32_t fHeight;
    std::vector<TImageData> fImages;
    int32_t AddPieces(const TImageData& source);
};

// Stream helpers shared by the graphics.
std::string ReadAllBytes(TStream& stream);
void WriteAllBytes(TStream& stream, const std::string& bytes);

} // namespace tk
