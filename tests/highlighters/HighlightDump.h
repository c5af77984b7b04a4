// Helpers of the highlighter tests: a readable dump of the attributes of every character and the golden
// comparison of such dumps.
#pragma once

#include "highlighting/HlFixture.h"

#include <string>

namespace vela::test {

// Per paragraph, its text and then one line per run of characters with equal attributes: the columns,
// the characters, and the context, style, colours and fold level in effect ("plain" without any).
std::string DumpHighlight(HlMemo& memo);

// The file of a golden case: tests/golden/highlight/<name>/<file> below the source tree.
std::string GoldenPath(const std::string& name, const std::string& file);
// The whole file as UTF-8; raises when missing.
std::string ReadFile(const std::string& path);
// A UTF-8 text with LF or CR LF breaks as the control's text (CR LF).
std::u16string TextOf(const std::string& utf8);

// Compares actual with expected.txt of the case; with VELA_UPDATE_GOLDEN=1 rewrites it instead.  On a
// difference actual.txt is written beside it.  Returns an empty string or the first differing line.
std::string CompareGolden(const std::string& name, const std::string& actual);

} // namespace vela::test
