// Finding text: the plain search and a regular-expression search (PCRE2 over the UTF-16 text as
// stored), with the same options and the same answers.
#pragma once

#include <QString>

#include <memory>
#include <string>

namespace velapad {

struct TSearchOptions {
    bool MatchCase = false;
    bool WholeWord = false;
    bool RegularExpression = false;
};

struct TMatch {
    int32_t Start = -1;
    int32_t Length = 0;
    bool Found() const { return Start >= 0; }
};

class TTextSearch {
public:
    TTextSearch();
    ~TTextSearch();
    TTextSearch(const TTextSearch&) = delete;
    TTextSearch& operator=(const TTextSearch&) = delete;

    // Answers an empty string when the pattern is usable, else what is wrong with it.
    QString Prepare(const QString& pattern, const TSearchOptions& options);
    // The first match starting at or after from (forward), or the last one ending at or before from
    // (backward). An empty pattern never matches; nor does a regular expression's empty match.
    TMatch Find(std::u16string_view text, int32_t from, bool backward) const;
    // The replacement of a match: with a regular expression, $0..$9, ${n} and $$ are expanded.
    std::u16string Replacement(std::u16string_view text, const TMatch& match, const QString& replace) const;

private:
    struct TRegex;
    QString fPattern;
    TSearchOptions fOptions;
    std::unique_ptr<TRegex> fRegex;
    TMatch FindPlainForward(std::u16string_view text, int32_t from) const;
    TMatch FindRegexForward(std::u16string_view text, int32_t from) const;
};

} // namespace velapad
