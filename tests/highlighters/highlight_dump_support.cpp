/*
 * Turns the highlighting of a parsed memo into text and compares that text with a stored file. The
 * dump reads the attributes that govern each character, describes them in words and joins equal
 * neighbours into runs, so it must come after a parse. Input files are read as bytes and brought
 * to one form of line break before they are loaded. The comparison either rewrites the expected
 * file or reports the first line that differs and leaves the actual text beside it.
 */
#include "HighlightDump.h"

#include "VelaMemo/highlighting/KeyEngineWork.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vela::test {

namespace {

std::string Utf8(std::u16string_view s) {
    return tk::UnicodeToUtf8(s);
}

// Both -1 and clKeyNone mean no colour and print as a dash. Others print as six hex digits, so
// 0xFF becomes 0000FF.
std::string Colour(int32_t c) {
    if (c == -1 || c == clKeyNone) return "-";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(c) & 0xFFFFFFu);
    return buf;
}

std::string Style(uint8_t s) {
    static const char* const names[] = {"bold", "italic", "underline", "strike", "highlight", "alt"};
    std::string out;
    // The names stand in bit order, so 0x23 gives "bold+italic+alt".
    for (int b = 0; b < 6; ++b)
        if (s & (1u << b)) out += (out.empty() ? "" : "+") + std::string(names[b]);
    return out.empty() ? "-" : out;
}

std::string Describe(const DynInfoRec& d) {
    if (!d.Active()) return "plain";
    std::string out = "ctx " + std::to_string(d.Context) + "  style " + Style(d.DynStyle & 0x3F) + "  back " +
                      Colour(d.Backgnd) + "  fore " + Colour(d.Foregnd);
    const int32_t fold = DynToCollapseLevel(d);
    if (fold > 0) out += "  fold " + std::to_string(fold);
    if (d.CollpsState.Contains(vmdCollapsible)) out += " collapsible";
    return out;
}

} // namespace

// Writes each paragraph as a numbered line followed by its runs, such as 0-10 for eleven plain
// characters. Ranges that touch and have the same description appear as one run. An empty
// paragraph has the numbered line alone.
std::string DumpHighlight(HlMemo& memo) {
    std::ostringstream out;
    TParagraphsList& pars = *memo.IParList();
    for (int32_t p = 0; p < pars.Count(); ++p) {
        ParInfo& par = *pars.Par(p);
        const int32_t len = GetParLength(par);
        const char16_t* text = keyengine::ParChars(par);
        out << p + 1 << "| " << Utf8(std::u16string_view(text, len)) << "\n";
        std::vector<std::string> what;
        // Starts again at 0 for each paragraph, because it refers to that paragraph's own records.
        int32_t j = 0;
        for (int32_t x = 0; x < len; ++x) what.push_back(Describe(keyengine::GoverningAt(par, x, j)));
        for (int32_t x = 0; x < len;) {
            int32_t y = x + 1;
            while (y < len && what[y] == what[x]) ++y;
            out << "  " << x << "-" << y - 1 << " \"" << Utf8(std::u16string_view(text + x, y - x)) << "\"  "
                << what[x] << "\n";
            x = y;
        }
    }
    return out.str();
}

std::string GoldenPath(const std::string& name, const std::string& file) {
    const char* root = std::getenv("VELA_SOURCE_DIR");
    // Without the variable the path is relative, so the tests must then run from the source root.
    return std::string(root ? root : ".") + "/tests/golden/highlight/" + name + "/" + file;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each break the form CR LF and drops the last one, so "a\nb\n" becomes two paragraphs and
// not three. Just one final break is dropped: "a\n\n" still ends in an empty paragraph.
std::u16string TextOf(const std::string& utf8) {
    std::string crlf;
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\r') continue;
        if (utf8[i] == '\n') {
            if (i + 1 == utf8.size()) break; // the final break ends the last line
            crlf += "\r\n";
        } else {
            crlf += utf8[i];
        }
    }
    return tk::U(crlf);
}

std::string CompareGolden(const std::string& name, const std::string& actual) {
    const std::string expectedPath = GoldenPath(name, "expected.txt");
    const char* update = std::getenv("VELA_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        // Rewriting counts as success, so a run in this mode proves nothing about the
        // highlighting.
        std::ofstream(expectedPath, std::ios::binary) << actual;
        return {};
    }
    std::string expected;
    try {
        expected = ReadFile(expectedPath);
    } catch (const std::exception&) {
        // A missing expected file is compared as empty text, so a new case fails with its output
        // saved instead of throwing.
        expected = "";
    }
    if (expected == actual) {
        // Removes the output of an earlier failure, so an actual.txt on disk belongs to a case
        // that still differs.
        std::remove(GoldenPath(name, "actual.txt").c_str());
        return {};
    }
    std::ofstream(GoldenPath(name, "actual.txt"), std::ios::binary) << actual;
    std::istringstream a(actual), e(expected);
    std::string la, le;
    for (int line = 1;; ++line) {
        // Both reads happen on each turn to keep the streams in step, and their results are kept
        // apart to see which text ended first.
        const bool ga = static_cast<bool>(std::getline(a, la)), ge = static_cast<bool>(std::getline(e, le));
        if (!ga && !ge) break;
        // At its end a stream leaves an empty string, which would equal a blank line in the other;
        // comparing the flags catches that.
        if (la != le || ga != ge)
            return name + " line " + std::to_string(line) + ":\n  want " + (ge ? le : "<end>") + "\n  got  " +
                   (ga ? la : "<end>");
    }
    // Reached when the lines agree but the bytes don't, as when one text lacks the final line
    // break.
    return name + ": differs";
}

} // namespace vela::test
