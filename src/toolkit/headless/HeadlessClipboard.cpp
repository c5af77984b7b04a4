/*
 * Answers clipboard queries by scanning a list of format and data pairs.
 */
#include "VelaMemo/toolkit/headless/HeadlessServices.h"

#include <algorithm>

namespace tk {

bool THeadlessClipboard::HasFormat(UINT format) {
    return std::any_of(fItems.begin(), fItems.end(), [&](const TItem& i) { return i.first == format; });
}

std::optional<std::string> THeadlessClipboard::Read(UINT format) {
    // When a format occurs twice, the earlier item wins.
    for (const TItem& i : fItems)
        if (i.first == format) return i.second;
    return std::nullopt;
}

} // namespace tk
