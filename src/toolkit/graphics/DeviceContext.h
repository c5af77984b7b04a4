// The device context: the one seam through which everything above the backends draws and measures.
//
// TDeviceContext keeps the state every backend shares (selected font, pen and brush, text alignment,
// colours, background mode, raster operation, current position, text justification, viewport origin,
// clip region, the save stack) and turns each operation into a few device-space primitives that a
// backend implements (fill a rectangle with a raster operation, draw a line, draw a positioned text
// run, copy pixels). The Windows-style free functions below take an HDC (a pointer to the interface),
// so drawing code reads like the classic API.
#pragma once

#include "VelaMemo/toolkit/graphics/GraphicsTypes.h"

#include <memory>
#include <optional>
#include <vector>

namespace tk {

// ---- constants ----------------------------------------------------------------------------------

// Text alignment (SetTextAlign); horizontal and vertical parts combine with the update flag.
enum : uint32_t {
    TA_NOUPDATECP = 0,
    TA_UPDATECP = 1,
    TA_LEFT = 0,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_TOP = 0,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
    TA_MASK = TA_BASELINE | TA_CENTER | TA_UPDATECP,
};

// ExtTextOutW options.
enum : uint32_t { ETO_OPAQUE = 0x0002, ETO_CLIPPED = 0x0004 };

// DrawTextW format flags.
enum : uint32_t {
    DT_TOP = 0x0000,
    DT_LEFT = 0x0000,
    DT_CENTER = 0x0001,
    DT_RIGHT = 0x0002,
    DT_VCENTER = 0x0004,
    DT_BOTTOM = 0x0008,
    DT_WORDBREAK = 0x0010,
    DT_SINGLELINE = 0x0020,
    DT_EXPANDTABS = 0x0040,
    DT_NOCLIP = 0x0100,
    DT_EXTERNALLEADING = 0x0200,
    DT_CALCRECT = 0x0400,
    DT_NOPREFIX = 0x0800,
};

// Background modes.
enum : int32_t { TRANSPARENT = 1, OPAQUE = 2 };

// Binary raster operations of pens (SetROP2): code − 1 is the truth table over pen P and
// destination D, bit 3 for (P=1, D=1), bit 2 for (1, 0), bit 1 for (0, 1), bit 0 for (0, 0).
enum : int32_t {
    R2_BLACK = 1,
    R2_NOTMERGEPEN = 2,
    R2_MASKNOTPEN = 3,
    R2_NOTCOPYPEN = 4,
    R2_MASKPENNOT = 5,
    R2_NOT = 6,
    R2_XORPEN = 7,
    R2_NOTMASKPEN = 8,
    R2_MASKPEN = 9,
    R2_NOTXORPEN = 10,
    R2_NOP = 11,
    R2_MERGENOTPEN = 12,
    R2_COPYPEN = 13,
    R2_MERGEPENNOT = 14,
    R2_MERGEPEN = 15,
    R2_WHITE = 16,
};

// Ternary raster operations of BitBlt: bits 16..23 are the truth table over pattern (brush) P = 0xF0,
// source S = 0xCC and destination D = 0xAA.
enum : uint32_t {
    SRCCOPY = 0x00CC0020,
    SRCPAINT = 0x00EE0086,
    SRCAND = 0x008800C6,
    SRCINVERT = 0x00660046,
    SRCERASE = 0x00440328,
    NOTSRCCOPY = 0x00330008,
    NOTSRCERASE = 0x001100A6,
    MERGECOPY = 0x00C000CA,
    MERGEPAINT = 0x00BB0226,
    PATCOPY = 0x00F00021,
    PATPAINT = 0x00FB0A09,
    PATINVERT = 0x005A0049,
    DSTINVERT = 0x00550009,
    BLACKNESS = 0x00000042,
    WHITENESS = 0x00FF0062,
};

// Applies a ternary raster operation to 24-bit values: each result bit is bit (P·4 + S·2 + D) of the
// operation's truth table.
constexpr uint32_t ApplyRop3(uint32_t rop3, uint32_t pat, uint32_t src, uint32_t dst) {
    const uint32_t table = (rop3 >> 16) & 0xFF;
    uint32_t out = 0;
    for (uint32_t i = 0; i < 8; ++i) {
        if (!(table & (1u << i))) continue;
        out |= ((i & 4) ? pat : ~pat) & ((i & 2) ? src : ~src) & ((i & 1) ? dst : ~dst);
    }
    return out & 0xFFFFFF;
}

// GetDeviceCaps indexes.
enum : int32_t {
    HORZSIZE = 4,
    VERTSIZE = 6,
    HORZRES = 8,
    VERTRES = 10,
    BITSPIXEL = 12,
    LOGPIXELSX = 88,
    LOGPIXELSY = 90,
    PHYSICALWIDTH = 110,
    PHYSICALHEIGHT = 111,
    PHYSICALOFFSETX = 112,
    PHYSICALOFFSETY = 113,
};

// Results of the clip-region calls.
enum : int32_t { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };

struct TEXTMETRICW {
    int32_t tmHeight = 0;
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmInternalLeading = 0;
    int32_t tmExternalLeading = 0;
    int32_t tmAveCharWidth = 0;
    int32_t tmMaxCharWidth = 0;
    int32_t tmWeight = 400;
    int32_t tmOverhang = 0;
    int32_t tmDigitizedAspectX = 96;
    int32_t tmDigitizedAspectY = 96;
    char16_t tmFirstChar = 32;
    char16_t tmLastChar = 0xFFFF;
    char16_t tmDefaultChar = u'?';
    char16_t tmBreakChar = 32;
    uint8_t tmItalic = 0;
    uint8_t tmUnderlined = 0;
    uint8_t tmStruckOut = 0;
    uint8_t tmPitchAndFamily = 0;
    uint8_t tmCharSet = DEFAULT_CHARSET;
};

// ---- drawing objects ----------------------------------------------------------------------------

// Fonts, pens and brushes are immutable shared objects; a handle keeps its object alive while any
// device context has it selected, so DeleteObject is never needed (it only drops the caller's hold).
class TGdiObject {
public:
    virtual ~TGdiObject() = default;
};
class TFontObject : public TGdiObject {
public:
    explicit TFontObject(TLogFont f) : LogFont(std::move(f)) {}
    const TLogFont LogFont;
};
class TPenObject : public TGdiObject {
public:
    explicit TPenObject(TLogPen p) : LogPen(p) {}
    const TLogPen LogPen;
};
class TBrushObject : public TGdiObject {
public:
    explicit TBrushObject(TLogBrush b) : LogBrush(b) {}
    const TLogBrush LogBrush;
};

using HGDIOBJ = std::shared_ptr<const TGdiObject>;
using HFONT = std::shared_ptr<const TFontObject>;
using HPEN = std::shared_ptr<const TPenObject>;
using HBRUSH = std::shared_ptr<const TBrushObject>;

HFONT CreateFontIndirectW(const TLogFont& font);
HPEN CreatePen(int32_t style, int32_t width, COLORREF color);
HPEN CreatePenIndirect(const TLogPen& pen);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateBrushIndirect(const TLogBrush& brush);
// The objects a fresh device context starts with: the default font, a black width-1 solid pen and a
// white solid brush.
HFONT DefaultFont();
HPEN DefaultPen();
HBRUSH DefaultBrush();
// Drops the caller's hold on the object; always true.
inline bool DeleteObject(const HGDIOBJ&) {
    return true;
}

// ---- regions ------------------------------------------------------------------------------------

// A set of pixels kept as disjoint rectangles.
class TRegion {
public:
    TRegion() = default;
    explicit TRegion(const TRect& r);
    bool IsEmpty() const { return fRects.empty(); }
    bool Contains(int32_t x, int32_t y) const;
    TRect Bounds() const;
    const std::vector<TRect>& Rects() const { return fRects; }
    void Intersect(const TRect& r);
    void Subtract(const TRect& r);
    void Unite(const TRect& r);
    void Offset(int32_t dx, int32_t dy);
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int32_t Kind() const;

private:
    std::vector<TRect> fRects;
};

// ---- justification ------------------------------------------------------------------------------

// How the extra pixels of a justified line are spread over its break characters (spaces): each takes
// extra div breaks, and the remainder goes out one pixel at a time through an accumulator that starts
// at half of it, so the odd pixels fall across the line rather than at one end (5 over 3: 2, 1, 2).
// Painting and hit-testing both take their shares from here, so characters land where a click finds
// them.
class TJustifyShares {
public:
    TJustifyShares() = default;
    TJustifyShares(int32_t extra, int32_t breaks);
    // The share of the next break; 0 once every break has had its share.
    int32_t Next();
    int32_t BreaksLeft() const { return fLeft; }

private:
    int32_t fBreaks = 0, fPer = 0, fRem = 0, fAcc = 0, fLeft = 0;
};

// ---- the device context -------------------------------------------------------------------------

class TGraphicsBackend;

// One positioned text run as a backend draws it, in device coordinates.
struct TTextRun {
    const char16_t* Text = nullptr;
    int32_t Count = 0;
    std::vector<int32_t> X;  // left edge of each character's cell
    std::vector<int32_t> Dx; // advance of each character
    int32_t Left = 0;        // cell box of the whole run
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Baseline = 0;
    TEXTMETRICW Metrics;
    TLogFont Font;
    COLORREF TextColor = 0;
    COLORREF BkColor = 0xFFFFFF;
    bool OpaqueBackground = false;   // fill the cell box in BkColor under the text
    std::optional<TRect> OpaqueRect; // ETO_OPAQUE: fill this rectangle in BkColor first
    std::optional<TRect> ClipRect;   // ETO_CLIPPED: draw nothing outside this rectangle
};

class TDeviceContext {
public:
    TDeviceContext();
    virtual ~TDeviceContext();
    TDeviceContext(const TDeviceContext&) = delete;
    TDeviceContext& operator=(const TDeviceContext&) = delete;

    // -- state shared by every backend (logical coordinates unless stated) --
    struct TState {
        HFONT Font;
        HPEN Pen;
        HBRUSH Brush;
        uint32_t TextAlign = TA_LEFT | TA_TOP;
        int32_t BkMode = OPAQUE;
        COLORREF TextColor = 0;
        COLORREF BkColor = 0xFFFFFF;
        int32_t Rop2 = R2_COPYPEN;
        TPoint CurrentPos;
        TPoint Origin;               // device = logical + Origin
        TJustifyShares Justify;      // what is left of SetTextJustification's extra
        std::optional<TRegion> Clip; // device coordinates; none = the whole device
    };
    TState& State() { return fState; }
    const TState& State() const { return fState; }

    // Saves the state; returns its level (1 for the first save).
    int32_t Save();
    // Restores level n (negative: n levels back from the top); false for a level that does not exist.
    bool Restore(int32_t level);

    // Device-space bounds of the drawing surface (its pixel size from 0, 0).
    virtual TRect DeviceBounds() const = 0;
    virtual int32_t DeviceCaps(int32_t index) const;

    // -- measuring with the selected font --
    // Advance of each character; characters below 32 advance 0. The backend measures each character
    // once per font: its metrics and advances are kept for the last few fonts selected, so one context
    // measures on one thread at a time.
    virtual void MeasureChars(const char16_t* text, int32_t count, int32_t* advances) const;
    virtual const TEXTMETRICW& TextMetrics() const;
    // Sum of the advances of count characters (justification not included), without allocating; what
    // the text-extent calls measure with. A context that measures otherwise overrides both.
    virtual int32_t TextWidth(const char16_t* text, int32_t count) const;

    // -- primitives a backend implements (device coordinates, clip region already known) --
    // Fills r combining the colour with each pixel through the binary raster operation.
    virtual void FillDeviceRect(const TRect& r, COLORREF color, int32_t rop2) = 0;
    // A line from a to b, b itself not drawn, with the pen's width and dash style.
    virtual void DrawDeviceLine(TPoint a, TPoint b, const TLogPen& pen, int32_t rop2) = 0;
    virtual void DrawTextRun(const TTextRun& run) = 0;
    // Copies src (part srcRect of it) into dest, scaling when the sizes differ, combining through the
    // ternary raster operation with brush colour as pattern.
    virtual void BlitImage(const TRect& dest, const TImageData& src, const TRect& srcRect, uint32_t rop3,
                           COLORREF brush) = 0;
    // Draws the image over dest, blending by each pixel's alpha (alpha 0 leaves the pixel as it is).
    virtual void DrawImage(const TRect& dest, const TImageData& src, const TRect& srcRect) = 0;
    // The pixels of a device rectangle (parts outside the surface read as black).
    virtual TImageData ReadPixels(const TRect& r) const = 0;
    virtual COLORREF GetDevicePixel(int32_t x, int32_t y) const = 0;
    // Copies srcRect of src into dest (device rectangles of the same size) straight from surface to
    // surface when the backend can; false leaves the copy to ReadPixels and BlitImage.
    virtual bool CopyDeviceRect(const TRect& /*dest*/, const TDeviceContext& /*src*/,
                                const TRect& /*srcRect*/, uint32_t /*rop3*/) {
        return false;
    }
    // Lets this context draw straight into dest's pixels over the device rectangle at `at` of this
    // context's size, until UnbindDevice, where the backend can and that rectangle lies inside dest's
    // bounds and clip: a copy of the whole of this context to exactly there is then already done.
    // False leaves this context drawing on its own pixels (which binding never updates).
    virtual bool BindDevice(TDeviceContext& /*dest*/, TPoint /*at*/) { return false; }
    virtual void UnbindDevice() {}
    // Told after every change of the clip region.
    virtual void ClipChanged() {}

    // -- helpers for the free functions --
    TPoint ToDevice(TPoint p) const { return {p.x + fState.Origin.x, p.y + fState.Origin.y}; }
    TRect ToDevice(const TRect& r) const;
    // Adds the justification shares of the spaces among count characters to their advances; consume
    // uses them up (drawing), otherwise they stay for the next call (measuring). Returns the sum added.
    int32_t JustifyAdvances(const char16_t* text, int32_t count, int32_t* advances, bool consume);
    // The sum of the shares the spaces among count characters would take, none used up.
    int32_t JustifyExtent(const char16_t* text, int32_t count) const;

private:
    TState fState;
    std::vector<TState> fSaved;

    // What the backend said about one font.
    struct TFontMeasures {
        HFONT Font; // held, so that its address names it while it is kept
        const TGraphicsBackend* Backend = nullptr;
        TEXTMETRICW Metrics;
        std::vector<int32_t> Advances; // by character code, -1 until measured; grows past 256 on demand
    };
    mutable std::vector<std::unique_ptr<TFontMeasures>> fMeasures; // most recently used last
    mutable TFontMeasures* fMeasured = nullptr;                    // the selected font's
    TFontMeasures& Measures() const {
        return fMeasured && fMeasured->Font.get() == fState.Font.get() ? *fMeasured : FindMeasures();
    }
    TFontMeasures& FindMeasures() const;
    int32_t Advance(TFontMeasures& m, char16_t c) const;
};

using HDC = TDeviceContext*;

// ---- Windows-style operations over an HDC --------------------------------------------------------
// Each returns false (or 0) for a null HDC.

// Extent of count characters with the selected font (justification set by SetTextJustification
// included); the two names measure alike.
bool GetTextExtentPoint32W(HDC dc, const char16_t* text, int32_t count, TSize* size);
bool GetTextExtentPointW(HDC dc, const char16_t* text, int32_t count, TSize* size);
// Advances of the characters first..last, one per entry of widths.
bool GetCharWidth32W(HDC dc, uint32_t first, uint32_t last, int32_t* widths);
bool GetTextMetricsW(HDC dc, TEXTMETRICW* tm);

// Draws count characters at (x, y) read by the text alignment; with TA_UPDATECP at the current
// position instead, which then moves past the text. dx (or null) gives each character's advance.
// ETO_OPAQUE fills rect in the background colour first; ETO_CLIPPED clips the text to rect.
bool ExtTextOutW(HDC dc, int32_t x, int32_t y, uint32_t options, const TRect* rect, const char16_t* text,
                 int32_t count, const int32_t* dx);
bool TextOutW(HDC dc, int32_t x, int32_t y, const char16_t* text, int32_t count);
// Formats text (count −1: zero-terminated) into rect; returns the text height, 0 on failure.
// "&x" shows x (and "&&" a single "&") unless DT_NOPREFIX is given. DT_CALCRECT only measures:
// rect's Right and Bottom are set to bound the text.
int32_t DrawTextW(HDC dc, const char16_t* text, int32_t count, TRect* rect, uint32_t format);

uint32_t SetTextAlign(HDC dc, uint32_t align); // returns the previous alignment
uint32_t GetTextAlign(HDC dc);
// Spreads extra pixels over the next breakCount spaces drawn (or measured); 0, 0 ends it.
bool SetTextJustification(HDC dc, int32_t extra, int32_t breakCount);
int32_t SetBkMode(HDC dc, int32_t mode); // returns the previous mode
int32_t GetBkMode(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color); // returns the previous colour
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int32_t SetROP2(HDC dc, int32_t rop2); // returns the previous operation
int32_t GetROP2(HDC dc);

bool MoveToEx(HDC dc, int32_t x, int32_t y, TPoint* previous);
bool GetCurrentPositionEx(HDC dc, TPoint* pos);
// A line from the current position to (x, y) with the selected pen, (x, y) excluded; moves there.
bool LineTo(HDC dc, int32_t x, int32_t y);
// Outline in the pen, drawn inside the rectangle (right and bottom edges excluded, wide pens growing
// inwards), the inside filled with the brush; both through the raster operation.
bool Rectangle(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Fills with the brush (a hollow brush fills nothing).
bool FillRect(HDC dc, const TRect& rect, const HBRUSH& brush);
// A one-pixel border in the brush.
bool FrameRect(HDC dc, const TRect& rect, const HBRUSH& brush);
// Inverts every pixel of rect; twice gives the original.
bool InvertRect(HDC dc, const TRect& rect);
bool PatBlt(HDC dc, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rop);
bool BitBlt(HDC dest, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t sx, int32_t sy,
            uint32_t rop);
bool StretchBlt(HDC dest, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t sx, int32_t sy,
                int32_t sw, int32_t sh, uint32_t rop);
// A bitmap that composes what is then copied whole to dest at (x, y) may compose it there directly:
// true when it does (the copy then has nothing left to do), false when it keeps drawing on its own
// pixels. The composing must draw every pixel (one left undrawn shows what dest had there).
// UnbindBitmapDC returns the bitmap to its own pixels, which binding left as they were.
bool BindBitmapDC(HDC bitmap, HDC dest, int32_t x, int32_t y);
void UnbindBitmapDC(HDC bitmap);
COLORREF GetPixel(HDC dc, int32_t x, int32_t y); // 0xFFFFFFFF outside the surface or the clip
COLORREF SetPixel(HDC dc, int32_t x, int32_t y, COLORREF color);

// Each returns the object of the same kind selected before.
HFONT SelectObject(HDC dc, const HFONT& font);
HPEN SelectObject(HDC dc, const HPEN& pen);
HBRUSH SelectObject(HDC dc, const HBRUSH& brush);
HGDIOBJ SelectObject(HDC dc, const HGDIOBJ& object);
HFONT GetCurrentFont(HDC dc);
HPEN GetCurrentPen(HDC dc);
HBRUSH GetCurrentBrush(HDC dc);

int32_t SaveDC(HDC dc);                // returns the saved level, 0 on failure
bool RestoreDC(HDC dc, int32_t level); // level −1: the last one saved

int32_t ExcludeClipRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t IntersectClipRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Replaces the clip region by rect (logical coordinates), or removes it for null.
int32_t SelectClipRect(HDC dc, const TRect* rect);
// Bounds of what may be drawn, in logical coordinates.
int32_t GetClipBox(HDC dc, TRect* rect);
// Bounds of the part of rect (logical coordinates) that may be drawn on; empty when none of it.
TRect GetClipBoxWithin(HDC dc, const TRect& rect);

// The viewport origin: logical (0, 0) lands on device point origin.
bool SetViewportOrgEx(HDC dc, int32_t x, int32_t y, TPoint* previous);
bool GetViewportOrgEx(HDC dc, TPoint* origin);
bool OffsetViewportOrgEx(HDC dc, int32_t dx, int32_t dy, TPoint* previous);

int32_t GetDeviceCaps(HDC dc, int32_t index);

// The dash pattern of a width-1 pen style (on, off, ... in pixels); empty for a solid style.
const std::vector<int32_t>& PenDashPattern(int32_t style);

} // namespace tk
