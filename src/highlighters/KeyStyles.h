// Helpers of the highlighters on the attribute entries of a paragraph.
#pragma once

#include "text_store/VMSupport.h"

#include <cstdint>

namespace vela {

// Removes the entries with offsets in [lo, hi], hand-set styles excepted; the paragraph is laid out
// again when any went.
void RemoveKeyStyles(ParInfo& par, int32_t lo, int32_t hi);

} // namespace vela
