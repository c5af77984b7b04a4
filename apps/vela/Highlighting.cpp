// File types and their highlighters. The ready-made highlighters are not part of the library yet, so
// every file is exported as plain text; each one is added here as it lands.
#include "Highlighting.h"

bool AttachHighlighter(vela::TVelaMemo& memo, const std::string& path) {
    (void)memo;
    (void)path;
    return false;
}
