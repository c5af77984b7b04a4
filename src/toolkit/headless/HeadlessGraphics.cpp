/*
 * Draws lines, fills, text and images straight into a pixel buffer and measures text from a small
 * table of widths. The metrics half turns a font into an exact em fraction that Scaled applies to
 * the table values, so FontMetrics and MeasureChars follow the same rounding. In the device
 * context, fills and text end in FillClipped, thin lines in Plot, and the two image methods test
 * Visible for each pixel, so drawing honours the clip in the current state. The surface is held by
 * shared pointer, so several contexts can work on the same pixels and text log.
 */
#include "VelaMemo/toolkit/headless/HeadlessGraphics.h"

#include <cmath>

namespace tk {

// ---- metrics ------------------------------------------------------------------------------------

namespace {

// The em height as an exact fraction, so that halves round alike at every resolution.
struct TEm {
    int64_t Num;
    int64_t Den;
};

// A Height that matches its Size gives the unrounded em: size 10 at 96 dpi has Height -13 but
// yields 960/72, which is 40/3, not 13. A Height that does not match was set by hand and is taken
// literally. A zero Height falls through to the default of 40/3.
TEm EmOf(const TLogFont& font) {
    if (font.Height < 0) {
        if (font.Size > 0 && font.PixelsPerInch > 0 &&
            -font.Height == int32_t(std::lround(double(font.Size) * font.PixelsPerInch / 72.0)))
            return {int64_t(font.Size) * font.PixelsPerInch, 72};
        return {-int64_t(font.Height), 1};
    }
    // A cell height of 16 gives 80/6, again 40/3, so it measures like size 10 at 96 dpi.
    if (font.Height > 0) return {int64_t(font.Height) * 5, 6};
    return {40, 3};
}

// base · E / (40/3), rounded half up.
int32_t Scaled(int64_t base, TEm em) {
    // Integers throughout, so an exact half cannot drift. Size 15 at 96 dpi has em 1440/72; base
    // 13 gives v = 56160 and d = 2880, which is 19.5, and (112320 + 2880) / 5760 rounds it up to
    // 20.
    const int64_t v = base * 3 * em.Num, d = 40 * em.Den;
    return int32_t((2 * v + d) / (2 * d));
}

bool IsBold(const TLogFont& f) {
    return f.Style.Contains(fsBold);
}

// The code less one is a four-bit truth table, one bit for each combination of pen and destination
// bits. R2_COPYPEN is 13, so t is 12 and the first two terms add up to the pen; R2_XORPEN is 7, so
// t is 6 and the middle two give exclusive or.
uint32_t Rop2(uint32_t pen, uint32_t dst, int32_t code) {
    const uint32_t t = uint32_t(code - 1);
    uint32_t r = 0;
    if (t & 8) r |= pen & dst;
    if (t & 4) r |= pen & ~dst;
    if (t & 2) r |= ~pen & dst;
    if (t & 1) r |= ~pen & ~dst;
    return r & 0xFFFFFF;
}

} // namespace

int32_t HeadlessBaseAdvance(char16_t c) {
    if (c < 32) return 0;
    switch (c) {
    case u'i':
    case u'l':
    case u'.':
    case u',':
    case u'\'':
    case u':':
        return 4;
    case u'm':
    case u'w':
    case u'M':
    case u'W':
        return 12;
    default:
        return 8;
    }
}

double HeadlessEmHeight(const TLogFont& font) {
    const TEm em = EmOf(font);
    return double(em.Num) / double(em.Den);
}

COLORREF THeadlessGraphicsBackend::SystemColor(int32_t index) const {
    static const COLORREF palette[31] = {
        0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
        0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,
        0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
        0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0,
    };
    return index >= 0 && index < 31 ? palette[index] : 0;
}

TEXTMETRICW THeadlessGraphicsBackend::FontMetrics(const TLogFont& font) const {
    const TEm em = EmOf(font);
    const int32_t bold = IsBold(font) ? 1 : 0;
    TEXTMETRICW tm;
    tm.tmHeight = Scaled(16, em);
    tm.tmAscent = Scaled(13, em);
    // Subtracted rather than scaled, so that ascent and descent add up to the height. For size 15
    // at 96 dpi the height is 24 and the ascent 20, leaving 4; scaling the table's 3 would round
    // 4.5 up to 5 and overshoot by one.
    tm.tmDescent = tm.tmHeight - tm.tmAscent;
    tm.tmInternalLeading = Scaled(2, em);
    tm.tmExternalLeading = 0;
    tm.tmAveCharWidth = Scaled(8, em) + bold;
    tm.tmMaxCharWidth = Scaled(12, em) + bold;
    tm.tmWeight = bold ? 700 : 400;
    tm.tmItalic = font.Style.Contains(fsItalic);
    tm.tmUnderlined = font.Style.Contains(fsUnderline);
    tm.tmStruckOut = font.Style.Contains(fsStrikeOut);
    tm.tmCharSet = font.Charset;
    // The low bit, TMPF_FIXED_PITCH, means variable pitch when set, despite its name.
    tm.tmPitchAndFamily = font.Pitch == TFontPitch::fpFixed ? 0 : 1;
    return tm;
}

void THeadlessGraphicsBackend::MeasureChars(const TLogFont& font, const char16_t* text, int32_t count,
                                            int32_t* advances) const {
    const TEm em = EmOf(font);
    const int32_t bold = IsBold(font) ? 1 : 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t base = HeadlessBaseAdvance(text[i]);
        // The zero test comes before the bold pixel is added, so control characters stay without
        // width in bold. Each advance is rounded by itself, so a text's width is the sum of
        // rounded advances, not a rounded sum.
        advances[i] = base ? Scaled(base, em) + bold : 0;
    }
}

std::unique_ptr<TBitmapDeviceContext> THeadlessGraphicsBackend::CreateBitmapDC(int32_t width,
                                                                               int32_t height) {
    return std::make_unique<THeadlessDC>(width, height);
}

THeadlessGraphicsBackend& HeadlessGraphicsBackend() {
    static THeadlessGraphicsBackend backend;
    return backend;
}

// ---- the device context -------------------------------------------------------------------------

THeadlessDC::THeadlessDC(int32_t width, int32_t height)
    : fSurface(std::make_shared<THeadlessSurface>(std::max(width, 0), std::max(height, 0))) {}

// The surface is shared, not copied: drawing here shows up for every other holder of the pointer.
THeadlessDC::THeadlessDC(std::shared_ptr<THeadlessSurface> surface, THeadlessDeviceCaps caps)
    : fSurface(std::move(surface)), fCaps(caps) {}

// Keeps the top left part that fits and fills new area with white. Only the pixels inside the
// surface are replaced, so other holders of it see the new size too, and the text log is kept.
void THeadlessDC::Resize(int32_t width, int32_t height) {
    TImageData n(std::max(width, 0), std::max(height, 0), 0xFFFFFFFF);
    const TImageData& o = fSurface->Pixels;
    for (int32_t y = 0; y < std::min(n.Height, o.Height); ++y)
        for (int32_t x = 0; x < std::min(n.Width, o.Width); ++x) n.At(x, y) = o.At(x, y);
    fSurface->Pixels = std::move(n);
}

TImageData THeadlessDC::Image() const {
    return fSurface->Pixels;
}

// Transparent pixels of the image land as white, the colour of a fresh bitmap.
void THeadlessDC::SetImage(const TImageData& image) {
    TImageData n = image;
    for (uint32_t& p : n.Pixels) {
        const uint32_t a = PixelAlpha(p);
        if (a == 255) continue;
        // Blends over white; the added 127 rounds to the nearest value. A black pixel with alpha
        // 128 gives (0 + 32385 + 127) / 255 = 127.
        auto mix = [&](uint32_t c) { return (c * a + 255 * (255 - a) + 127) / 255; };
        p = OpaquePixel(
            RGB(uint8_t(mix(GetRValue(p))), uint8_t(mix(GetGValue(p))), uint8_t(mix(GetBValue(p)))));
    }
    fSurface->Pixels = std::move(n);
}

int32_t THeadlessDC::DeviceCaps(int32_t index) const {
    switch (index) {
    case LOGPIXELSX:
        return fCaps.LogPixelsX;
    case LOGPIXELSY:
        return fCaps.LogPixelsY;
    case PHYSICALWIDTH:
        // A stored 0 means not set, so the current bitmap size is used and follows a Resize.
        return fCaps.PhysicalWidth ? fCaps.PhysicalWidth : Width();
    case PHYSICALHEIGHT:
        return fCaps.PhysicalHeight ? fCaps.PhysicalHeight : Height();
    case PHYSICALOFFSETX:
        return fCaps.PhysicalOffsetX;
    case PHYSICALOFFSETY:
        return fCaps.PhysicalOffsetY;
    case HORZSIZE:
        // Whole millimetres, rounded down, at 25.4 to the inch: 960 pixels at 96 dpi give 243840 /
        // 960 = 254. A resolution of 0 returns 0 instead of dividing by it.
        return fCaps.LogPixelsX ? Width() * 254 / (fCaps.LogPixelsX * 10) : 0;
    case VERTSIZE:
        return fCaps.LogPixelsY ? Height() * 254 / (fCaps.LogPixelsY * 10) : 0;
    default:
        return TDeviceContext::DeviceCaps(index);
    }
}

bool THeadlessDC::Visible(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return false;
    const auto& clip = State().Clip;
    // Without a clip region the whole surface is visible.
    return !clip || clip->Contains(x, y);
}

void THeadlessDC::Plot(int32_t x, int32_t y, COLORREF color, int32_t rop2) {
    if (!Visible(x, y)) return;
    uint32_t& p = fSurface->Pixels.At(x, y);
    p = OpaquePixel(rop2 == R2_COPYPEN ? color : Rop2(color, p, rop2));
}

// Fills r within the surface, the clip region and extraClip; the clip's rectangles are disjoint, so
// every pixel is combined once.
void THeadlessDC::FillClipped(const TRect& r, const TRect* extraClip, COLORREF color, int32_t rop2) {
    TRect area = IntersectRect(r, DeviceBounds());
    if (extraClip) area = IntersectRect(area, *extraClip);
    if (area.IsEmpty()) return;
    std::vector<TRect> parts;
    if (const auto& clip = State().Clip) {
        // Cutting the area against each clip rectangle first spares the pixel loop a clip test.
        // Overlapping parts would apply a mode such as exclusive or twice and undo it.
        for (const TRect& c : clip->Rects()) {
            TRect i = IntersectRect(area, c);
            if (!i.IsEmpty()) parts.push_back(i);
        }
    } else {
        parts.push_back(area);
    }
    for (const TRect& part : parts)
        for (int32_t y = part.Top; y < part.Bottom; ++y)
            for (int32_t x = part.Left; x < part.Right; ++x) {
                uint32_t& p = fSurface->Pixels.At(x, y);
                p = OpaquePixel(rop2 == R2_COPYPEN ? color : Rop2(color, p, rop2));
            }
}

void THeadlessDC::FillDeviceRect(const TRect& r, COLORREF color, int32_t rop2) {
    FillClipped(r, nullptr, color & 0xFFFFFF, rop2);
}

void THeadlessDC::DrawDeviceLine(TPoint a, TPoint b, const TLogPen& pen, int32_t rop2) {
    if (pen.Style == PS_NULL) return;
    const int32_t width = std::max(pen.Width, 1);
    const std::vector<int32_t>& pattern = PenDashPattern(pen.Style);
    // A null dash means a solid line, which wide pens get whatever their style.
    const std::vector<int32_t>* dash = width == 1 && !pattern.empty() ? &pattern : nullptr;
    int32_t dashIndex = 0, dashLeft = dash ? (*dash)[0] : 0;

    const int32_t dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
    const int32_t sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    const bool xMajor = dx >= dy;
    // The error term weighs steps in x against steps in y. From (0,0) to (4,2) it starts at 2 and
    // the loop draws (0,0), (1,0), (2,1) and (3,1).
    int32_t err = dx - dy;
    int32_t x = a.x, y = a.y;
    const COLORREF color = pen.Color & 0xFFFFFF;
    // Stopping before the end pixel lets joined segments share a corner without drawing it twice,
    // which matters for exclusive or. A line whose ends coincide draws nothing.
    while (x != b.x || y != b.y) {
        // Even entries of the pattern are drawn runs, odd entries are gaps.
        const bool on = !dash || dashIndex % 2 == 0;
        if (on) {
            // A wide pen lays a strip one pixel thick across the major axis at each step. With
            // width 4 on a mostly horizontal line it covers y - 2 to y + 1.
            if (width == 1)
                Plot(x, y, color, rop2);
            else if (xMajor)
                FillDeviceRect({x, y - width / 2, x + 1, y - width / 2 + width}, color, rop2);
            else
                FillDeviceRect({x - width / 2, y, x - width / 2 + width, y + 1}, color, rop2);
        }
        // Counts down in gaps as well as in drawn runs, and wraps to the first run after the last
        // entry.
        if (dash && --dashLeft == 0) {
            dashIndex = (dashIndex + 1) % int32_t(dash->size());
            dashLeft = (*dash)[size_t(dashIndex)];
        }
        // Both tests use the error from before this step, so x and y may both move, giving a
        // diagonal step.
        const int32_t e2 = 2 * err;
        if (e2 > -dy) err -= dy, x += sx;
        if (e2 < dx) err += dx, y += sy;
    }
}

void THeadlessDC::DrawTextRun(const TTextRun& run) {
    const TRect* clip = run.ClipRect ? &*run.ClipRect : nullptr;
    // Order matters from here on: backgrounds first, then character boxes, then underline and
    // strikeout, since each fill overwrites what lies below. OpaqueRect is filled even when
    // OpaqueBackground is off.
    if (run.OpaqueRect) FillClipped(*run.OpaqueRect, clip, run.BkColor, R2_COPYPEN);
    const TEXTMETRICW& tm = run.Metrics;
    if (run.OpaqueBackground)
        FillClipped({run.Left, run.Top, run.Left + run.Width, run.Top + tm.tmHeight}, clip, run.BkColor,
                    R2_COPYPEN);
    for (int32_t i = 0; i < run.Count; ++i) {
        const int32_t adv = run.Dx[size_t(i)];
        if (run.Text[i] <= u' ' || adv <= 0) continue;
        const int32_t x = run.X[size_t(i)];
        const int32_t w = adv > 1 ? adv - 1 : adv;
        FillClipped({x, run.Top + tm.tmInternalLeading, x + w, run.Baseline}, clip, run.TextColor,
                    R2_COPYPEN);
    }
    if (run.Font.Style.Contains(fsUnderline))
        FillClipped({run.Left, run.Baseline + 1, run.Left + run.Width, run.Baseline + 2}, clip, run.TextColor,
                    R2_COPYPEN);
    if (run.Font.Style.Contains(fsStrikeOut)) {
        // With the base metrics, ascent 13 and leading 2, the strikeout lies 5 rows above the
        // baseline, midway up the boxes.
        const int32_t y = run.Baseline - (tm.tmAscent - tm.tmInternalLeading) / 2;
        FillClipped({run.Left, y, run.Left + run.Width, y + 1}, clip, run.TextColor, R2_COPYPEN);
    }
    THeadlessTextDraw rec;
    // The record holds the full run even if clipping hid part or all of it, so it shows what was
    // requested, not what is visible.
    rec.Text.assign(run.Text, size_t(run.Count));
    rec.X = run.Left;
    rec.Y = run.Top;
    rec.Baseline = run.Baseline;
    rec.Width = run.Width;
    rec.CharX = run.X;
    rec.FontName = run.Font.FaceName;
    rec.FontSize = run.Font.Size;
    rec.FontHeight = run.Font.Height;
    rec.FontStyle = run.Font.Style;
    rec.TextColor = run.TextColor;
    rec.BkColor = run.BkColor;
    rec.Opaque = run.OpaqueBackground;
    fSurface->TextDraws.push_back(std::move(rec));
}

void THeadlessDC::BlitImage(const TRect& dest, const TImageData& src, const TRect& srcRect, uint32_t rop3,
                            COLORREF brush) {
    if (dest.IsEmpty()) return;
    // The operation byte is a truth table indexed by brush, source and destination bits; the
    // source matters if the entries with it set differ from those with it clear. SRCCOPY has 0xCC,
    // comparing 0x33 with 0, so it does; PATCOPY has 0xF0, comparing 0x30 with 0x30, so it does
    // not, and an empty source is then accepted.
    const bool useSource = (((rop3 >> 16) & 0xFF) >> 2 & 0x33) != (((rop3 >> 16) & 0xFF) & 0x33);
    if (useSource && (srcRect.IsEmpty() || src.Empty())) return;
    const TRect area = IntersectRect(dest, DeviceBounds());
    for (int32_t y = area.Top; y < area.Bottom; ++y)
        for (int32_t x = area.Left; x < area.Right; ++x) {
            if (!Visible(x, y)) continue;
            uint32_t s = 0;
            if (useSource) {
                // Nearest-pixel scaling, measured from dest and not from the clipped area, so
                // cutting off an edge does not shift the picture. Two source columns over five
                // destination columns map to 0, 0, 0, 1, 1. The 64-bit product keeps large sizes
                // from overflowing.
                const int32_t sx =
                    srcRect.Left + int32_t(int64_t(x - dest.Left) * srcRect.Width() / dest.Width());
                const int32_t sy =
                    srcRect.Top + int32_t(int64_t(y - dest.Top) * srcRect.Height() / dest.Height());
                // Positions outside the source count as black and still go through the operation,
                // whereas DrawImage leaves the destination untouched there.
                s = sx >= 0 && sy >= 0 && sx < src.Width && sy < src.Height ? src.At(sx, sy) & 0xFFFFFF : 0;
            }
            uint32_t& p = fSurface->Pixels.At(x, y);
            p = OpaquePixel(ApplyRop3(rop3, brush & 0xFFFFFF, s, p & 0xFFFFFF));
        }
}

void THeadlessDC::DrawImage(const TRect& dest, const TImageData& src, const TRect& srcRect) {
    if (dest.IsEmpty() || srcRect.IsEmpty() || src.Empty()) return;
    const TRect area = IntersectRect(dest, DeviceBounds());
    for (int32_t y = area.Top; y < area.Bottom; ++y)
        for (int32_t x = area.Left; x < area.Right; ++x) {
            if (!Visible(x, y)) continue;
            const int32_t sx =
                srcRect.Left + int32_t(int64_t(x - dest.Left) * srcRect.Width() / dest.Width());
            const int32_t sy =
                srcRect.Top + int32_t(int64_t(y - dest.Top) * srcRect.Height() / dest.Height());
            if (sx < 0 || sy < 0 || sx >= src.Width || sy >= src.Height) continue;
            const uint32_t s = src.At(sx, sy);
            const uint32_t a = PixelAlpha(s);
            if (a == 0) continue;
            uint32_t& p = fSurface->Pixels.At(x, y);
            if (a == 255) {
                p = OpaquePixel(s);
                continue;
            }
            // Source over destination with plain, not premultiplied, colour, rounded to nearest.
            // The result is stored opaque, so the surface gains no transparency.
            auto mix = [&](uint8_t fg, uint8_t bg) { return uint8_t((fg * a + bg * (255 - a) + 127) / 255); };
            p = OpaquePixel(RGB(mix(GetRValue(s), GetRValue(p)), mix(GetGValue(s), GetGValue(p)),
                                mix(GetBValue(s), GetBValue(p))));
        }
}

TImageData THeadlessDC::ReadPixels(const TRect& r) const {
    // Parts of the rectangle beyond the surface stay opaque black, so the result has the requested
    // size. The clip region does not limit reading.
    TImageData out(std::max(r.Width(), 0), std::max(r.Height(), 0), 0xFF000000);
    for (int32_t y = 0; y < out.Height; ++y)
        for (int32_t x = 0; x < out.Width; ++x) {
            const int32_t px = r.Left + x, py = r.Top + y;
            if (px >= 0 && py >= 0 && px < Width() && py < Height())
                out.At(x, y) = fSurface->Pixels.At(px, py);
        }
    return out;
}

COLORREF THeadlessDC::GetDevicePixel(int32_t x, int32_t y) const {
    // The value of CLR_INVALID; real pixels have the top byte masked off, so white, 0xFFFFFF,
    // cannot be mistaken for it.
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0xFFFFFFFF;
    return fSurface->Pixels.At(x, y) & 0xFFFFFF;
}

} // namespace tk
