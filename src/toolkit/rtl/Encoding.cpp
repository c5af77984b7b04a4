/*
 * Converts between UTF-16 text and bytes for six code pages, through one class for the 8-bit
 * encodings, one for UTF-8 and one for both UTF-16 byte orders. Each accessor returns the address
 * of a static object built on its first call, which is why encodings can be compared by pointer.
 * GetEncoding and IsStandardEncoding search those same six objects, by code page and by address.
 * GetBufferEncoding compares the start of a buffer with the encodings' preambles and returns how
 * many bytes to skip before decoding the rest.
 */
#include "VelaMemo/toolkit/rtl/Encoding.h"

#include <algorithm>
#include <cstring>

namespace tk {

namespace {

// Windows-1252 bytes 0x80..0x9F; the five unassigned ones map to the C1 control of the same value.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// An 8-bit encoding defined by how it maps one byte and one character.
class TSingleByteEncoding : public TEncoding {
public:
    // The name pointer is kept, not copied, so it must outlive the object; the accessors below
    // pass string literals.
    TSingleByteEncoding(int codePage, const char16_t* name) : fCodePage(codePage), fName(name) {}
    int CodePage() const override { return fCodePage; }
    UnicodeString EncodingName() const override { return fName; }

    TBytes GetBytes(std::u16string_view s) const override {
        TBytes out;
        out.reserve(s.size());
        for (size_t i = 0; i < s.size(); ++i) {
            // a surrogate pair is one character, so one '?'
            if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
                s[i + 1] <= 0xDFFF)
                ++i;
            // After a pair, i stands on the low surrogate, which no code page here maps, so Encode
            // yields the single '?'. D83D DE00 becomes one byte, and so does an unpaired
            // surrogate.
            out.push_back(Encode(s[i]));
        }
        return out;
    }

    UnicodeString GetString(const uint8_t* data, size_t size) const override {
        UnicodeString out(size, u'\0');
        for (size_t i = 0; i < size; ++i) out[i] = Decode(data[i]);
        return out;
    }

private:
    char16_t Decode(uint8_t b) const {
        switch (fCodePage) {
        case 20127:
            return b < 0x80 ? b : u'?';
        case 1252:
            // Byte 0x80 takes entry 0, U+20AC; bytes from 0xA0 up are their own character, as in
            // ISO-8859-1.
            return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b;
        default:
            return b;
        }
    }

    uint8_t Encode(char16_t c) const {
        switch (fCodePage) {
        case 20127:
            return c < 0x80 ? uint8_t(c) : uint8_t('?');
        case 1252: {
            // Characters U+0080 to U+009F must go through the table: U+0081 is found there and
            // encodes to 0x81, but U+0080 has no entry and becomes '?'.
            if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return uint8_t(c);
            const auto* end = kCp1252High + 32;
            const auto* it = std::find(kCp1252High, end, c);
            // The position in the table gives the byte: U+2122 is entry 25, so it encodes to 0x99.
            return it == end ? uint8_t('?') : uint8_t(0x80 + (it - kCp1252High));
        }
        default:
            return c <= 0xFF ? uint8_t(c) : uint8_t('?');
        }
    }

    int fCodePage;
    const char16_t* fName;
};

class TUTF8Encoding : public TEncoding {
public:
    int CodePage() const override { return 65001; }
    UnicodeString EncodingName() const override { return u"UTF-8"; }
    TBytes GetPreamble() const override { return {0xEF, 0xBB, 0xBF}; }
    TBytes GetBytes(std::u16string_view s) const override {
        const std::string b = UnicodeToUtf8(s);
        return TBytes(b.begin(), b.end());
    }
    UnicodeString GetString(const uint8_t* data, size_t size) const override {
        return Utf8ToUnicode(std::string_view(reinterpret_cast<const char*>(data), size));
    }
};

class TUTF16Encoding : public TEncoding {
public:
    explicit TUTF16Encoding(bool bigEndian) : fBig(bigEndian) {}
    int CodePage() const override { return fBig ? 1201 : 1200; }
    UnicodeString EncodingName() const override { return fBig ? u"UTF-16BE" : u"UTF-16LE"; }
    TBytes GetPreamble() const override { return fBig ? TBytes{0xFE, 0xFF} : TBytes{0xFF, 0xFE}; }
    TBytes GetBytes(std::u16string_view s) const override {
        TBytes out(s.size() * 2);
        for (size_t i = 0; i < s.size(); ++i) {
            // U+20AC splits into lo 0xAC and hi 0x20, stored as AC 20 in little-endian order and
            // 20 AC in big-endian order.
            const uint8_t lo = uint8_t(s[i] & 0xFF), hi = uint8_t(s[i] >> 8);
            out[2 * i] = fBig ? hi : lo;
            out[2 * i + 1] = fBig ? lo : hi;
        }
        return out;
    }
    // Units are taken as they come (unpaired surrogates survive a round trip); an odd last byte is
    // a truncated unit and becomes U+FFFD.
    UnicodeString GetString(const uint8_t* data, size_t size) const override {
        UnicodeString out(size / 2, u'\0');
        for (size_t i = 0; i < size / 2; ++i) {
            const uint8_t a = data[2 * i], b = data[2 * i + 1];
            out[i] = fBig ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
        }
        if (size % 2) out.push_back(0xFFFD);
        return out;
    }

private:
    bool fBig;
};

// An empty mark never matches, so encodings without a preamble report length 0. The size is tested
// before memcmp, which keeps the comparison inside a buffer shorter than the mark.
bool StartsWith(const uint8_t* data, size_t size, const TBytes& mark) {
    return !mark.empty() && size >= mark.size() && std::memcmp(data, mark.data(), mark.size()) == 0;
}

} // namespace

TEncoding* TEncoding::ASCII() {
    static TSingleByteEncoding e(20127, u"US-ASCII");
    return &e;
}

TEncoding* TEncoding::Default() {
    static TSingleByteEncoding e(1252, u"Windows-1252");
    return &e;
}

TEncoding* TEncoding::Latin1() {
    static TSingleByteEncoding e(28591, u"ISO-8859-1");
    return &e;
}

TEncoding* TEncoding::UTF8() {
    static TUTF8Encoding e;
    return &e;
}

TEncoding* TEncoding::Unicode() {
    static TUTF16Encoding e(false);
    return &e;
}

TEncoding* TEncoding::BigEndianUnicode() {
    static TUTF16Encoding e(true);
    return &e;
}

TEncoding* TEncoding::GetEncoding(int codePage) {
    for (TEncoding* e : {ASCII(), Default(), Latin1(), UTF8(), Unicode(), BigEndianUnicode()})
        if (e->CodePage() == codePage) return e;
    throw EEncodingError(u"Code page " + IntToStr(codePage) + u" is not supported");
}

// Compares addresses, not code pages: another object with code page 1252 is not a standard
// encoding.
bool TEncoding::IsStandardEncoding(const TEncoding* e) {
    for (TEncoding* s : {ASCII(), Default(), Latin1(), UTF8(), Unicode(), BigEndianUnicode()})
        if (s == e) return true;
    return false;
}

int TEncoding::GetBufferEncoding(const uint8_t* data, size_t size, TEncoding*& encoding,
                                 TEncoding* defaultEncoding) {
    // A caller's own choice is never replaced, even when the buffer starts with the mark of
    // another encoding; the result is then 0.
    if (encoding)
        return StartsWith(data, size, encoding->GetPreamble()) ? int(encoding->GetPreamble().size()) : 0;
    // The three marks differ in their first byte (EF, FF, FE), so at most one can match and the
    // order of the tests does not matter.
    for (TEncoding* e : {UTF8(), Unicode(), BigEndianUnicode()}) {
        if (StartsWith(data, size, e->GetPreamble())) {
            encoding = e;
            return int(e->GetPreamble().size());
        }
    }
    encoding = defaultEncoding ? defaultEncoding : Default();
    return 0;
}

} // namespace tk
