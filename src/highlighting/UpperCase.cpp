/*
 * Selects an upper-casing routine by kind and applies it to counted text. The two built-in
 * routines stop at the first zero, so vmUpperCaseSpan takes over their work itself and walks by
 * length.
 */
#include "VelaMemo/highlighting/UpperCase.h"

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
    // The copy gives r the size of s, so the span routine only has to overwrite it.
    UnicodeString r = s;
    vmUpperCaseSpan(s.data(), s.size(), r.data(), kind);
    return r;
}

void vmUpperCaseSpan(const char16_t* text, size_t len, char16_t* dest, TvmUpperCase kind) {
    TvmUpperCaseProc proc = vmUpperCaseProc(kind);
    // The built-in routines change each character on its own: one pass does the copy and the change.
    if (proc == vmAsciiUpper) {
        for (size_t i = 0; i < len; ++i) {
            const char16_t c = text[i];
            dest[i] = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
        }
        dest[len] = 0;
        return;
    }
    if (proc == vmAnsiUpper) {
        for (size_t i = 0; i < len; ++i) dest[i] = text[i] != 0 ? tk::CharUpperW(text[i]) : char16_t(0);
        dest[len] = 0;
        return;
    }
    // memmove because text and dest may overlap; in-place calls need no copy.
    if (dest != text) std::memmove(dest, text, len * sizeof(char16_t));
    dest[len] = 0;
    // Each run between zero characters is handed over on its own.
    for (size_t i = 0; i < len;) {
        if (dest[i] == 0) {
            ++i;
            continue;
        }
        // The routine sees only a pointer, so it stops at the next zero. With "ab", a zero and
        // "cd" (len 5) it is called at 0 and at 3.
        proc(dest + i);
        while (i < len && dest[i] != 0) ++i;
    }
}

} // namespace vela
