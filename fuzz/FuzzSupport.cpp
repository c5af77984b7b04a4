/*
 * Turns raw fuzz bytes into text and streams for the targets, and compares and reports what the
 * control gives back. A target calls Init first, then draws its choices from one TFuzzInput, whose
 * read position moves forward with each draw. Results that disagree go to Diverged, which traps so
 * that the fuzzer records the input as a crash.
 */
#include "FuzzSupport.h"

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/toolkit/headless/HeadlessBackend.h"

#include <cstdio>

namespace vela::fuzz {

std::u16string TFuzzInput::Text(size_t maxLen) {
    static const char16_t alphabet[] = u"ab x\r\n\t\x01\x02\x03\x04\x15\x05yz(){}/*'\"0 ";
    constexpr size_t alphabetSize = sizeof(alphabet) / sizeof(alphabet[0]) - 1;
    // One byte picks the length: with maxLen 40, a byte of 50 asks for 50 % 41 = 9 characters.
    const size_t n = std::min<size_t>(Byte() % (maxLen + 1), Left());
    std::u16string out;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = Byte();
        // Bytes from 0xE0 up map to 0x20 to 0x3F, so 0xE1 gives '!'.
        out.push_back(b < 0xE0 ? alphabet[b % alphabetSize] : static_cast<char16_t>(b - 0xE0 + 0x20));
    }
    return out;
}

std::string TFuzzInput::Rest() {
    std::string out(reinterpret_cast<const char*>(fData + fPos), fSize - fPos);
    fPos = fSize;
    return out;
}

void Init() {
    // The static's initializer runs on the first call only.
    static const bool done = [] {
        tk::UseHeadlessBackend();
        RegisterVelaMemo();
        return true;
    }();
    (void)done;
}

namespace {
std::string Escaped(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c >= 32 && c < 127) {
            out.push_back(static_cast<char>(c));
        } else {
            // The longest escape is \xFFFF, seven chars with its terminator.
            char buf[12];
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}
} // namespace

void Show(const char* what, const std::u16string& s) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, Escaped(s).c_str());
}

void Diverged(const char* what, const std::u16string& got, const std::u16string& want) {
    std::fprintf(stderr, "divergence: %s\n  got:  \"%s\"\n  want: \"%s\"\n", what, Escaped(got).c_str(),
                 Escaped(want).c_str());
    __builtin_trap();
}

void Diverged(const char* what, const std::string& got, const std::string& want) {
    Diverged(what, std::u16string(got.begin(), got.end()), std::u16string(want.begin(), want.end()));
}

bool IsStyleCode(char16_t c) {
    return c == 1 || c == 2 || c == 3 || c == 4 || c == 21;
}

std::u16string WithoutStyleCodes(const std::u16string& s) {
    std::u16string out;
    for (char16_t c : s)
        if (!IsStyleCode(c)) out.push_back(c);
    return out;
}

std::u16string WithoutCodesAndTrailingBlanks(const std::u16string& s) {
    // Codes go first, so a blank hidden before a trailing code is trimmed too.
    const std::u16string plain = WithoutStyleCodes(s);
    std::u16string out;
    size_t start = 0;
    // The last paragraph is trimmed even without a break; a lone CR or LF ends nothing.
    for (;;) {
        size_t end = plain.find(u"\r\n", start);
        const bool last = end == std::u16string::npos;
        if (last) end = plain.size();
        size_t stop = end;
        while (stop > start && (plain[stop - 1] == u' ' || plain[stop - 1] == u'\t')) --stop;
        out.append(plain, start, stop - start);
        if (last) break;
        out += u"\r\n";
        start = end + 2;
    }
    return out;
}

void Fill(tk::TMemoryStream& s, const void* data, size_t size) {
    if (size) s.Write(data, static_cast<int32_t>(size));
    s.SetPosition(0);
}

std::string Contents(tk::TMemoryStream& s) {
    // Takes the whole buffer, whatever the current position.
    return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

} // namespace vela::fuzz
