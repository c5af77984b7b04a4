// Shared pieces of the fuzz targets: the input read as a stream of choices, and the one-time set-up
// (the headless backend, the registered component classes).
#pragma once

#include "VelaMemo/toolkit/rtl/Streams.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vela::fuzz {

// Reads choices off the front of the input; an exhausted input answers zeros and empty strings, so
// every input decodes to a sequence.
class TFuzzInput {
public:
    TFuzzInput(const uint8_t* data, size_t size) : fData(data), fSize(size) {}
    bool Empty() const { return fPos >= fSize; }
    size_t Left() const { return fSize - fPos; }
    uint8_t Byte() { return fPos < fSize ? fData[fPos++] : 0; }
    bool Bool() { return Byte() & 1; }
    uint16_t Word() {
        const uint16_t lo = Byte();
        return static_cast<uint16_t>(lo | (Byte() << 8));
    }
    int32_t Int() { return static_cast<int32_t>(Word() | (static_cast<uint32_t>(Word()) << 16)); }
    // A number in [0, n) (0 when n <= 0).
    int32_t Below(int32_t n) { return n > 0 ? static_cast<int32_t>(Word() % static_cast<uint32_t>(n)) : 0; }
    // Up to maxLen 16-bit characters, each taken from a byte: the small alphabet that edits need
    // (letters, blanks, breaks, style codes) for most bytes, the byte itself as a character for others.
    std::u16string Text(size_t maxLen);
    // The rest of the input as bytes.
    std::string Rest();

private:
    const uint8_t* fData;
    size_t fSize;
    size_t fPos = 0;
};

// Chooses the headless backend and registers the library's classes; safe to call on every input.
void Init();

// Prints a text with control characters escaped.
void Show(const char* what, const std::u16string& s);

// Reports two results that should be equal, with control characters escaped, and stops the run.
[[noreturn]] void Diverged(const char* what, const std::u16string& got, const std::u16string& want);
[[noreturn]] void Diverged(const char* what, const std::string& got, const std::string& want);

// The style codes (bold, italic, underline, highlight, alternate font) that a static-format text holds.
bool IsStyleCode(char16_t c);
std::u16string WithoutStyleCodes(const std::u16string& s);

// Without the style codes and the blanks (spaces, tabs) that end each CR LF paragraph.
std::u16string WithoutCodesAndTrailingBlanks(const std::u16string& s);

// A memory stream holding the given bytes, positioned at its start.
void Fill(tk::TMemoryStream& s, const void* data, size_t size);
// What a stream holds, as bytes.
std::string Contents(tk::TMemoryStream& s);

} // namespace vela::fuzz
