/*
 * Scans RTF bytes once, left to right, and gathers plain text, colour figures and brace balance
 * into one record. Only characters directly inside the outermost group count as text; the colour
 * and font tables are tracked by the brace depth at which they opened. An early return leaves the
 * balanced flag as the record initialised it.
 */
#include "RtfReader.h"

#include <cctype>
#include <cstdlib>

namespace vela::test {

TRtfDocument ReadRtf(const std::string& bytes) {
    TRtfDocument doc;
    int depth = 0, colorDepth = -1, skipDepth = -1;
    bool closedTop = false, afterTop = false;
    int fallback = 1, skip = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80) doc.ascii = false;
        if (closedTop) {
            // Only the NUL and line end that close the document may follow it.
            if (c != 0 && c != '\r' && c != '\n') afterTop = true;
            continue;
        }
        if (c == '{') {
            ++depth;
            continue;
        }
        if (c == '}') {
            // The depth is compared before it drops, so a table's state ends with the very group
            // that opened it.
            if (depth == colorDepth) colorDepth = -1;
            if (depth == skipDepth) skipDepth = -1;
            if (--depth == 0) closedTop = true;
            // Reached when a closing brace comes before any opening one.
            if (depth < 0) return doc;
            continue;
        }
        if (c == '\r' || c == '\n') continue;
        const bool inText = depth == 1 && colorDepth < 0 && skipDepth < 0;
        if (c != '\\') {
            // A semicolon ends each colour entry, so an empty first entry counts too.
            if (c == ';' && colorDepth == depth) ++doc.colors;
            if (!inText) continue;
            if (skip > 0) {
                --skip;
                continue;
            }
            doc.text.push_back(c);
            continue;
        }
        if (++i >= bytes.size()) return doc;
        const unsigned char d = static_cast<unsigned char>(bytes[i]);
        if (d == '\\' || d == '{' || d == '}') {
            if (inText) doc.text.push_back(d);
            continue;
        }
        if (d == '\'') {
            const int v = std::stoi(bytes.substr(i + 1, 2), nullptr, 16);
            i += 2;
            if (inText) doc.text.push_back(static_cast<char16_t>(v)); // code page 1252 below 0x80..0x9F
            continue;
        }
        std::string word;
        while (i < bytes.size() && std::isalpha(static_cast<unsigned char>(bytes[i]))) word += bytes[i++];
        std::string num;
        if (i < bytes.size() && (bytes[i] == '-' || std::isdigit(static_cast<unsigned char>(bytes[i]))))
            while (i < bytes.size() &&
                   (bytes[i] == '-' || std::isdigit(static_cast<unsigned char>(bytes[i]))))
                num += bytes[i++];
        // Stepping back lets the loop's increment land on the delimiter; a blank stays under i and
        // is swallowed.
        if (i < bytes.size() && bytes[i] != ' ') --i; // a delimiter other than one blank belongs to the text
        const long n = num.empty() ? 0 : std::strtol(num.c_str(), nullptr, 10);
        if (word == "colortbl") colorDepth = depth;
        if (word == "fonttbl") skipDepth = depth;
        if (word == "cf" || word == "highlight") doc.maxColorRef = std::max<int>(doc.maxColorRef, int(n));
        if (word == "uc") fallback = int(n);
        if (!inText) continue;
        if (word == "par") doc.text.push_back(u'\n');
        if (word == "page") doc.text.push_back(u'\f');
        if (word == "u") {
            // RTF writes code units above 32767 as negative numbers: -10179 becomes 55357, the
            // surrogate 0xD83D.
            doc.text.push_back(static_cast<char16_t>(n < 0 ? n + 65536 : n));
            skip = fallback;
        }
    }
    doc.balanced = closedTop && depth == 0 && !afterTop;
    return doc;
}

} // namespace vela::test
