#include "Ours.h"

namespace bench::ours {

Result HighlightSource(const Context&) {
    return NotBuiltYet();
}

} // namespace bench::ours
