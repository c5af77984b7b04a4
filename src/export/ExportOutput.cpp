// Line output of the exporters: the byte forms of a line, the bounded stream buffer and the sinks.
#include "VelaMemo/export/ExportOutput.h"

#include "VelaMemo/toolkit/rtl/Encoding.h"

#include <algorithm>
#include <array>

namespace vela::exporting {

using tk::UnicodeString;

namespace {

// Bytes gathered before they go to the stream.
constexpr size_t kFlushBytes = size_t(1) << 16;
// The byte buffer of the direct sinks; a stream receives it in writes of about this size.
constexpr size_t kBufferBytes = size_t(1) << 18;
constexpr char16_t kReplacement = 0xFFFD;
// The longest RTF form of one unit: "\uc1\u65535" and two blanks.
constexpr size_t kRtfUnitBytes = 13;

bool IsHigh(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The byte of each character from U+0080 to U+20AB that the system's code page holds, 0 for none.
const std::array<uint8_t, 0x20AC>& CodePageBytes() {
    static const std::array<uint8_t, 0x20AC> table = [] {
        std::array<uint8_t, 0x20AC> t{};
        tk::TEncoding* ansi = tk::TEncoding::Default();
        for (int b = 0x80; b <= 0xFF; ++b) {
            const uint8_t byte = static_cast<uint8_t>(b);
            UnicodeString s = ansi->GetString(&byte, 1);
            if (s.size() == 1 && s[0] >= 0x80 && s[0] < 0x20AC && s[0] != kReplacement) t[s[0]] = byte;
        }
        return t;
    }();
    return table;
}

// The decimal digits of u at o; answers the end.
char* PutDigits(char* o, uint64_t u) {
    char buf[20];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    while (n) *o++ = buf[--n];
    return o;
}

// "-" and the digits of v at o (room for 21 bytes); answers the end.
char* PutSigned(char* o, int64_t v) {
    if (v < 0) *o++ = '-';
    return PutDigits(o, v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v));
}

// The UTF-8 form of a code point from U+0080 up at o; answers the end.
char* PutMultiByte(char* o, uint32_t cp) {
    if (cp < 0x800) {
        *o++ = static_cast<char>(0xC0 | (cp >> 6));
    } else if (cp < 0x10000) {
        *o++ = static_cast<char>(0xE0 | (cp >> 12));
        *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    } else {
        *o++ = static_cast<char>(0xF0 | (cp >> 18));
        *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    return o;
}

uint32_t CodePointOfPair(char16_t high, char16_t low) {
    return 0x10000 + ((uint32_t(high) - 0xD800) << 10) + (uint32_t(low) - 0xDC00);
}

// UTF-8 of p[0..n) at o (room for 3 bytes a unit). A high surrogate that ends the piece goes to
// *pendingHigh when it is given (the next piece may bring its partner), else it becomes U+FFFD.
char* EncodeUtf8(const char16_t* p, size_t n, char* o, char16_t* pendingHigh) {
    size_t i = 0;
    while (i < n) {
        const size_t ascii = CopyAscii(p + i, n - i, o);
        i += ascii;
        o += ascii;
        if (i == n) break;
        uint32_t cp = p[i++];
        if (IsHigh(static_cast<char16_t>(cp))) {
            if (i < n && IsLow(p[i])) {
                cp = CodePointOfPair(static_cast<char16_t>(cp), p[i++]);
            } else if (i == n && pendingHigh) {
                *pendingHigh = static_cast<char16_t>(cp);
                break;
            } else {
                cp = kReplacement;
            }
        } else if (IsLow(static_cast<char16_t>(cp))) {
            cp = kReplacement;
        }
        o = PutMultiByte(o, cp);
    }
    return o;
}

// RTF bytes of p[0..n) at o (room for kRtfUnitBytes a unit); answers the end.
char* EncodeRtf(const char16_t* p, size_t n, char* o) {
    static const char kHex[] = "0123456789abcdef";
    const auto& codePage = CodePageBytes();
    size_t i = 0;
    while (i < n) {
        const size_t ascii = CopyAscii(p + i, n - i, o);
        i += ascii;
        o += ascii;
        if (i == n) break;
        const char16_t c = p[i++];
        if (c < 0x20AC && codePage[c]) {
            const uint8_t b = codePage[c];
            *o++ = '\\';
            *o++ = '\'';
            *o++ = kHex[b >> 4];
            *o++ = kHex[b & 15];
        } else {
            // The second blank is the one fallback character that \uc1 announces.
            std::memcpy(o, "\\uc1\\u", 6);
            o = PutDigits(o + 6, c);
            *o++ = ' ';
            *o++ = ' ';
        }
    }
    return o;
}

} // namespace

void PutInt(std::u16string& line, int64_t v) {
    char buf[24];
    const char* end = PutSigned(buf, v);
    Put(line, std::string_view(buf, size_t(end - buf)));
}

void PutInt(std::string& bytes, int64_t v) {
    char buf[24];
    bytes.append(buf, PutSigned(buf, v));
}

void AppendUtf8(std::string& out, const char16_t* p, size_t n) {
    // Room for the longest form (three bytes a unit), trimmed to what was written.
    const size_t at = out.size();
    out.resize(at + 3 * n);
    char* end = EncodeUtf8(p, n, out.data() + at, nullptr);
    out.resize(size_t(end - out.data()));
}

void AppendUtf16LE(std::string& out, const char16_t* p, size_t n) {
    const size_t at = out.size();
    out.resize(at + 2 * n);
    char* o = out.data() + at;
    for (size_t i = 0; i < n; ++i) {
        char16_t c = p[i];
        if (IsHigh(c) && i + 1 < n && IsLow(p[i + 1])) {
            o[2 * i] = static_cast<char>(c & 0xFF);
            o[2 * i + 1] = static_cast<char>(c >> 8);
            c = p[++i];
        } else if (IsHigh(c) || IsLow(c)) {
            c = kReplacement;
        }
        o[2 * i] = static_cast<char>(c & 0xFF);
        o[2 * i + 1] = static_cast<char>(c >> 8);
    }
}

void AppendRtfBytes(std::string& out, const char16_t* p, size_t n) {
    const size_t at = out.size();
    out.resize(at + kRtfUnitBytes * n);
    char* end = EncodeRtf(p, n, out.data() + at);
    out.resize(size_t(end - out.data()));
}

TLineOutput::TLineOutput(tk::TStream* stream, tk::TStringList* list, TLineBytes form)
    : fStream(stream), fList(list), fForm(form) {
    if (fStream) fBytes.reserve(kFlushBytes + 4096);
}

void TLineOutput::WriteLine(const char16_t* p, size_t n) {
    if (fList) fList->Add(UnicodeString(p, n));
    if (!fStream) return;
    switch (fForm) {
    case TLineBytes::Utf8:
        AppendUtf8(fBytes, p, n);
        fBytes += "\r\n";
        break;
    case TLineBytes::Utf16LE:
        AppendUtf16LE(fBytes, p, n);
        fBytes.append("\r\0\n\0", 4);
        break;
    case TLineBytes::Rtf:
        AppendRtfBytes(fBytes, p, n);
        fBytes += "\r\n";
        break;
    }
    if (fBytes.size() >= kFlushBytes) Flush();
}

void TLineOutput::Flush() {
    if (!fStream || fBytes.empty()) return;
    size_t done = 0;
    while (done < fBytes.size()) {
        const int32_t part = static_cast<int32_t>(std::min<size_t>(fBytes.size() - done, 1u << 30));
        fStream->WriteBuffer(fBytes.data() + done, part);
        done += size_t(part);
    }
    fBytes.clear();
}

// ---- the byte buffer and the direct sinks ----

static_assert(TByteOutput::kRoomLimit <= kBufferBytes);

TByteOutput::TByteOutput(tk::TStream& stream)
    : fStream(stream), fBuffer(new char[kBufferBytes]), fEnd(fBuffer.get()), fLimit(fEnd + kBufferBytes) {}

void TByteOutput::MakeRoom() {
    Flush();
}

void TByteOutput::AppendLarge(std::string_view s) {
    while (!s.empty()) {
        const size_t part = std::min(s.size(), kRoomLimit);
        Append(s.substr(0, part));
        s.remove_prefix(part);
    }
}

void TByteOutput::Flush() {
    char* const begin = fBuffer.get();
    if (fEnd == begin) return;
    const int32_t size = static_cast<int32_t>(fEnd - begin);
    fEnd = begin; // also when the stream fails: the bytes are not offered twice
    fStream.WriteBuffer(begin, size);
}

void TUtf8Sink::PutPendingHigh() {
    fHigh = 0;
    char* o = fOut.Room(3);
    fOut.Commit(PutMultiByte(o, kReplacement));
}

void TUtf8Sink::Encode(const char16_t* p, size_t n) {
    constexpr size_t kChunk = (TByteOutput::kRoomLimit - 4) / 3;
    while (n) {
        const size_t k = std::min(n, kChunk);
        char* o = fOut.Room(3 * k + 4);
        size_t used = 0;
        if (fHigh) {
            if (IsLow(p[0])) {
                o = PutMultiByte(o, CodePointOfPair(fHigh, p[0]));
                used = 1;
            } else {
                o = PutMultiByte(o, kReplacement);
            }
            fHigh = 0;
        }
        fOut.Commit(EncodeUtf8(p + used, k - used, o, &fHigh));
        p += k;
        n -= k;
    }
}

void TUtf8Sink::Int(int64_t v) {
    char buf[24];
    Lit(std::string_view(buf, size_t(PutSigned(buf, v) - buf)));
}

void TRtfSink::Encode(const char16_t* p, size_t n) {
    constexpr size_t kChunk = TByteOutput::kRoomLimit / kRtfUnitBytes;
    while (n) {
        const size_t k = std::min(n, kChunk);
        fOut.Commit(EncodeRtf(p, k, fOut.Room(kRtfUnitBytes * k)));
        p += k;
        n -= k;
    }
}

void TRtfSink::Int(int64_t v) {
    char buf[24];
    Lit(std::string_view(buf, size_t(PutSigned(buf, v) - buf)));
}

} // namespace vela::exporting
