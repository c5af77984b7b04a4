// Character sets of the highlighters written as the characters they hold.
#pragma once

#include "VelaMemo/text_store/VMSupport.h"

#include <string_view>

namespace vela {

// The set of the given characters (each below 256).
inline TvmCharSet CharSetOf(std::u16string_view chars) {
    TvmCharSet s;
    for (char16_t c : chars) s.set(c);
    return s;
}

} // namespace vela
