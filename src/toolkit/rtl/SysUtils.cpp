/*
 * Converts text between UTF-8 and UTF-16, reads and writes integers, maps and compares case, and
 * searches, trims and formats strings. Integer text goes through ParseInteger, whose failure the
 * callers turn into false, a default value or an EConvertError. The Unicode case functions share
 * one pair of lookup tables, built on first use and only read afterwards, while UpperCase,
 * LowerCase and CompareText change ASCII letters alone. Format takes its digits from IntToStr and
 * IntToHex and adds precision, sign and width itself.
 */
#include "VelaMemo/toolkit/rtl/SysUtils.h"

#include "VelaMemo/toolkit/rtl/CaseTable.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <memory>
#include <vector>

namespace tk {

// ---- UTF-8 / UTF-16 ----

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Values from 0x10000 up need a surrogate pair. U+1F600 leaves 0xF600 after the subtraction; its
// upper bits, 0x3D, give 0xD83D and its low ten bits, 0x200, give 0xDE00.
void AppendCodePoint(UnicodeString& out, uint32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// The lead byte holds the length and the top bits, each further byte holds six bits: U+20AC
// becomes E2 82 AC. Surrogate values are not rejected here, so UnicodeToUtf8 replaces unpaired
// ones before it calls.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

UnicodeString Utf8ToUnicode(std::string_view s) {
    UnicodeString out;
    // Enough even for malformed input: a byte yields at most one unit, and a four-byte sequence
    // yields two.
    out.reserve(s.size());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const uint8_t b = static_cast<uint8_t>(s[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        int need;
        uint32_t cp;
        uint8_t lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1, cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2, cp = b & 0x0F;
            if (b == 0xE0) lo = 0xA0; // no overlong forms
            if (b == 0xED) hi = 0x9F; // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3, cp = b & 0x07;
            if (b == 0xF0) lo = 0x90; // no overlong forms
            if (b == 0xF4) hi = 0x8F; // nothing past U+10FFFF
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j) {
            if (j >= n) {
                ok = false;
                break;
            }
            const uint8_t c = static_cast<uint8_t>(s[j]);
            // Only the second byte can have a narrowed range. Checking it there rules out overlong
            // forms, surrogates and values past U+10FFFF, so the finished cp needs no further
            // test.
            if (c < (k == 0 ? lo : 0x80) || c > (k == 0 ? hi : 0xBF)) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if (ok) {
            AppendCodePoint(out, cp);
        } else {
            out.push_back(kReplacement); // the valid prefix read so far is one malformed sequence
        }
        // After a failure j stands on the byte that did not fit, and that byte is read again as a
        // possible lead byte: E2 82 41 gives one U+FFFD and then 'A'. Since j is at least i + 1,
        // the loop always advances.
        i = j;
    }
    return out;
}

std::string UnicodeToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    const size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = s[i];
        // The length test comes before the reads of s[i + 1], so a high surrogate at the very end
        // falls through to the replacement branch.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(s[i + 1]) - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

// ---- Exceptions ----

Exception::Exception(UnicodeString msg) : fMessage(std::move(msg)), fUtf8(UnicodeToUtf8(fMessage)) {}

// what() returns the bytes as they were given, even where malformed ones became U+FFFD in
// fMessage.
Exception::Exception(std::string_view utf8msg) : fMessage(Utf8ToUnicode(utf8msg)), fUtf8(utf8msg) {}

// fUtf8 is rebuilt from fMessage, because m has already been moved from. A pointer taken from
// what() earlier must not be used after this call.
void Exception::SetMessage(UnicodeString m) {
    fMessage = std::move(m);
    fUtf8 = UnicodeToUtf8(fMessage);
}

ERangeError::ERangeError() : Exception(u"List index out of bounds") {}

// ---- Integers ----

namespace {

int HexDigit(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Parses into a magnitude and sign; hexadecimal text may fill `bits` bits and wraps into the sign.
bool ParseInteger(const UnicodeString& s, int bits, int64_t& value) {
    size_t i = 0;
    bool neg = false;
    // One sign at most, and it stands before the prefix: "-$10" is -16, while "--5" fails at the
    // second sign in the digit loop.
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    bool hex = false;
    if (i < s.size() && s[i] == '$') {
        hex = true, ++i;
    } else if (i < s.size() && (s[i] == 'x' || s[i] == 'X')) {
        hex = true, ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true, i += 2;
    }
    // At least one digit is required, so an empty string, "-", "$" and "0x" all fail here.
    if (i >= s.size()) return false;
    const uint64_t signedMax = bits == 64 ? uint64_t(INT64_MAX) : uint64_t(INT32_MAX);
    // A negative decimal may be one larger in magnitude than a positive one: for 32 bits
    // 2147483648 passes with a minus sign and fails without it.
    const uint64_t limit = hex ? (bits == 64 ? UINT64_MAX : uint64_t(UINT32_MAX)) : signedMax + (neg ? 1 : 0);
    uint64_t mag = 0;
    for (; i < s.size(); ++i) {
        const int d = hex ? HexDigit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
        if (d < 0) return false;
        const unsigned base = hex ? 16 : 10;
        // Tests before multiplying, so mag never exceeds limit. For "2147483648" at 32 bits, mag
        // is 214748364 and d is 8; (2147483647 - 8) / 10 is 214748363, so the text is refused.
        if (mag > (limit - d) / base) return false;
        mag = mag * base + d;
    }
    // Negating in unsigned arithmetic also handles the magnitude of INT64_MIN, which has no
    // positive int64_t counterpart.
    const uint64_t v = neg ? ~mag + 1 : mag;
    // The 32-bit case keeps the low half and sign-extends it, so "$80000000" yields -2147483648.
    value = bits == 32 ? int64_t(int32_t(uint32_t(v))) : int64_t(v);
    return true;
}

[[noreturn]] void RaiseNotInteger(const UnicodeString& s) {
    throw EConvertError(u"'" + s + u"' is not a valid integer value");
}

} // namespace

// On failure value keeps what it held before; the same is true of TryStrToInt64, because
// ParseInteger stores its result only at the end.
bool TryStrToInt(const UnicodeString& s, int32_t& value) {
    int64_t v;
    if (!ParseInteger(s, 32, v)) return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool TryStrToInt64(const UnicodeString& s, int64_t& value) {
    return ParseInteger(s, 64, value);
}

int32_t StrToInt(const UnicodeString& s) {
    int32_t v;
    if (!TryStrToInt(s, v)) RaiseNotInteger(s);
    return v;
}

int64_t StrToInt64(const UnicodeString& s) {
    int64_t v;
    if (!TryStrToInt64(s, v)) RaiseNotInteger(s);
    return v;
}

int32_t StrToIntDef(const UnicodeString& s, int32_t def) {
    int32_t v;
    return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64Def(const UnicodeString& s, int64_t def) {
    int64_t v;
    return TryStrToInt64(s, v) ? v : def;
}

// Works on the unsigned magnitude so that INT64_MIN can be negated. Digits are written from the
// end of buf, which has room for the longest result of 20 characters, and the do loop makes zero
// come out as "0".
UnicodeString IntToStr(int64_t v) {
    uint64_t mag = v < 0 ? ~uint64_t(v) + 1 : uint64_t(v);
    char16_t buf[24];
    int p = 24;
    do {
        buf[--p] = char16_t('0' + mag % 10);
        mag /= 10;
    } while (mag);
    if (v < 0) buf[--p] = '-';
    return UnicodeString(buf + p, buf + 24);
}

// Digits are collected lowest first, so the padding zeros are appended before the reversal: 10
// with four digits goes from "A" to "A000" to "000A". Larger values are never cut to the requested
// length.
UnicodeString IntToHex(uint64_t v, int digits) {
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    UnicodeString out;
    do {
        out.push_back(kDigits[v & 15]);
        v >>= 4;
    } while (v);
    while (static_cast<int>(out.size()) < digits) out.push_back('0');
    std::reverse(out.begin(), out.end());
    return out;
}

// ---- Case mapping ----

namespace {

// One entry for each char16_t value, so a unit can be used as an index without a bounds check.
struct CaseTables {
    std::array<char16_t, 0x10000> upper{}, lower{};
};

// Each run changes every Stride-th unit from First through Last by Delta; a Stride of zero would
// never end. The counter is 32 bits wide so that a run ending at 0xFFFF can step past it and stop.
void ApplyRuns(std::array<char16_t, 0x10000>& map, const TCaseRun* runs, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const TCaseRun& r = runs[i];
        for (uint32_t c = r.First; c <= r.Last; c += r.Stride)
            map[c] = static_cast<char16_t>(int32_t(c) + r.Delta);
    }
}

// Built from the generated Unicode mappings, so the result is the same on every host whatever locales
// it has installed.
const CaseTables& Tables() {
    // A local static is initialized once even when several threads arrive together. The tables
    // start as the identity, so units outside the runs map to themselves, and they live on the
    // heap because of their size.
    static const std::unique_ptr<CaseTables> tables = [] {
        auto t = std::make_unique<CaseTables>();
        for (uint32_t c = 0; c < 0x10000; ++c) t->upper[c] = t->lower[c] = static_cast<char16_t>(c);
        ApplyRuns(t->upper, kUpperCaseRuns, kUpperCaseRunsCount);
        ApplyRuns(t->lower, kLowerCaseRuns, kLowerCaseRunsCount);
        return t;
    }();
    return *tables;
}

} // namespace

char16_t CharUpperW(char16_t c) {
    return Tables().upper[c];
}
char16_t CharLowerW(char16_t c) {
    return Tables().lower[c];
}

void CharUpperBuffW(char16_t* buf, size_t len) {
    const auto& t = Tables();
    for (size_t i = 0; i < len; ++i) buf[i] = t.upper[buf[i]];
}

void CharLowerBuffW(char16_t* buf, size_t len) {
    const auto& t = Tables();
    for (size_t i = 0; i < len; ++i) buf[i] = t.lower[buf[i]];
}

UnicodeString AnsiUpperCase(const UnicodeString& s) {
    UnicodeString r = s;
    CharUpperBuffW(r.data(), r.size());
    return r;
}

UnicodeString AnsiLowerCase(const UnicodeString& s) {
    UnicodeString r = s;
    CharLowerBuffW(r.data(), r.size());
    return r;
}

UnicodeString StrUpper(const UnicodeString& s) {
    return UpperCase(s);
}

// The length comes from StrLen, so s must end in a zero; a null s is returned unchanged.
char16_t* CharUpperW(char16_t* s) {
    if (s) CharUpperBuffW(s, StrLen(s));
    return s;
}

uint32_t GetACP() {
    return 1252;
}

UnicodeString UpperCase(const UnicodeString& s) {
    UnicodeString r = s;
    for (auto& c : r)
        if (c >= 'a' && c <= 'z') c -= 32;
    return r;
}

UnicodeString LowerCase(const UnicodeString& s) {
    UnicodeString r = s;
    for (auto& c : r)
        if (c >= 'A' && c <= 'Z') c += 32;
    return r;
}

namespace {

// Compares the mapped units, and when one string is a prefix of the other the shorter sorts first:
// "ab" before "abc". The result is exactly -1, 0 or 1.
template <class Map> int CompareMapped(const UnicodeString& a, const UnicodeString& b, Map map) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = map(a[i]), cb = map(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

int AnsiCompareText(const UnicodeString& a, const UnicodeString& b) {
    const auto& t = Tables();
    return CompareMapped(a, b, [&t](char16_t c) { return int(t.upper[c]); });
}

// The mapping never changes the length, so strings of different sizes cannot be equal and the
// comparison is skipped.
bool AnsiSameText(const UnicodeString& a, const UnicodeString& b) {
    return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}

int CompareStr(const UnicodeString& a, const UnicodeString& b) {
    return CompareMapped(a, b, [](char16_t c) { return int(c); });
}

// Letters are compared in upper case, which also decides their order against the punctuation
// between 'Z' and 'a': '_' (0x5F) sorts after 'a' (as 0x41) here, but before it in CompareStr.
int CompareText(const UnicodeString& a, const UnicodeString& b) {
    return CompareMapped(a, b, [](char16_t c) { return int(c >= 'a' && c <= 'z' ? c - 32 : c); });
}

bool SameText(const UnicodeString& a, const UnicodeString& b) {
    return a.size() == b.size() && CompareText(a, b) == 0;
}

// ---- Searching and trimming ----

int Pos(const UnicodeString& sub, const UnicodeString& s) {
    // find would report an empty sub at offset 0, which would come out as position 1.
    if (sub.empty()) return 0;
    const size_t p = s.find(sub);
    return p == UnicodeString::npos ? 0 : static_cast<int>(p) + 1;
}

size_t StrLen(const char16_t* s) {
    if (!s) return 0;
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// The inner loop cannot run past the end of s: its zero never equals a nonzero unit of sub, so the
// match stops there.
const char16_t* StrPos(const char16_t* s, const char16_t* sub) {
    if (!s || !sub || !*sub) return nullptr;
    for (; *s; ++s) {
        size_t k = 0;
        while (sub[k] && s[k] == sub[k]) ++k;
        if (!sub[k]) return s;
    }
    return nullptr;
}

char16_t* StrPos(char16_t* s, const char16_t* sub) {
    return const_cast<char16_t*>(StrPos(static_cast<const char16_t*>(s), sub));
}

UnicodeString TrimLeft(const UnicodeString& s) {
    size_t b = 0;
    while (b < s.size() && s[b] <= ' ') ++b;
    // For a string of blanks only, b equals the size, and substr then returns an empty string
    // rather than throwing.
    return s.substr(b);
}

UnicodeString TrimRight(const UnicodeString& s) {
    size_t e = s.size();
    while (e > 0 && s[e - 1] <= ' ') --e;
    return s.substr(0, e);
}

UnicodeString Trim(const UnicodeString& s) {
    return TrimLeft(TrimRight(s));
}

// ---- Format ----

namespace {

[[noreturn]] void RaiseFormatError(const UnicodeString& fmt) {
    throw EConvertError(u"Format '" + fmt + u"' invalid or incompatible with argument");
}

} // namespace

UnicodeString Format(const UnicodeString& fmt, std::initializer_list<FormatArg> args) {
    // An initializer_list cannot be indexed, which "n:" needs. The pointers stay valid because the
    // argument array outlives the call.
    const std::vector<const FormatArg*> argv = [&] {
        std::vector<const FormatArg*> v;
        for (const auto& a : args) v.push_back(&a);
        return v;
    }();
    UnicodeString out;
    size_t next = 0;
    const size_t n = fmt.size();
    for (size_t i = 0; i < n; ++i) {
        if (fmt[i] != '%') {
            out.push_back(fmt[i]);
            continue;
        }
        if (++i >= n) RaiseFormatError(fmt);
        if (fmt[i] == '%') {
            out.push_back('%');
            continue;
        }
        auto readNumber = [&](int& v) {
            bool any = false;
            v = 0;
            while (i < n && fmt[i] >= '0' && fmt[i] <= '9') {
                // The cap keeps a long run of digits from overflowing int; the remaining digits
                // are still consumed.
                v = std::min(v * 10 + (fmt[i] - '0'), 100000);
                ++i, any = true;
            }
            return any;
        };
        int num = 0;
        const size_t start = i;
        // A number counts as an index only when a colon follows; otherwise i goes back and the
        // same digits are read as the width. An index also moves the sequence: after "%1:s" a
        // plain "%s" takes argument 2.
        if (readNumber(num) && i < n && fmt[i] == ':') {
            next = static_cast<size_t>(num);
            ++i;
        } else {
            i = start;
        }
        bool left = false;
        if (i < n && fmt[i] == '-') left = true, ++i;
        int width = 0, prec = -1;
        readNumber(width);
        if (i < n && fmt[i] == '.') {
            ++i;
            // A dot without digits means precision 0, so "%.s" gives an empty string; -1 stands
            // for no precision.
            if (!readNumber(prec)) prec = 0;
        }
        // Catches both a directive cut off at the end of fmt and an index beyond the arguments,
        // before argv is read.
        if (i >= n || next >= argv.size()) RaiseFormatError(fmt);
        const FormatArg& a = *argv[next++];
        UnicodeString piece;
        switch (fmt[i]) {
        case 's':
        case 'S':
            if (a.kind != FormatArg::kStr) RaiseFormatError(fmt);
            piece = prec >= 0 && static_cast<size_t>(prec) < a.s.size() ? a.s.substr(0, prec) : a.s;
            break;
        case 'd':
        case 'D':
        case 'u':
        case 'U':
        case 'x':
        case 'X': {
            if (a.kind != FormatArg::kInt) RaiseFormatError(fmt);
            const char16_t f = fmt[i] | 0x20;
            const bool neg = f == 'd' && a.i < 0;
            UnicodeString digits;
            if (f == 'x') {
                // A negative value that fits 32 bits shows its 32-bit pattern, so -1 prints as
                // FFFFFFFF and not as sixteen digits.
                digits = a.i < 0 && a.i >= INT32_MIN ? IntToHex(static_cast<uint32_t>(a.i), 0)
                                                     : IntToHex(static_cast<uint64_t>(a.i), 0);
            } else if (f == 'u') {
                // a negative 32-bit value prints as its unsigned 32-bit pattern
                digits = a.i < 0 && a.i >= INT32_MIN ? IntToStr(static_cast<uint32_t>(a.i)) : IntToStr(a.i);
            } else {
                digits = IntToStr(a.i);
                // The sign is taken off so that the zeros go between it and the digits: -5 with
                // "%.3d" becomes "5", then "005", then "-005".
                if (neg) digits.erase(0, 1);
            }
            if (prec > static_cast<int>(digits.size())) digits.insert(0, prec - digits.size(), '0');
            piece = neg ? u"-" + digits : digits;
            break;
        }
        default:
            RaiseFormatError(fmt);
        }
        // Width counts the finished piece with its sign, pads with blanks and never shortens: -5
        // with "%4d" gives two blanks and "-5".
        if (static_cast<int>(piece.size()) < width) {
            const UnicodeString pad(width - piece.size(), ' ');
            piece = left ? piece + pad : pad + piece;
        }
        out += piece;
    }
    return out;
}

} // namespace tk
