// Upper-casing of keys and text for comparisons without case.
#pragma once

#include "VelaMemo/toolkit/rtl/SysUtils.h"

#include <cstddef>
#include <cstdint>

namespace vela {

using tk::UnicodeString;

// Which routine makes the upper-case form of keys and text.
enum TvmUpperCase : uint8_t { vmuAscii, vmuAnsi, vmuUserDefined };

// Upper-cases a zero-terminated UTF-16 string in place.
using TvmUpperCaseProc = void (*)(char16_t* text);

// The application's routine for vmuUserDefined; empty by default (the ASCII routine is used then).
extern TvmUpperCaseProc UserUpperCaseProc;

// Only a..z change.
void vmAsciiUpper(char16_t* text);
// Upper-casing of every character by its simple Unicode mapping (the same on every host, whatever
// locales it has installed); characters without a one-character capital stay. A null pointer is
// ignored.
void vmAnsiUpper(char16_t* text);

// The routine chosen for a kind: vmuUserDefined falls back to ASCII while no user routine is set.
TvmUpperCaseProc vmUpperCaseProc(TvmUpperCase kind);

// Upper-case copy of a string with the routine of a kind.
UnicodeString vmUpperCased(const UnicodeString& s, TvmUpperCase kind);

// Upper-cases len characters of text into dest (which holds len + 1 characters: a 0 follows).  A user
// routine sees one zero-terminated run at a time, so zero characters inside the text are kept.
void vmUpperCaseSpan(const char16_t* text, size_t len, char16_t* dest, TvmUpperCase kind);

} // namespace vela
