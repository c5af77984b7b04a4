// The output side shared by the exporters: finished lines go to a string list as they are built and to
// a stream as bytes through one bounded buffer, so an export never holds its whole document.
#pragma once

#include "VelaMemo/toolkit/rtl/StringList.h"

#include <string>

namespace vela::exporting {

// How a line becomes bytes on a stream.
enum class TLineBytes : uint8_t {
    Utf8,    // UTF-8; an unpaired surrogate as U+FFFD
    Utf16LE, // UTF-16 little-endian; an unpaired surrogate as U+FFFD
    Rtf,     // ASCII as is, the code page's characters as \'hh, the rest as \uc1\uN and two blanks
};

class TLineOutput {
public:
    TLineOutput(tk::TStream* stream, tk::TStringList* list, TLineBytes form);
    TLineOutput(const TLineOutput&) = delete;
    TLineOutput& operator=(const TLineOutput&) = delete;
    // One output line: added to the list without a line end, written to the stream with CR LF.
    void WriteLine(const char16_t* p, size_t n);
    void WriteLine(const std::u16string& s) { WriteLine(s.data(), s.size()); }
    // Hands the buffered bytes to the stream; call once the export is complete.
    void Flush();

private:
    tk::TStream* fStream;
    tk::TStringList* fList;
    TLineBytes fForm;
    std::string fBytes;
};

void AppendUtf8(std::string& out, const char16_t* p, size_t n);
void AppendUtf16LE(std::string& out, const char16_t* p, size_t n);
void AppendRtfBytes(std::string& out, const char16_t* p, size_t n);

// Appends an ASCII literal to a UTF-16 line.
[[gnu::always_inline]] inline void Put(std::u16string& line, const char* s) {
    const size_t n = std::char_traits<char>::length(s), at = line.size();
    line.resize(at + n);
    char16_t* o = line.data() + at;
    for (size_t i = 0; i < n; ++i) o[i] = static_cast<unsigned char>(s[i]);
}
inline void Put(std::u16string& line, const std::u16string& s) {
    line.append(s);
}
void PutInt(std::u16string& line, int64_t v);

} // namespace vela::exporting
