// Colours, fonts, pens and brushes.
#include "VelaMemo/toolkit/graphics/Graphics.h"

#include <cmath>

namespace tk {

COLORREF ColorToRGB(TColor color) {
    // System colours carry the top bit, so as int32_t they are negative; the low byte is the
    // palette index, e.g. clWindow 0x80000005 looks up index 5.
    if (color < 0) return GraphicsBackend().SystemColor(color & 0xFF) & 0xFFFFFF;
    return COLORREF(color);
}

namespace {
// A colour as a device takes it: clNone and clDefault, which are not colours, draw as black.
COLORREF DeviceColor(TColor c) {
    // The markers are positive, so ColorToRGB would pass them through as they are, and the mask
    // below would turn clNone (0x1FFFFFFF) into white.
    if (c == clNone || c == clDefault) return 0;
    return ColorToRGB(c) & 0xFFFFFF;
}
int32_t HeightForSize(int32_t size, int32_t ppi) {
    // Negative because a negative height counts character pixels; 10 points at 96 ppi is 13.33,
    // giving -13.
    return -int32_t(std::lround(double(size) * ppi / 72.0));
}
} // namespace

void TGraphicsObject::Changed() {
    if (OnChange) OnChange(this);
}

// ---- TFont --------------------------------------------------------------------------------------

TFont::TFont() : fData(GraphicsBackend().DefaultFont()) {}

// OnChange stays behind with the original, and the copy makes its own device font on first use.
TFont::TFont(const TFont& other) : TGraphicsObject(), fData(other.fData), fColor(other.fColor) {}

void TFont::Assign(TPersistent* source) {
    if (auto* f = dynamic_cast<TFont*>(source))
        Assign(*f);
    else
        TPersistent::Assign(source);
}

void TFont::Assign(const TFont& source) {
    if (&source == this) return;
    fData = source.fData;
    fColor = source.fColor;
    FontChanged();
}

void TFont::FontChanged() {
    // Dropped before the event is raised, so a handler that calls Handle() gets a font with the
    // new attributes.
    fHandle.reset();
    Changed();
}

void TFont::SetName(const UnicodeString& v) {
    if (v.empty() || v == fData.FaceName) return;
    fData.FaceName = v;
    FontChanged();
}

void TFont::SetSize(int32_t v) {
    // Size alone is not enough to detect "no change", since SetHeight rounds it: at 96 ppi a
    // Height of -14 gives Size 11, yet setting Size 11 means Height -15.
    if (v == fData.Size && fData.Height == HeightForSize(v, fData.PixelsPerInch)) return;
    fData.Size = v;
    fData.Height = HeightForSize(v, fData.PixelsPerInch);
    FontChanged();
}

void TFont::SetHeight(int32_t v) {
    if (v == fData.Height) return;
    fData.Height = v;
    // The sign flips, so a positive cell height yields a negative Size: 16 at 96 ppi gives -12.
    fData.Size = -int32_t(std::lround(double(v) * 72.0 / fData.PixelsPerInch));
    FontChanged();
}

void TFont::SetStyle(TFontStyles v) {
    if (v == fData.Style) return;
    fData.Style = v;
    FontChanged();
}

void TFont::SetColor(TColor v) {
    if (v == fColor) return;
    fColor = v;
    Changed(); // the device font does not carry the colour
}

void TFont::SetPixelsPerInch(int32_t v) {
    // Zero must never be stored, as SetHeight divides by this value.
    if (v <= 0 || v == fData.PixelsPerInch) return;
    fData.PixelsPerInch = v;
    // Counted from the rounded Size, not scaled from the old Height: -14 at 96 ppi (Size 11)
    // becomes -22 at 144 ppi, not -21.
    fData.Height = HeightForSize(fData.Size, v);
    FontChanged();
}

void TFont::SetCharset(uint8_t v) {
    if (v == fData.Charset) return;
    fData.Charset = v;
    FontChanged();
}

void TFont::SetPitch(TFontPitch v) {
    if (v == fData.Pitch) return;
    fData.Pitch = v;
    FontChanged();
}

HFONT TFont::Handle() const {
    if (!fHandle) fHandle = CreateFontIndirectW(fData);
    return fHandle;
}

// ---- TPen ---------------------------------------------------------------------------------------

int32_t PenModeToRop2(TPenMode mode) {
    // Indexed by the enum value, so the entries must stay in the order of TPenMode.
    static const int32_t rops[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,
                                   R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                                   R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                                   R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
    return rops[size_t(mode)];
}

TPen::TPen(const TPen& other)
    : TGraphicsObject(), fColor(other.fColor), fWidth(other.fWidth), fStyle(other.fStyle),
      fMode(other.fMode) {}

void TPen::Assign(TPersistent* source) {
    if (auto* f = dynamic_cast<TPen*>(source))
        Assign(*f);
    else
        TPersistent::Assign(source);
}

void TPen::Assign(const TPen& s) {
    if (&s == this) return;
    fColor = s.fColor, fWidth = s.fWidth, fStyle = s.fStyle, fMode = s.fMode;
    PenChanged();
}

void TPen::PenChanged() {
    fHandle.reset();
    Changed();
}

void TPen::SetColor(TColor v) {
    if (v == fColor) return;
    fColor = v;
    PenChanged();
}
void TPen::SetWidth(int32_t v) {
    // Clamped before the comparison, so setting 0 on a pen of width 1 raises no change.
    v = std::max(v, 1);
    if (v == fWidth) return;
    fWidth = v;
    PenChanged();
}
void TPen::SetStyle(TPenStyle v) {
    if (v == fStyle) return;
    fStyle = v;
    PenChanged();
}
void TPen::SetMode(TPenMode v) {
    if (v == fMode) return;
    fMode = v;
    PenChanged();
}

HPEN TPen::Handle() const {
    if (!fHandle) {
        // In the order of TPenStyle; psClear maps to PS_NULL. The mode is not part of the device
        // pen.
        static const int32_t styles[] = {PS_SOLID,      PS_DASH, PS_DOT,        PS_DASHDOT,
                                         PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
        fHandle = CreatePen(styles[size_t(fStyle)], fWidth, DeviceColor(fColor));
    }
    return fHandle;
}

// ---- TBrush -------------------------------------------------------------------------------------

TBrush::TBrush(const TBrush& other) : TGraphicsObject(), fColor(other.fColor), fStyle(other.fStyle) {}

void TBrush::Assign(TPersistent* source) {
    if (auto* f = dynamic_cast<TBrush*>(source))
        Assign(*f);
    else
        TPersistent::Assign(source);
}

void TBrush::Assign(const TBrush& s) {
    if (&s == this) return;
    fColor = s.fColor, fStyle = s.fStyle;
    BrushChanged();
}

void TBrush::BrushChanged() {
    fHandle.reset();
    Changed();
}

void TBrush::SetColor(TColor v) {
    TBrushStyle style = v == clNone ? TBrushStyle::bsClear : TBrushStyle::bsSolid;
    // The style is compared too: a white brush made clear through SetStyle turns solid again when
    // its colour is set to white.
    if (v == fColor && style == fStyle) return;
    fColor = v;
    fStyle = style;
    BrushChanged();
}

void TBrush::SetStyle(TBrushStyle v) {
    // The colour is left alone, so a brush set to clNone and then to bsSolid paints black through
    // DeviceColor.
    if (v == fStyle) return;
    fStyle = v;
    BrushChanged();
}

HBRUSH TBrush::Handle() const {
    if (!fHandle)
        fHandle =
            CreateBrushIndirect({fStyle == TBrushStyle::bsClear ? BS_NULL : BS_SOLID, DeviceColor(fColor)});
    return fHandle;
}

// ---- stream helpers -----------------------------------------------------------------------------

std::string ReadAllBytes(TStream& stream) {
    std::string out;
    char buf[65536];
    for (;;) {
        int32_t n = stream.Read(buf, int32_t(sizeof buf));
        // Zero or a negative count ends the loop, and what was read so far is returned.
        if (n <= 0) break;
        out.append(buf, size_t(n));
    }
    return out;
}

void WriteAllBytes(TStream& stream, const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        // Capped at 1 GiB so the count fits an int32_t; 2.5 GiB goes out as 1, 1 and 0.5.
        int32_t chunk = int32_t(std::min<size_t>(bytes.size() - at, 1 << 30));
        stream.WriteBuffer(bytes.data() + at, chunk);
        at += size_t(chunk);
    }
}

} // namespace tk
