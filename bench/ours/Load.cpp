#include "Ours.h"

namespace bench::ours {

Result LoadText(const Context&) {
    return NotBuiltYet();
}

} // namespace bench::ours
