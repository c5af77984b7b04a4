// Plain stand-ins for view movement, enough for the keyboard commands: the view moves at once by whole
// lines.
#include "control/VelaMemo.h"

#include <algorithm>

namespace vela {

// Negative origins become 0, but no upper limit is applied here; the third argument is ignored.
void TVelaMemo::SetTopLeft(int32_t NewTopOrigin, int32_t NewLeftOrigin, int32_t) {
    NewTopOrigin = std::max(NewTopOrigin, 0);
    NewLeftOrigin = std::max(NewLeftOrigin, 0);
    const bool horizontal = NewLeftOrigin != fDisplayLeft, vertical = NewTopOrigin != fTopOrigin;
    if (horizontal) {
        // The caret is kept relative to the window, so it shifts against the scroll; this needs
        // the old origin, before the next line replaces it.
        fCaretX += fDisplayLeft - NewLeftOrigin;
        fDisplayLeft = NewLeftOrigin;
    }
    if (vertical) {
        fCaretY += fTopOrigin - NewTopOrigin;
        fTopOrigin = NewTopOrigin;
        if (LiveDisplay()) fDisplayTop->SetVisibleLineNumber(fTopOrigin / std::max(fLineHeight, 1));
    }
    // Without a live display the new origins and caret still stand, but nothing is repainted or
    // notified.
    if (!LiveDisplay() || !(horizontal || vertical)) return;
    SetVScrollParams();
    SetHScrollParams();
    Invalidate();
    TvmEvents ev;
    if (horizontal) {
        ev.Include(vmeHScroll);
        if (OnHScroll) OnHScroll(this);
    }
    if (vertical) {
        ev.Include(vmeVScroll);
        if (OnVScroll) OnVScroll(this);
    }
    Notify(ev);
}

void TVelaMemo::ScrollInView() {
    if (fLockedCount > 0 || !LiveDisplay()) return;
    const int32_t p = fcp->ParNumber();
    if (!fParagraphs->Par(p)->ParState.Contains(vmpFormatted)) FormatPar(p);
    const int32_t lh = std::max(fLineHeight, 1);
    const int32_t line = fcp->VisibleLineNumber();
    const int32_t fullLines = std::max(ClientHeight() / lh, 1);
    int32_t top = fTopOrigin;
    if (line * lh < top)
        top = line * lh;
    else if (line >= top / lh + fullLines)
        top = (line - fullLines + 1) * lh;
    int32_t left = fDisplayLeft;
    if ((fWordWrap && fColumnWrap == 0) || (fAlignment != taLeftJustify && fDisplayLeft == 0)) {
        left = 0;
    } else {
        // Steps of five space widths, with a margin.
        const int32_t x = CaretTextX() - fDisplayLeft, s = 5 * std::max(SpaceWidth(), 1);
        // With a space width of 8, a caret 50 pixels past the edge scrolls (50 / 40 * 5 + 5) * 8 =
        // 80 pixels.
        if (x >= fLineWidth) left += ((x - fLineWidth) / s * 5 + 5) * SpaceWidth();
        if (x < 0) left = std::max(left + (x / s * 5 - 5) * SpaceWidth(), 0);
    }
    SetTopLeft(top, left, 0);
}

} // namespace vela
