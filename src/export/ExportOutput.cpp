// Line output of the exporters: the byte forms of a line and the bounded stream buffer.
#include "VelaMemo/export/ExportOutput.h"

#include "VelaMemo/toolkit/rtl/Encoding.h"

#include <array>

namespace vela::exporting {

using tk::UnicodeString;

namespace {

// Bytes gathered before they go to the stream.
constexpr size_t kFlushBytes = size_t(1) << 16;
constexpr char16_t kReplacement = 0xFFFD;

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

} // namespace

void PutInt(std::u16string& line, int64_t v) {
    char buf[24];
    int n = 0;
    uint64_t u = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    do {
        buf[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0) line.push_back(u'-');
    while (n) line.push_back(static_cast<char16_t>(buf[--n]));
}

void AppendUtf8(std::string& out, const char16_t* p, size_t n) {
    // Room for the longest form (three bytes a unit), trimmed to what was written.
    const size_t at = out.size();
    out.resize(at + 3 * n);
    char* o = out.data() + at;
    for (size_t i = 0; i < n;) {
        uint32_t cp = p[i++];
        if (cp < 0x80) {
            *o++ = static_cast<char>(cp);
            continue;
        }
        if (IsHigh(static_cast<char16_t>(cp)) && i < n && IsLow(p[i])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (p[i++] - 0xDC00);
        } else if (IsHigh(static_cast<char16_t>(cp)) || IsLow(static_cast<char16_t>(cp))) {
            cp = kReplacement;
        }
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
    }
    out.resize(size_t(o - out.data()));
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
    static const char kHex[] = "0123456789abcdef";
    const auto& codePage = CodePageBytes();
    for (size_t i = 0; i < n; ++i) {
        // Runs of ASCII go in one piece.
        size_t k = i;
        while (k < n && p[k] < 0x80) ++k;
        if (k > i) {
            const size_t at = out.size();
            out.resize(at + (k - i));
            char* o = out.data() + at;
            for (size_t m = i; m < k; ++m) *o++ = static_cast<char>(p[m]);
            i = k;
            if (i == n) break;
        }
        const char16_t c = p[i];
        if (c < 0x20AC && codePage[c]) {
            const uint8_t b = codePage[c];
            out += "\\'";
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        } else {
            // The second blank is the one fallback character that \uc1 announces.
            out += "\\uc1\\u";
            out += std::to_string(unsigned(c));
            out += "  ";
        }
    }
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

} // namespace vela::exporting
