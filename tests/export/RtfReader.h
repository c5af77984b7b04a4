// A small RTF reader for the tests: checks the group structure and the colour references of a
// document and recovers its plain text.
#pragma once

#include <string>

namespace vela::test {

struct TRtfDocument {
    bool balanced = false; // every group closed, none closed twice, nothing after the last
    int colors = 0;        // entries of the colour table
    int maxColorRef = -1;  // the highest \cfN or \highlightN
    bool ascii = true;     // no byte from 0x80 up
    std::u16string text;   // the characters, paragraph marks and page breaks as "\n" and "\f"
};

TRtfDocument ReadRtf(const std::string& bytes);

} // namespace vela::test
