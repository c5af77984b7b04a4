// Our library's side of each workload, one file per part of the library it needs.  A workload whose
// part does not exist yet answers NotBuiltYet().
#pragma once

#include "../Contender.h"

namespace bench::ours {

// The 100 MB text from a memory stream into the store, then the first screen's lines.
Result LoadText(const Context& ctx);
// The keyword and start/stop passes over the whole 10 MB source.
Result HighlightSource(const Context& ctx);
// Full layout of the 100 MB text wrapped at kWrapWidth pixels.
Result LayoutWrapped(const Context& ctx);
// Typing ctx.keystrokes characters in the middle of the highlighted 100 MB text.
Result TypeInMiddle(const Context& ctx);
// The highlighted 10 MB source to HTML or RTF.
Result ExportSource(const Context& ctx, bool rtf);

// What our highlighting marks at each character of src, line by line: 'k' keyword, 'c' comment, 's'
// string or character literal, '.' nothing, each line ended by '\n'.  The peers' marks must agree.
std::string MarkedClasses(const std::string& src);

} // namespace bench::ours
