/*
 * Filters a paragraph's attribute entries by offset, with both ends of the range included.
 */
#include "highlighters/KeyStyles.h"

#include "highlighting/KeyEngine.h"

#include <algorithm>

namespace vela {

void RemoveKeyStyles(ParInfo& par, int32_t lo, int32_t hi) {
    if (GetDynCount(par) == 0 || hi < lo) return;
    TDynInfoArray& dyn = GetDynArray(par);
    const auto end = std::remove_if(dyn.begin(), dyn.end(), [&](const DynInfoRec& d) {
        return d.DynOffset >= lo && d.DynOffset <= hi && !IsHandSet(d);
    });
    // With no match, vmpFormatted stays set, so the paragraph isn't laid out again needlessly.
    if (end == dyn.end()) return;
    dyn.erase(end, dyn.end());
    par.ParState.Exclude(vmpFormatted);
}

} // namespace vela
