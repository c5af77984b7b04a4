// The text and line primitives that measurement, hit-testing, layout and painting share: measuring a
// run, drawing a run at a moving current position, the wavy underline and 16-bit rectangle clamping.
// All coordinates are device pixels; texts are runs given by pointer and count (no terminator needed).
#pragma once

#include "VelaMemo/toolkit/graphics/DeviceContext.h"

#include <cstdint>

namespace vela {

// Extended style: one byte telling how a run is drawn. Bits 0-3 are the font style elements (bold,
// italic, underline, strikeout), bit 4 highlight, bit 5 alternate font, bit 7 wavy underline; bit 6
// is never set.
using TvmExtStyle = uint8_t;
constexpr TvmExtStyle vmesFontMask = 0x0F;
constexpr TvmExtStyle vmesHighlight = 0x10;
constexpr TvmExtStyle vmesAltFont = 0x20;
constexpr TvmExtStyle vmesWavy = 0x80;

// Total width of count characters, measured in pieces of at most MaxOneShot (at least 1) characters.
int32_t GetTextWidth(tk::HDC dc, const char16_t* text, int32_t count, int32_t MaxOneShot);

// Draws count characters from P on, in pieces of at most MaxOneShot characters, and leaves P after the
// last character drawn or skipped. Pieces lying at x <= -16384 are measured, not drawn; drawing stops
// once P.x reaches RightLimit. ShowSpaces draws every space as a middle dot advancing SpaceAdvance;
// UpperCase draws a .. z as capitals. The device context must update its current position
// (TA_UPDATECP). Tabs, style codes and line ends are not interpreted.
void PutText(tk::HDC dc, tk::TPoint& P, const char16_t* text, int32_t count, int32_t MaxOneShot,
             int32_t RightLimit, bool ShowSpaces, int32_t SpaceAdvance, bool UpperCase);

// A zigzag from x1 to x2 between y and y + amplitude, period 2 * amplitude, starting at its lower edge.
void WavyLine(tk::HDC dc, int32_t x1, int32_t x2, int32_t y, int32_t amplitude);

// Clamps Left and Right to -32768 .. 32767; Top and Bottom are kept.
void vmRect16(tk::TRect& r);

} // namespace vela
