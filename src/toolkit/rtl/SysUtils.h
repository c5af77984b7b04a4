// Strings, exceptions and conversions of the run-time library.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace tk {

// UTF-16 text as the controls store it.
using UnicodeString = std::u16string;
using Char = char16_t;
using PChar = char16_t*;

// Conversions between UTF-8 and UTF-16; malformed UTF-8 becomes U+FFFD.
UnicodeString Utf8ToUnicode(std::string_view s);
std::string UnicodeToUtf8(std::u16string_view s);
// Short-hand for literals and messages in code and tests.
inline UnicodeString U(std::string_view s) { return Utf8ToUnicode(s); }

class Exception : public std::exception {
public:
    explicit Exception(UnicodeString msg);
    explicit Exception(std::string_view utf8msg);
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

// Raised for bad list indexes; the message is always "List index out of bounds".
class ERangeError : public Exception {
public:
    ERangeError();
};

// Integer text: optional sign, decimal or $/0x hexadecimal digits, surrounding blanks not allowed.
// Raises EConvertError "'x' is not a valid integer value".
int32_t StrToInt(const UnicodeString& s);
int64_t StrToInt64(const UnicodeString& s);
int32_t StrToIntDef(const UnicodeString& s, int32_t def);
bool TryStrToInt(const UnicodeString& s, int32_t& value);
UnicodeString IntToStr(int64_t v);
UnicodeString IntToHex(uint64_t v, int digits);

// Upper-cases a..z only.
UnicodeString StrUpper(const UnicodeString& s);
// Locale-aware Unicode upper-casing of every character, one UTF-16 unit to one.
UnicodeString AnsiUpperCase(const UnicodeString& s);
UnicodeString AnsiLowerCase(const UnicodeString& s);
char16_t CharUpperW(char16_t c);
void CharUpperBuffW(char16_t* buf, size_t len);
// Case-insensitive comparison: negative, zero or positive.
int AnsiCompareText(const UnicodeString& a, const UnicodeString& b);
int CompareStr(const UnicodeString& a, const UnicodeString& b);
bool SameText(const UnicodeString& a, const UnicodeString& b);
// 1-based position of sub in s, 0 when absent.
int Pos(const UnicodeString& sub, const UnicodeString& s);
// Pointer to the first occurrence of sub in the zero-terminated s, or null.
const char16_t* StrPos(const char16_t* s, const char16_t* sub);
size_t StrLen(const char16_t* s);
UnicodeString Trim(const UnicodeString& s);
UnicodeString UpperCase(const UnicodeString& s) ;
UnicodeString LowerCase(const UnicodeString& s);

// printf-style formatting over %s (UnicodeString), %d, %x, %u and %% for the few messages the
// library builds; arguments are passed as FormatArg.
struct FormatArg {
    enum Kind { kInt, kStr } kind;
    int64_t i = 0;
    UnicodeString s;
    FormatArg(int v) : kind(kInt), i(v) {}
    FormatArg(unsigned v) : kind(kInt), i(v) {}
    FormatArg(long v) : kind(kInt), i(v) {}
    FormatArg(long long v) : kind(kInt), i(v) {}
    FormatArg(unsigned long v) : kind(kInt), i(static_cast<int64_t>(v)) {}
    FormatArg(UnicodeString v) : kind(kStr), s(std::move(v)) {}
    FormatArg(const char16_t* v) : kind(kStr), s(v) {}
    FormatArg(const char* v) : kind(kStr), s(Utf8ToUnicode(v)) {}
};
UnicodeString Format(const UnicodeString& fmt, std::initializer_list<FormatArg> args);

} // namespace tk
