// Display coordinates of a navigator: a text position as client pixels of its control and back. They
// mirror what painting draws from the line records: alignment, margins, horizontal scrolling, tab
// stops, zero-width style codes, fonts of static and dynamic styles, and justification.
//
// Each needs a host with a layout face; measuring sets the layout canvas's font, so
// callers that draw set their font again afterwards.
#pragma once

#include "VelaMemo/navigation_layout/Navigator.h"
#include "VelaMemo/toolkit/graphics/GraphicsTypes.h"

#include <cstdint>

namespace vela {

// Left edge of the character at the navigator.
int32_t DisplayX(TVelaNavigator& Nav);
// Moves the navigator on its current line to the character boundary nearest x; a point exactly on a
// character's middle goes to its right.
void SetDisplayX(TVelaNavigator& Nav, int32_t x);
// Baseline of the navigator's line.
int32_t DisplayY(TVelaNavigator& Nav);
// Moves to the visible line at y; below the last line to the end of the text. A y at or above one line
// height over the first line raises the range error.
void SetDisplayY(TVelaNavigator& Nav, int32_t y);
tk::TPoint DisplayPos(TVelaNavigator& Nav);
// Moves to the line at p.y (a line above the first counts as the first; below the last, the end of
// the text, whatever p.x), then to the boundary nearest p.x.
void SetDisplayPos(TVelaNavigator& Nav, tk::TPoint p);
// Width of the character at the navigator; 0 at the paragraph end.
int32_t DisplayWidth(TVelaNavigator& Nav);

} // namespace vela
