// Deterministic inputs: C-like text of a given size, the same on every machine and every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// The keywords every highlighter in the benchmark colours (C and C++ keywords, about a hundred).
const std::vector<std::string>& Keywords();

// C-like source of about targetBytes bytes (never less, ending with a line feed): functions with line
// and block comments, string and character literals (with no escaped quotes, so that
// every highlighter ends them alike), keywords, numbers and now and then a line long
// enough to wrap at 800 pixels.  Lines end in "\n" and average about 65 bytes.
std::string GenerateCSource(size_t targetBytes, uint64_t seed);

int64_t CountLines(const std::string& text);

struct Inputs {
    std::string text; // the large text for loading, layout and typing
    int64_t textLines = 0;
    std::string source; // the highlighted and exported source
    int64_t sourceLines = 0;
};

// The 100 MB text and the 10 MB source, both times scale.
Inputs MakeInputs(double scale);

} // namespace bench
