// File types and their highlighters: the library's table of highlighted types; every other type is
// converted as plain text.
#include "Highlighting.h"

#include "VelaMemo/highlighters/FileTypes.h"
#include "VelaMemo/toolkit/rtl/Encoding.h"

bool AttachHighlighter(vela::TVelaMemo& memo, const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    const tk::UnicodeString type = vela::FileTypeOfExtension(tk::Utf8ToUnicode(path.substr(dot + 1)));
    // Owned by the control: it goes with the control.
    vela::TVelaHighlighter* h = vela::CreateHighlighterFor(type, &memo);
    if (!h) return false;
    memo.SetHighlighter(h);
    // A highlighter attached at run time styles the text only once its keys are applied anew.
    memo.ReApplyKeywords();
    return true;
}
