// Workloads whose part of the library is still to come; each moves to a file of its own when it lands.
#include "Ours.h"

namespace bench::ours {

Result LayoutWrapped(const Context&) {
    return NotBuiltYet();
}
Result TypeInMiddle(const Context&) {
    return NotBuiltYet();
}
Result ExportSource(const Context&, bool) {
    return NotBuiltYet();
}

} // namespace bench::ours
