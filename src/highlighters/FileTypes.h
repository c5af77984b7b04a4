// The ready highlighters by file type: the names programs show and the file extensions each one takes.
#pragma once

#include "VelaMemo/highlighting/VelaHighlighter.h"
#include "VelaMemo/toolkit/rtl/SysUtils.h"

#include <vector>

namespace vela {

struct TvmFileType {
    UnicodeString Name;                    // "C++", "SQL", ...
    std::vector<UnicodeString> Extensions; // lower case, without the dot
};

// Every type with a highlighter, in menu order; plain text (no highlighter) is not among them.
const std::vector<TvmFileType>& HighlightedFileTypes();
// The type's name for a file extension (any case, without the dot); empty when no highlighter takes it.
UnicodeString FileTypeOfExtension(const UnicodeString& Ext);
// A new highlighter for the named type, owned by AOwner; null for a name without one.
TVelaHighlighter* CreateHighlighterFor(const UnicodeString& TypeName, tk::TComponent* AOwner);

} // namespace vela
