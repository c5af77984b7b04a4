/*
 * Keeps a font, a pen and a brush in step with a device context and draws through it. The context
 * is obtained late: Handle calls CreateHandle of the derived class on first need, and SetHandle
 * attaches the result, remembering what was selected before so that it can be put back on detach.
 * A typical drawing method, such as LineTo, fetches the handle, gives up quietly without one,
 * selects its objects again, calls the free function of the same name and finally raises OnChange.
 */
#include "VelaMemo/toolkit/graphics/Graphics.h"

namespace tk {

TCanvas::TCanvas() {
    // The handlers capture this, so they are tied to this canvas object. Until a handle is
    // attached the Select methods do nothing, and SetHandle catches up.
    fFont.OnChange = [this](TObject*) { SelectFont(); };
    fPen.OnChange = [this](TObject*) { SelectPen(); };
    fBrush.OnChange = [this](TObject*) { SelectBrush(); };
}

TCanvas::~TCanvas() {
    // Puts the former objects back, so the context must still exist at this point.
    SetHandle(nullptr);
}

HDC TCanvas::Handle() {
    // CreateHandle may leave the handle null; the next call then tries again, and callers have to
    // check the result.
    if (!fHandle) CreateHandle();
    return fHandle;
}

void TCanvas::SetHandle(HDC dc) {
    // Attaching the same context again must do nothing: the fOld fields would otherwise record the
    // canvas's own objects as the former ones.
    if (dc == fHandle) return;
    if (fHandle) {
        // Only the three objects are put back; text colour, background and ROP2 stay as the canvas
        // left them.
        if (fOldFont) tk::SelectObject(fHandle, fOldFont);
        if (fOldPen) tk::SelectObject(fHandle, fOldPen);
        if (fOldBrush) tk::SelectObject(fHandle, fOldBrush);
        fOldFont.reset(), fOldPen.reset(), fOldBrush.reset();
    }
    fHandle = dc;
    if (fHandle) {
        // Has to happen before SelectObjects replaces the current objects.
        fOldFont = GetCurrentFont(fHandle);
        fOldPen = GetCurrentPen(fHandle);
        fOldBrush = GetCurrentBrush(fHandle);
        SelectObjects();
    }
}

void TCanvas::SelectFont() {
    if (!fHandle) return;
    tk::SelectObject(fHandle, fFont.Handle());
    // clNone has no RGB value of its own and is drawn as black.
    tk::SetTextColor(fHandle, fFont.Color() == clNone ? 0 : ColorToRGB(fFont.Color()));
}

void TCanvas::SelectPen() {
    if (!fHandle) return;
    tk::SelectObject(fHandle, fPen.Handle());
    tk::SetROP2(fHandle, PenModeToRop2(fPen.Mode()));
}

void TCanvas::SelectBrush() {
    if (!fHandle) return;
    tk::SelectObject(fHandle, fBrush.Handle());
    const bool clear = fBrush.Style() == TBrushStyle::bsClear;
    // A clear brush leaves the background colour alone and switches to transparent mode, so text
    // is drawn without a box behind it.
    if (!clear) tk::SetBkColor(fHandle, ColorToRGB(fBrush.Color()));
    tk::SetBkMode(fHandle, clear ? TRANSPARENT : OPAQUE);
}

void TCanvas::SelectObjects() {
    SelectFont();
    SelectPen();
    SelectBrush();
}

int32_t TCanvas::TextWidth(const UnicodeString& text) {
    return TextExtent(text).cx;
}
int32_t TCanvas::TextHeight(const UnicodeString& text) {
    return TextExtent(text).cy;
}

TSize TCanvas::TextExtent(const UnicodeString& text) {
    TSize size;
    HDC dc = Handle();
    if (!dc) return size;
    // Selected again because code using the handle directly may have put another font into the
    // context.
    SelectFont();
    GetTextExtentPoint32W(dc, text.data(), int32_t(text.size()), &size);
    return size;
}

void TCanvas::TextOut(int32_t x, int32_t y, const UnicodeString& text) {
    HDC dc = Handle();
    if (!dc) return;
    SelectFont();
    SelectBrush();
    ExtTextOutW(dc, x, y, 0, nullptr, text.data(), int32_t(text.size()), nullptr);
    // Leaves the pen position behind the text: x 10 and width 35 give 45. With TA_UPDATECP,
    // ExtTextOutW has already moved it.
    if (!(GetTextAlign(dc) & TA_UPDATECP)) MoveToEx(dc, x + TextWidth(text), y, nullptr);
    if (OnChange) OnChange(this);
}

void TCanvas::TextRect(const TRect& rect, int32_t x, int32_t y, const UnicodeString& text) {
    HDC dc = Handle();
    if (!dc) return;
    SelectFont();
    SelectBrush();
    uint32_t options = ETO_CLIPPED;
    // The whole rectangle is filled with the brush colour unless the brush is clear.
    if (fBrush.Style() != TBrushStyle::bsClear) options |= ETO_OPAQUE;
    ExtTextOutW(dc, x, y, options, &rect, text.data(), int32_t(text.size()), nullptr);
    if (OnChange) OnChange(this);
}

void TCanvas::FillRect(const TRect& rect) {
    HDC dc = Handle();
    if (!dc) return;
    // The tk prefix is needed, since the plain name would find this member function.
    tk::FillRect(dc, rect, fBrush.Handle());
    if (OnChange) OnChange(this);
}

void TCanvas::FrameRect(const TRect& rect) {
    HDC dc = Handle();
    if (!dc) return;
    tk::FrameRect(dc, rect, fBrush.Handle());
    if (OnChange) OnChange(this);
}

void TCanvas::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    HDC dc = Handle();
    if (!dc) return;
    SelectPen();
    SelectBrush();
    tk::Rectangle(dc, left, top, right, bottom);
    if (OnChange) OnChange(this);
}

void TCanvas::MoveTo(int32_t x, int32_t y) {
    if (HDC dc = Handle()) MoveToEx(dc, x, y, nullptr);
}

void TCanvas::LineTo(int32_t x, int32_t y) {
    HDC dc = Handle();
    if (!dc) return;
    SelectPen();
    tk::LineTo(dc, x, y);
    if (OnChange) OnChange(this);
}

TPoint TCanvas::PenPos() {
    TPoint p;
    if (HDC dc = Handle()) GetCurrentPositionEx(dc, &p);
    return p;
}

void TCanvas::Draw(int32_t x, int32_t y, TGraphic* graphic) {
    if (!graphic || graphic->Empty() || !Handle()) return;
    graphic->Draw(*this, Bounds(x, y, graphic->Width(), graphic->Height()));
    if (OnChange) OnChange(this);
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic) {
    if (!graphic || graphic->Empty() || !Handle()) return;
    graphic->Draw(*this, rect);
    if (OnChange) OnChange(this);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
    HDC dc = Handle();
    HDC src = source.Handle();
    if (!dc || !src) return;
    // Raster operations in fCopyMode may combine the pixels with the brush, whose colour
    // StretchBlt reads from the context.
    SelectBrush();
    StretchBlt(dc, dest.Left, dest.Top, dest.Width(), dest.Height(), src, sourceRect.Left, sourceRect.Top,
               sourceRect.Width(), sourceRect.Height(), fCopyMode);
    if (OnChange) OnChange(this);
}

TRect TCanvas::ClipRect() {
    TRect r;
    if (HDC dc = Handle()) GetClipBox(dc, &r);
    return r;
}

TColor TCanvas::Pixel(int32_t x, int32_t y) {
    HDC dc = Handle();
    return dc ? TColor(GetPixel(dc, x, y)) : clNone;
}

void TCanvas::SetPixel(int32_t x, int32_t y, TColor color) {
    if (HDC dc = Handle()) tk::SetPixel(dc, x, y, ColorToRGB(color));
    if (OnChange) OnChange(this);
}

void TCanvas::Lock() {
    ++fLockCount;
}
void TCanvas::Unlock() {
    // Surplus calls are ignored, so the count does not drop below zero.
    if (fLockCount > 0) --fLockCount;
}

} // namespace tk
