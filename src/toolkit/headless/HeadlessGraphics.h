// Deterministic drawing for tests and batch rendering: fixed font metrics, 32-bit pixel surfaces and a
// record of every text draw.
//
// Font metrics. A font's em height E is its exact character height in pixels: Size · PixelsPerInch / 72
// when its Height was derived from its Size, −Height for another negative Height, Height · 5 / 6 for a
// positive (cell) Height. Every metric is the value of the table below for E = 40/3 (size 10 at 96 dpi,
// Height −13) scaled by E / (40/3) and rounded to the nearest pixel (halves up):
//
//   character advance:   0 below 32 (tab included)
//                        4 for  i l . , ' :
//                       12 for  m w M W
//                        8 for every other character
//   bold:               +1 on every advance that is not 0, and on the average and maximum width
//   tmHeight 16, tmAscent 13, tmDescent = tmHeight − tmAscent (3), tmInternalLeading 2,
//   tmExternalLeading 0, tmAveCharWidth 8, tmMaxCharWidth 12 (13 bold), tmWeight 400 (700 bold)
//
// So size 20 at 96 dpi doubles every value (advance 16, height 32) and size 10 at 600 dpi multiplies
// them by 6.25 (advance 50, height 100, ascent 81).
//
// Text is drawn as solid boxes in the text colour: a character with advance a at cell left x covers
// columns x .. x + a − 2 (one pixel column is left free; x .. x + a − 1 when a is 1) and rows
// top + tmInternalLeading .. baseline − 1. Spaces and characters below 32 draw no box. With an opaque
// background the whole cell box (run width × tmHeight) is first filled in the background colour.
// Underline is the row baseline + 1, strikeout the row baseline − (tmAscent − tmInternalLeading) / 2,
// both over the run's width.
//
// Lines. A width-1 pen draws the pixels of a Bresenham line from its start to its end, the end pixel
// excluded; a pen of width w > 1 widens each pixel across the line's major axis to w pixels, from
// w / 2 before it (a vertical line at x of width 7 covers x − 3 .. x + 3). Dash patterns of width-1
// pens (on/off runs in pixels, restarting at every line): dash 18/6, dot 3/3, dash-dot 9/6/3/6,
// dash-dot-dot 9/3/3/3/3/3; wider dashed pens draw solid. A null pen draws nothing.
//
// System colours (index: RGB value as 0xBBGGRR):
//   clScrollBar C8C8C8, clBackground 000000, clActiveCaption D1B499, clInactiveCaption DBCDBF,
//   clMenu F0F0F0, clWindow FFFFFF, clWindowFrame 646464, clMenuText 000000, clWindowText 000000,
//   clCaptionText 000000, clActiveBorder B4B4B4, clInactiveBorder FCF7F4, clAppWorkSpace ABABAB,
//   clHighlight D77800, clHighlightText FFFFFF, clBtnFace F0F0F0, clBtnShadow A0A0A0,
//   clGrayText 6D6D6D, clBtnText 000000, clInactiveCaptionText 000000, clBtnHighlight FFFFFF,
//   cl3DDkShadow 696969, cl3DLight E3E3E3, clInfoText 000000, clInfoBk E1FFFF, (25) 000000,
//   clHotLight CC6600, clGradientActiveCaption EAD1B9, clGradientInactiveCaption F2E4D7,
//   clMenuHighlight FF9933, clMenuBar F0F0F0; other indexes 000000.
//
// Screen device contexts have 96 dpi; a bitmap's HORZRES and VERTRES are its size, and its physical
// size is the same with no offsets unless the caps say otherwise (printers set them).
#pragma once

#include "VelaMemo/toolkit/graphics/GraphicsBackend.h"

#include <memory>
#include <vector>

namespace tk {

// One text draw, as a test reads it back (device coordinates).
struct THeadlessTextDraw {
    UnicodeString Text;
    int32_t X = 0; // left and top of the cell box
    int32_t Y = 0;
    int32_t Baseline = 0;
    int32_t Width = 0;
    std::vector<int32_t> CharX; // left of each character's cell
    UnicodeString FontName;
    int32_t FontSize = 0;
    int32_t FontHeight = 0;
    TFontStyles FontStyle;
    COLORREF TextColor = 0;
    COLORREF BkColor = 0;
    bool Opaque = false;
};

// The pixels of a bitmap, window or page and the text drawn on it.
struct THeadlessSurface {
    TImageData Pixels;
    std::vector<THeadlessTextDraw> TextDraws;
    THeadlessSurface(int32_t width, int32_t height) : Pixels(width, height, 0xFFFFFFFF) {}
    COLORREF Pixel(int32_t x, int32_t y) const { return Pixels.At(x, y) & 0xFFFFFF; }
};

struct THeadlessDeviceCaps {
    int32_t LogPixelsX = 96;
    int32_t LogPixelsY = 96;
    // 0: the surface size with no offsets.
    int32_t PhysicalWidth = 0;
    int32_t PhysicalHeight = 0;
    int32_t PhysicalOffsetX = 0;
    int32_t PhysicalOffsetY = 0;
};

// The headless device context, over a surface it may share with a window or a printer page.
class THeadlessDC : public TBitmapDeviceContext {
public:
    THeadlessDC(int32_t width, int32_t height);
    explicit THeadlessDC(std::shared_ptr<THeadlessSurface> surface, THeadlessDeviceCaps caps = {});

    THeadlessSurface& Surface() { return *fSurface; }
    const THeadlessSurface& Surface() const { return *fSurface; }
    const std::shared_ptr<THeadlessSurface>& SharedSurface() const { return fSurface; }
    COLORREF Pixel(int32_t x, int32_t y) const { return fSurface->Pixel(x, y); }
    const std::vector<THeadlessTextDraw>& TextDraws() const { return fSurface->TextDraws; }
    void SetCaps(const THeadlessDeviceCaps& caps) { fCaps = caps; }

    int32_t Width() const override { return fSurface->Pixels.Width; }
    int32_t Height() const override { return fSurface->Pixels.Height; }
    void Resize(int32_t width, int32_t height) override;
    TImageData Image() const override;
    void SetImage(const TImageData& image) override;

    int32_t DeviceCaps(int32_t index) const override;
    void FillDeviceRect(const TRect& r, COLORREF color, int32_t rop2) override;
    void DrawDeviceLine(TPoint a, TPoint b, const TLogPen& pen, int32_t rop2) override;
    void DrawTextRun(const TTextRun& run) override;
    void BlitImage(const TRect& dest, const TImageData& src, const TRect& srcRect, uint32_t rop3,
                   COLORREF brush) override;
    void DrawImage(const TRect& dest, const TImageData& src, const TRect& srcRect) override;
    TImageData ReadPixels(const TRect& r) const override;
    COLORREF GetDevicePixel(int32_t x, int32_t y) const override;

private:
    std::shared_ptr<THeadlessSurface> fSurface;
    THeadlessDeviceCaps fCaps;
    bool Visible(int32_t x, int32_t y) const; // on the surface and inside the clip
    void Plot(int32_t x, int32_t y, COLORREF color, int32_t rop2);
    void FillClipped(const TRect& r, const TRect* extraClip, COLORREF color, int32_t rop2);
};

class THeadlessGraphicsBackend : public TGraphicsBackend {
public:
    COLORREF SystemColor(int32_t index) const override;
    TEXTMETRICW FontMetrics(const TLogFont& font) const override;
    void MeasureChars(const TLogFont& font, const char16_t* text, int32_t count,
                      int32_t* advances) const override;
    std::unique_ptr<TBitmapDeviceContext> CreateBitmapDC(int32_t width, int32_t height) override;
};

// The table's base advance of a character at size 10, 96 dpi, regular weight.
int32_t HeadlessBaseAdvance(char16_t c);
// The em height E of a font (see the table above).
double HeadlessEmHeight(const TLogFont& font);

// The shared headless graphics backend (the default until another is chosen).
THeadlessGraphicsBackend& HeadlessGraphicsBackend();

} // namespace tk
