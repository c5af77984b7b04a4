// Horizontal alignment of text or pictures inside a box.
#pragma once

#include <cstdint>

namespace tk {

enum class TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
using enum TAlignment;

} // namespace tk
