// Plain value types of the drawing layer: points, sizes, rectangles, colour references, font styles,
// logical fonts, pens and brushes, and 32-bit images.
#pragma once

#include "VelaMemo/toolkit/rtl/SysUtils.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tk {

struct TPoint {
    int32_t x = 0;
    int32_t y = 0;
    constexpr TPoint() = default;
    constexpr TPoint(int32_t ax, int32_t ay) : x(ax), y(ay) {}
    friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    int32_t cx = 0;
    int32_t cy = 0;
    constexpr TSize() = default;
    constexpr TSize(int32_t w, int32_t h) : cx(w), cy(h) {}
    friend constexpr bool operator==(const TSize&, const TSize&) = default;
};

// A rectangle that holds its left and top edges and excludes its right and bottom ones.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    constexpr TRect() = default;
    constexpr TRect(int32_t l, int32_t t, int32_t r, int32_t b) : Left(l), Top(t), Right(r), Bottom(b) {}
    constexpr int32_t Width() const { return Right - Left; }
    constexpr int32_t Height() const { return Bottom - Top; }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    constexpr bool Contains(TPoint p) const {
        return p.x >= Left && p.x < Right && p.y >= Top && p.y < Bottom;
    }
    constexpr TPoint TopLeft() const { return {Left, Top}; }
    constexpr TPoint BottomRight() const { return {Right, Bottom}; }
    constexpr void Offset(int32_t dx, int32_t dy) { Left += dx, Right += dx, Top += dy, Bottom += dy; }
    friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

constexpr TPoint Point(int32_t x, int32_t y) {
    return {x, y};
}
constexpr TRect Rect(int32_t l, int32_t t, int32_t r, int32_t b) {
    return {l, t, r, b};
}
constexpr TRect Bounds(int32_t l, int32_t t, int32_t w, int32_t h) {
    return {l, t, l + w, t + h};
}

// The common part of a and b; an empty rectangle (all zero) when they do not meet.
constexpr TRect IntersectRect(const TRect& a, const TRect& b) {
    TRect r(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom));
    return r.IsEmpty() ? TRect() : r;
}
// The smallest rectangle holding both; an empty one counts for nothing.
constexpr TRect UnionRect(const TRect& a, const TRect& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

// A colour as the device takes it: 0x00BBGGRR.
using COLORREF = uint32_t;
constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}
constexpr uint8_t GetRValue(COLORREF c) {
    return uint8_t(c);
}
constexpr uint8_t GetGValue(COLORREF c) {
    return uint8_t(c >> 8);
}
constexpr uint8_t GetBValue(COLORREF c) {
    return uint8_t(c >> 16);
}

// Font style elements; bit n of a TFontStyles value stands for the element of value n.
enum TFontStyle : uint8_t { fsBold = 0, fsItalic = 1, fsUnderline = 2, fsStrikeOut = 3 };

class TFontStyles {
public:
    constexpr TFontStyles() = default;
    constexpr TFontStyles(std::initializer_list<TFontStyle> styles) {
        for (TFontStyle s : styles) fBits |= uint8_t(1u << s);
    }
    static constexpr TFontStyles FromBits(uint8_t bits) {
        TFontStyles r;
        r.fBits = bits & 0x0F;
        return r;
    }
    constexpr uint8_t Bits() const { return fBits; }
    constexpr bool Contains(TFontStyle s) const { return fBits & (1u << s); }
    constexpr bool Empty() const { return fBits == 0; }
    constexpr TFontStyles& Include(TFontStyle s) { return fBits |= uint8_t(1u << s), *this; }
    constexpr TFontStyles& Exclude(TFontStyle s) { return fBits &= uint8_t(~(1u << s)), *this; }
    friend constexpr TFontStyles operator|(TFontStyles a, TFontStyles b) {
        return FromBits(a.fBits | b.fBits);
    }
    friend constexpr TFontStyles operator&(TFontStyles a, TFontStyles b) {
        return FromBits(a.fBits & b.fBits);
    }
    friend constexpr bool operator==(TFontStyles, TFontStyles) = default;

private:
    uint8_t fBits = 0;
};

enum class TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };

constexpr uint8_t ANSI_CHARSET = 0;
constexpr uint8_t DEFAULT_CHARSET = 1;
constexpr uint8_t SYMBOL_CHARSET = 2;

// A font as a device context selects it. Height < 0 is the character height in pixels, Height > 0
// the cell height (character height plus internal leading). Size (points) and PixelsPerInch tell
// where Height came from, so that a backend can measure at the exact size the font was asked for.
struct TLogFont {
    UnicodeString FaceName = u"Sans";
    int32_t Height = -13;
    int32_t Size = 10;
    int32_t PixelsPerInch = 96;
    TFontStyles Style;
    uint8_t Charset = DEFAULT_CHARSET;
    TFontPitch Pitch = TFontPitch::fpDefault;
    friend bool operator==(const TLogFont&, const TLogFont&) = default;
};

// Pen styles of device pens (the dash patterns of the width-1 pens are the backend's).
enum : int32_t {
    PS_SOLID = 0,
    PS_DASH = 1,
    PS_DOT = 2,
    PS_DASHDOT = 3,
    PS_DASHDOTDOT = 4,
    PS_NULL = 5,
    PS_INSIDEFRAME = 6,
};

struct TLogPen {
    int32_t Style = PS_SOLID;
    int32_t Width = 1;
    COLORREF Color = 0;
    friend bool operator==(const TLogPen&, const TLogPen&) = default;
};

enum : int32_t { BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = BS_NULL };

struct TLogBrush {
    int32_t Style = BS_SOLID;
    COLORREF Color = 0xFFFFFF;
    friend bool operator==(const TLogBrush&, const TLogBrush&) = default;
};

// A 32-bit image, rows top to bottom; each pixel is 0xAABBGGRR (red in the low byte, as COLORREF,
// with alpha above: 255 opaque, 0 fully transparent).
struct TImageData {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint32_t> Pixels;

    TImageData() = default;
    TImageData(int32_t w, int32_t h, uint32_t fill = 0xFF000000)
        : Width(std::max(w, 0)), Height(std::max(h, 0)), Pixels(size_t(Width) * size_t(Height), fill) {}
    bool Empty() const { return Width <= 0 || Height <= 0; }
    uint32_t& At(int32_t x, int32_t y) { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
    uint32_t At(int32_t x, int32_t y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
    friend bool operator==(const TImageData&, const TImageData&) = default;
};

constexpr uint32_t OpaquePixel(COLORREF c) {
    return (c & 0xFFFFFF) | 0xFF000000u;
}
constexpr uint8_t PixelAlpha(uint32_t p) {
    return uint8_t(p >> 24);
}

} // namespace tk
