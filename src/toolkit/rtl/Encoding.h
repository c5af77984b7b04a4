// Character encodings between UTF-16 text and bytes, with byte-order-mark detection.
#pragma once

#include "VelaMemo/toolkit/rtl/SysUtils.h"

#include <cstdint>
#include <vector>

namespace tk {

using TBytes = std::vector<uint8_t>;

// The standard encodings are shared singletons (compare them by pointer) and never freed.
class TEncoding {
public:
    virtual ~TEncoding() = default;
    TEncoding(const TEncoding&) = delete;
    TEncoding& operator=(const TEncoding&) = delete;

    // 7-bit ASCII: other characters encode as '?', bytes above 0x7F decode to '?'.
    static TEncoding* ASCII();
    // The default 8-bit code page: Windows-1252.
    static TEncoding* Default();
    static TEncoding* ANSI() { return Default(); }
    // ISO-8859-1: every byte b is the character b.
    static TEncoding* Latin1();
    static TEncoding* UTF8();
    // UTF-16 little-endian and big-endian.
    static TEncoding* Unicode();
    static TEncoding* BigEndianUnicode();
    // 20127, 1252, 28591, 65001, 1200, 1201; any other raises EEncodingError.
    static TEncoding* GetEncoding(int codePage);

    virtual int CodePage() const = 0;
    virtual UnicodeString EncodingName() const = 0;
    // The byte-order mark written before text in this encoding (empty for the 8-bit ones).
    virtual TBytes GetPreamble() const { return {}; }
    virtual TBytes GetBytes(std::u16string_view s) const = 0;
    // Malformed input never fails: it decodes to U+FFFD (or '?' for ASCII).
    virtual UnicodeString GetString(const uint8_t* data, size_t size) const = 0;
    UnicodeString GetString(const TBytes& bytes) const { return GetString(bytes.data(), bytes.size()); }
    bool IsSingleByte() const { return CodePage() != 65001 && CodePage() != 1200 && CodePage() != 1201; }

    // With encoding null: recognises the UTF-8, UTF-16 LE and UTF-16 BE byte-order marks at the start of
    // the buffer and sets encoding to the match, or to defaultEncoding (Default() when null) without
    // one. With encoding set: only checks for that encoding's mark. Returns the mark's length (0: none).
    static int GetBufferEncoding(const uint8_t* data, size_t size, TEncoding*& encoding,
                                 TEncoding* defaultEncoding = nullptr);
    static int GetBufferEncoding(const TBytes& buffer, TEncoding*& encoding,
                                 TEncoding* defaultEncoding = nullptr) {
        return GetBufferEncoding(buffer.data(), buffer.size(), encoding, defaultEncoding);
    }
    static bool IsStandardEncoding(const TEncoding* e);

protected:
    TEncoding() = default;
};

} // namespace tk
