// Workloads whose part of the library is still to come; each moves to a file of its own when it lands.
#include "Ours.h"

namespace bench::ours {

Rows ExportSource(const Context&, bool) {
    return {{"ours", NotBuiltYet()}};
}

} // namespace bench::ours
