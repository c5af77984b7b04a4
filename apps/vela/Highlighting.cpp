// File types and their highlighters: C and C++ sources and headers get the C++ highlighter; every other
// type is converted as plain text.
#include "Highlighting.h"

#include "highlighters/CPPHilit.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace {

std::string LowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

bool IsCppExtension(const std::string& ext) {
    static constexpr std::array<std::string_view, 12> kCpp = {"c",   "h",   "cc",  "cpp", "cxx", "c++",
                                                              "hh",  "hpp", "hxx", "h++", "inl", "ipp"};
    return std::find(kCpp.begin(), kCpp.end(), ext) != kCpp.end();
}

} // namespace

bool AttachHighlighter(vela::TVelaMemo& memo, const std::string& path) {
    if (!IsCppExtension(LowerExtension(path))) return false;
    // Owned by the control: it goes with the control.
    auto* h = new vela::TCPPHighlighter(&memo);
    memo.SetHighlighter(h);
    // A highlighter attached at run time styles the text only once its keys are applied anew.
    memo.ReApplyKeywords();
    return true;
}
