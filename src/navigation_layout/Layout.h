// Line layout: breaking a paragraph into display lines, and the conversions between character offsets
// and text columns used by column blocks and virtual caret columns.
#pragma once

#include "VelaMemo/navigation_layout/TextHost.h"
#include "VelaMemo/text_store/VMSupport.h"
#include "VelaMemo/toolkit/graphics/Graphics.h"

#include <cstdint>

namespace vela {

// Lays out paragraph ParNb (Par may be null) in lines of at most Width pixels (or the control's column
// wrap) and writes its line records.
//  SetFont: set the canvas font for the style at the first line's start (false: the caller did, for
//   consecutive paragraphs, and RunningSpaceWidth and SpaceKern hold its space metrics).
//  FirstLine: in, the first line to lay out again (clamped to the last line); out, one less when its
//   first word went back to the line before.
//  LastLine: out, the last line laid out again.
//  Complete: false lets layout stop where a new line ends exactly where an old one did and the next
//   old line starts in the current static style; the old line records must already be shifted to the
//   edited text.
//  LinesChange, LineCount: out, the change of the line count and the new count.
// Keywords come first, through the host, as they may change the fonts. Without a canvas the paragraph
// gets one unmeasured line covering it. The host must have a layout face.
void ReformatParP(IvmTextHost& Memo, tk::TCanvas* Canvas, bool SetFont, int32_t Width, ParInfo* Par,
                  int32_t ParNb, int32_t& FirstLine, int32_t& LastLine, bool Complete,
                  int32_t& RunningSpaceWidth, int32_t& SpaceKern, int32_t& LinesChange, int32_t& LineCount);

// Columns: with StaticFormat a style code takes none; a tab advances to the next multiple of TabStops
// (one column when TabStops <= 0); every other character takes one.
// The offset of the first character whose columns reach beyond col; a tab that crosses col stops it
// before the tab.
int32_t ColToOffset(const ParInfo& Par, int32_t Col, int32_t TabStops, bool StaticFormat);
// The column at Offset; TabStops 0 counts as 1.
int32_t OffsetToCol(const ParInfo& Par, int32_t Offset, int32_t TabStops, bool StaticFormat);
// How far col lies beyond the text at ColToOffset(col): past the end, or inside a tab.
int32_t ColToExtra(const ParInfo& Par, int32_t Col, int32_t TabStops, bool StaticFormat);

} // namespace vela
