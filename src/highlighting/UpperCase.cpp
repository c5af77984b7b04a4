#include "highlighting/UpperCase.h"

#include <cstring>

namespace vela {

TvmUpperCaseProc UserUpperCaseProc = nullptr;

void vmAsciiUpper(char16_t* text) {
    if (!text) return;
    for (; *text; ++text)
        if (*text >= u'a' && *text <= u'z') *text = static_cast<char16_t>(*text - (u'a' - u'A'));
}

void vmAnsiUpper(char16_t* text) {
    if (!text) return;
    for (; *text; ++text) *text = tk::CharUpperW(*text);
}

TvmUpperCaseProc vmUpperCaseProc(TvmUpperCase kind) {
    switch (kind) {
    case vmuAnsi:
        return vmAnsiUpper;
    case vmuUserDefined:
        return UserUpperCaseProc ? UserUpperCaseProc : vmAsciiUpper;
    default:
        return vmAsciiUpper;
    }
}

UnicodeString vmUpperCased(const UnicodeString& s, TvmUpperCase kind) {
    UnicodeString r = s;
    vmUpperCaseSpan(s.data(), s.size(), r.data(), kind);
    return r;
}

void vmUpperCaseSpan(const char16_t* text, size_t len, char16_t* dest, TvmUpperCase kind) {
    if (dest != text) std::memcpy(dest, text, len * sizeof(char16_t));
    dest[len] = 0;
    TvmUpperCaseProc proc = vmUpperCaseProc(kind);
    // Each run between zero characters is handed over on its own.
    for (size_t i = 0; i < len;) {
        if (dest[i] == 0) {
            ++i;
            continue;
        }
        proc(dest + i);
        while (i < len && dest[i] != 0) ++i;
    }
}

} // namespace vela
