// Strings, exceptions and conversions of the run-time library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tk {

// UTF-16 text as the controls store it.
using UnicodeString = std::u16string;
using Char = char16_t;
using PChar = char16_t*;

// Conversions between UTF-8 and UTF-16. Each maximal malformed UTF-8 sequence (bad lead byte, missing
// continuation, overlong form, surrogate code point, value past U+10FFFF) becomes one U+FFFD; an
// unpaired surrogate in UTF-16 is written as the UTF-8 form of U+FFFD.
UnicodeString Utf8ToUnicode(std::string_view s);
std::string UnicodeToUtf8(std::u16string_view s);
// Short-hand for literals and messages in code and tests.
inline UnicodeString U(std::string_view s) {
    return Utf8ToUnicode(s);
}

class Exception : public std::exception {
public:
    explicit Exception(UnicodeString msg);
    explicit Exception(std::string_view utf8msg);
    explicit Exception(const char* utf8msg) : Exception(std::string_view(utf8msg)) {}
    explicit Exception(const char16_t* msg) : Exception(UnicodeString(msg)) {}
    const UnicodeString& Message() const { return fMessage; }
    void SetMessage(UnicodeString m);
    const char* what() const noexcept override { return fUtf8.c_str(); }

private:
    UnicodeString fMessage;
    std::string fUtf8;
};

#define TK_DECLARE_EXCEPTION(Name, Base)                                                                     \
    class Name : public Base {                                                                               \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
    };

TK_DECLARE_EXCEPTION(EConvertError, Exception)
TK_DECLARE_EXCEPTION(EListError, Exception)
TK_DECLARE_EXCEPTION(EStringListError, EListError)
TK_DECLARE_EXCEPTION(EStreamError, Exception)
TK_DECLARE_EXCEPTION(EReadError, EStreamError)
TK_DECLARE_EXCEPTION(EWriteError, EStreamError)
TK_DECLARE_EXCEPTION(EFOpenError, EStreamError)
TK_DECLARE_EXCEPTION(EFCreateError, EStreamError)
TK_DECLARE_EXCEPTION(EOutOfMemory, Exception)
TK_DECLARE_EXCEPTION(EInvalidOperation, Exception)
TK_DECLARE_EXCEPTION(EClassNotFound, Exception)
TK_DECLARE_EXCEPTION(EComponentError, Exception)
TK_DECLARE_EXCEPTION(EThread, Exception)
TK_DECLARE_EXCEPTION(EEncodingError, Exception)

// Raised for bad list indexes; the message is always "List index out of bounds".
class ERangeError : public Exception {
public:
    ERangeError();
};

// Integer text: an optional sign, then decimal digits or hexadecimal ones after $, 0x or x; no blanks
// around. A hexadecimal value may use all 32 (64) bits, so "$FFFFFFFF" is -1.
// Bad text raises EConvertError "'x' is not a valid integer value".
int32_t StrToInt(const UnicodeString& s);
int64_t StrToInt64(const UnicodeString& s);
int32_t StrToIntDef(const UnicodeString& s, int32_t def);
int64_t StrToInt64Def(const UnicodeString& s, int64_t def);
bool TryStrToInt(const UnicodeString& s, int32_t& value);
bool TryStrToInt64(const UnicodeString& s, int64_t& value);
UnicodeString IntToStr(int64_t v);
// Upper-case hexadecimal digits, at least `digits` of them.
UnicodeString IntToHex(uint64_t v, int digits);

// Upper-cases a..z only.
UnicodeString StrUpper(const UnicodeString& s);
// Locale-aware Unicode case mapping of every character, one UTF-16 unit to one: the mapping of the
// C.UTF-8 locale over the Basic Multilingual Plane, the same on every machine; surrogates and characters
// whose case partner lies outside the plane stay as they are.
UnicodeString AnsiUpperCase(const UnicodeString& s);
UnicodeString AnsiLowerCase(const UnicodeString& s);
char16_t CharUpperW(char16_t c);
// In place on a zero-terminated string; returns it.
char16_t* CharUpperW(char16_t* s);
char16_t CharLowerW(char16_t c);
void CharUpperBuffW(char16_t* buf, size_t len);
void CharLowerBuffW(char16_t* buf, size_t len);
// Case-insensitive comparison (both sides upper-cased as CharUpperW does): negative, zero or positive.
int AnsiCompareText(const UnicodeString& a, const UnicodeString& b);
bool AnsiSameText(const UnicodeString& a, const UnicodeString& b);
// Ordinal comparison by UTF-16 unit.
int CompareStr(const UnicodeString& a, const UnicodeString& b);
// Comparison ignoring the case of a..z only.
int CompareText(const UnicodeString& a, const UnicodeString& b);
bool SameText(const UnicodeString& a, const UnicodeString& b);
// 1-based position of sub in s, 0 when absent or when sub is empty.
int Pos(const UnicodeString& sub, const UnicodeString& s);
// Pointer to the first occurrence of sub in the zero-terminated s; null when absent, when sub is
// empty or when either is null.
const char16_t* StrPos(const char16_t* s, const char16_t* sub);
char16_t* StrPos(char16_t* s, const char16_t* sub);
size_t StrLen(const char16_t* s);
// Removes characters up to the blank (control characters included) at both ends / the start / the end.
UnicodeString Trim(const UnicodeString& s);
UnicodeString TrimLeft(const UnicodeString& s);
UnicodeString TrimRight(const UnicodeString& s);
// ASCII-only case mapping.
UnicodeString UpperCase(const UnicodeString& s);
UnicodeString LowerCase(const UnicodeString& s);

// The ANSI code page of the system: 1252, the code page of TEncoding::Default().
uint32_t GetACP();

// printf-style formatting: %s (string), %d, %u, %x (upper-case hexadecimal) and %%, each with optional
// argument index "n:", flag '-', width and precision (%.3d pads digits, %.3s cuts the string).
// A directive whose argument is missing or of the wrong kind raises EConvertError
// "Format 'fmt' invalid or incompatible with argument".
struct FormatArg {
    enum Kind { kInt, kStr } kind;
    int64_t i = 0;
    UnicodeString s;
    FormatArg(int v) : kind(kInt), i(v) {}
    FormatArg(unsigned v) : kind(kInt), i(v) {}
    FormatArg(long v) : kind(kInt), i(v) {}
    FormatArg(long long v) : kind(kInt), i(v) {}
    FormatArg(unsigned long v) : kind(kInt), i(static_cast<int64_t>(v)) {}
    FormatArg(unsigned long long v) : kind(kInt), i(static_cast<int64_t>(v)) {}
    FormatArg(UnicodeString v) : kind(kStr), s(std::move(v)) {}
    FormatArg(const char16_t* v) : kind(kStr), s(v) {}
    FormatArg(const char* v) : kind(kStr), s(Utf8ToUnicode(v)) {}
};
UnicodeString Format(const UnicodeString& fmt, std::initializer_list<FormatArg> args);

} // namespace tk
