// Edit operations of the control that the editor calls through one function each, so that each call
// site stays the same when the control's own operation takes over.
#pragma once

#include "control/VelaMemo.h"

namespace velapad::pending {

bool CanUndo(vela::TVelaMemo& memo);
bool CanRedo(vela::TVelaMemo& memo);
void Undo(vela::TVelaMemo& memo);
void Redo(vela::TVelaMemo& memo);
void CutToClipboard(vela::TVelaMemo& memo);
void CopyToClipboard(vela::TVelaMemo& memo);
void PasteFromClipboard(vela::TVelaMemo& memo);
// Scrolls the caret into view.
void ScrollInView(vela::TVelaMemo& memo);
// Shows the text from display line top and pixel column left.
void SetTopLeft(vela::TVelaMemo& memo, int32_t top, int32_t left);

} // namespace velapad::pending
