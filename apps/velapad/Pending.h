// Edit operations of the control that the editor calls through one function each, so that each call
// site stays the same when the control's own operation takes over.
#pragma once

#include "control/VelaMemo.h"
#include "toolkit/rtl/Streams.h"

#include <QString>

namespace velapad::pending {

bool CanUndo(vela::TVelaMemo& memo);
bool CanRedo(vela::TVelaMemo& memo);
void Undo(vela::TVelaMemo& memo);
void Redo(vela::TVelaMemo& memo);
void CutToClipboard(vela::TVelaMemo& memo);
void CopyToClipboard(vela::TVelaMemo& memo);
void PasteFromClipboard(vela::TVelaMemo& memo);
// The plain search: selects the next match from the caret (or from the text's start or end with
// global) and answers whether there was one. A forward match leaves the caret at its end, a backward one
// at its start, so that the next search goes on past it.
bool FindTxt(vela::TVelaMemo& memo, const QString& text, bool goForward, bool matchCase, bool wholeWordsOnly,
             bool global);
// The undo history as a stream, and back; a stream that does not load raises an exception and leaves
// no history.
void SaveUndo(vela::TVelaMemo& memo, tk::TStream& stream);
void LoadUndo(vela::TVelaMemo& memo, tk::TStream& stream);
// Scrolls the caret into view.
void ScrollInView(vela::TVelaMemo& memo);
// Shows the text from display line top and pixel column left.
void SetTopLeft(vela::TVelaMemo& memo, int32_t top, int32_t left);

} // namespace velapad::pending
