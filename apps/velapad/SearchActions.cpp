// The library's search actions on the window's current text.
#include "SearchActions.h"

#include "VelaMemo/control/VelaMemo.h"

namespace velapad {

// Points the library's find and replace actions at the window's current memo anew on every call,
// since the current document may have changed since the last one. The target's Searched callback,
// if set, runs before the search itself.
void TPadSearchFind::Search(tk::TObject* sender) {
    vela::TVelaMemo* memo = fTarget.Current();
    if (!memo) return;
    SetSearchControl(memo);
    if (fTarget.Searched) fTarget.Searched();
    vela::TvmSearchFind::Search(sender);
}

// Backward means against the dialog's own direction: with frDown set it searches up, otherwise
// down. The options are put back afterwards, so that repeats do not keep flipping it.
void TPadSearchFind::Repeat(bool backward) {
    tk::TFindDialog& d = *Dialog();
    const tk::TFindOptions kept = d.Options();
    if (backward) {
        tk::TFindOptions flipped = kept;
        if (kept.Contains(tk::frDown))
            flipped.Exclude(tk::frDown);
        else
            flipped.Include(tk::frDown);
        d.SetOptions(flipped);
    }
    Search(this);
    d.SetOptions(kept);
}

void TPadSearchReplace::Retarget() {
    if (vela::TVelaMemo* memo = fTarget.Current()) SetSearchControl(memo);
}

void TPadSearchReplace::Search(tk::TObject* sender) {
    Retarget();
    if (SearchControl()) vela::TvmSearchReplace::Search(sender);
}

void TPadSearchReplace::Replace(tk::TObject* sender) {
    Retarget();
    if (SearchControl()) vela::TvmSearchReplace::Replace(sender);
}

} // namespace velapad
