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

// The languages of the per-language highlighting rows, each a generated input of its own (Inputs.h).
enum class Language { Cpp, RegEx, Pascal, Sql, Html, Url, Email };
inline constexpr Language kLanguages[] = {Language::Cpp,  Language::RegEx, Language::Pascal, Language::Sql,
                                          Language::Html, Language::Url,   Language::Email};
inline const char* LanguageName(Language l) {
    switch (l) {
    case Language::Cpp:
        return "C++";
    case Language::RegEx:
        return "C++ keywords as expressions";
    case Language::Pascal:
        return "Object Pascal";
    case Language::Sql:
        return "SQL";
    case Language::Html:
        return "HTML";
    case Language::Url:
        return "URLs";
    case Language::Email:
        return "e-mail quotes";
    }
    return "";
}

// An input of about targetBytes bytes in the language (never less, ending with a line feed), made the
// same way as the C-like source: Object Pascal units, SQL scripts, HTML pages, prose with web, mail,
// news and file addresses, or e-mail with quoted replies up to five levels deep.  C++ and the
// expression highlighter's input are the C-like source itself.
std::string GenerateLanguage(Language language, size_t targetBytes, uint64_t seed);

// The 0-based line of the first function head at or after the middle of text: a line at column 0
// ending with "{", which opens a block at the outermost level.
int64_t MiddleFunctionLine(const std::string& text);

// The input of the language for the per-language rows, 10 MB times scale, made once and kept; and the
// same written to a file in dir (once) for the command-line highlighters.  The C++ input is the
// benchmark's C-like source.
const std::string& LanguageText(Language language, double scale);
std::string LanguageFile(Language language, double scale, const std::string& dir);

struct Inputs {
    std::string text; // the large text for loading, layout and typing
    int64_t textLines = 0;
    std::string source; // the highlighted and exported source
    int64_t sourceLines = 0;
};

// The 100 MB text and the 10 MB source, both times scale.
Inputs MakeInputs(double scale);

} // namespace bench
