// Plain and regular-expression search over the control's text.
#define PCRE2_CODE_UNIT_WIDTH 16
#include "Search.h"

#include <pcre2.h>

#include <QChar>

namespace velapad {

namespace {

// Finds plain text or a PCRE2 pattern in UTF-16 text and expands the replacement for a match.
// Prepare must come first: it stores the pattern and options and compiles a regular expression,
// and Find and Replacement then work from that state. Find clamps the position and hands over to
// one of two forward searches; a backward search is built from repeated forward ones. Positions
// and lengths count UTF-16 code units, not characters.
bool WordChar(char16_t c) {
    return c == u'_' || QChar(c).isLetterOrNumber();
}

// Only the neighbours of the match are looked at, and either end of the text counts as a boundary.
// "cat" is refused in "cat_1" because '_' is a word character.
bool WholeWordAt(std::u16string_view text, size_t start, size_t len) {
    if (start > 0 && WordChar(text[start - 1])) return false;
    if (start + len < text.size() && WordChar(text[start + len])) return false;
    return true;
}

} // namespace

// Owns both PCRE2 handles. Each match overwrites Data, even from the const methods, so offsets
// read from it hold only until the next match, and one object must not search in two threads at
// once.
struct TTextSearch::TRegex {
    pcre2_code* Code = nullptr;
    pcre2_match_data* Data = nullptr;
    ~TRegex() {
        if (Data) pcre2_match_data_free(Data);
        if (Code) pcre2_code_free(Code);
    }
};

// Constructor and destructor are defined here because the unique_ptr needs the complete TRegex to
// delete it.
TTextSearch::TTextSearch() = default;
TTextSearch::~TTextSearch() = default;

QString TTextSearch::Prepare(const QString& pattern, const TSearchOptions& options) {
    fPattern = pattern;
    fOptions = options;
    // Dropped before anything can fail, so that a bad pattern leaves no regex and Find does not go
    // on with the previous one.
    fRegex.reset();
    if (!options.RegularExpression || pattern.isEmpty()) return {};
    // The group keeps alternatives together: cat|dog becomes \b(?:cat|dog)\b. Without it, each \b
    // would bind to one alternative only.
    QString source =
        options.WholeWord ? QStringLiteral("\\b(?:") + pattern + QStringLiteral(")\\b") : pattern;
    uint32_t flags = PCRE2_UTF | PCRE2_MULTILINE | PCRE2_UCP;
    if (!options.MatchCase) flags |= PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE offset = 0;
    auto regex = std::make_unique<TRegex>();
    // Paragraphs end in CR LF in the control's text (and a lone CR or LF may stand in a file read
    // as-is), so ^, $ and . treat each of them as a line end.
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    regex->Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.utf16()), PCRE2_SIZE(source.size()),
                                flags, &error, &offset, context);
    pcre2_compile_context_free(context);
    if (!regex->Code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, 256);
        return QStringLiteral("Invalid regular expression: %1.")
            .arg(QString::fromUtf16(reinterpret_cast<const char16_t*>(message)));
    }
    // Sized from the pattern, so there is room for every group and Replacement can rely on the
    // match's return value as its group count.
    regex->Data = pcre2_match_data_create_from_pattern(regex->Code, nullptr);
    fRegex = std::move(regex);
    return {};
}

TMatch TTextSearch::FindPlainForward(std::u16string_view text, int32_t from) const {
    // fromRawData does not copy, so hay is valid only as long as text is.
    const QString hay =
        QString::fromRawData(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
    const Qt::CaseSensitivity cs = fOptions.MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (qsizetype at = from; at <= hay.size();) {
        at = hay.indexOf(fPattern, at, cs);
        if (at < 0) break;
        if (!fOptions.WholeWord || WholeWordAt(text, size_t(at), size_t(fPattern.size())))
            return {int32_t(at), int32_t(fPattern.size())};
        // Steps one unit, not a whole pattern, because a refused match may overlap a good one: for
        // the whole word "a a" in "ba a a", the match at 1 is refused and the one at 3 is taken.
        ++at;
    }
    return {};
}

TMatch TTextSearch::FindRegexForward(std::u16string_view text, int32_t from) const {
    auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    PCRE2_SIZE start = PCRE2_SIZE(from);
    while (start <= text.size()) {
        // The whole text is passed with a start offset rather than cut at start, so that ^, \b and
        // lookbehind still see what stands before it.
        const int rc = pcre2_match(fRegex->Code, subject, text.size(), start, 0, fRegex->Data, nullptr);
        if (rc < 0) return {};
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(fRegex->Data);
        if (ov[1] > ov[0]) return {int32_t(ov[0]), int32_t(ov[1] - ov[0])};
        // An empty match selects nothing: look on from the next position.
        start = ov[0] + 1;
    }
    return {};
}

TMatch TTextSearch::Find(std::u16string_view text, int32_t from, bool backward) const {
    // A regular expression that did not compile finds nothing.
    if (fPattern.isEmpty() || (fOptions.RegularExpression && !fRegex)) return {};
    from = std::clamp<int32_t>(from, 0, int32_t(text.size()));
    auto forward = [&](int32_t at) {
        return fOptions.RegularExpression ? FindRegexForward(text, at) : FindPlainForward(text, at);
    };
    if (!backward) return forward(from);
    // The last match that ends at or before from: walk forward over the matches before it.
    TMatch best;
    // Stepping from Start + 1 lets overlapping matches count: for plain "aa" in "aaaa" with from
    // 3, the matches at 0 and 1 fit, the one at 2 ends at 4 and stops the walk, and 1 is the
    // answer. The walk starts at 0 every time, so its cost grows with from.
    for (TMatch m = forward(0); m.Found() && m.Start + m.Length <= from; m = forward(m.Start + 1)) best = m;
    return best;
}

std::u16string TTextSearch::Replacement(std::u16string_view text, const TMatch& match,
                                        const QString& replace) const {
    const std::u16string_view r(reinterpret_cast<const char16_t*>(replace.utf16()), size_t(replace.size()));
    if (!fOptions.RegularExpression || !fRegex) return std::u16string(r);
    auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    // TMatch carries no groups, so the match is made again, anchored at its start, to fill them
    // in. The text must therefore still be the one the match was found in.
    const int rc = pcre2_match(fRegex->Code, subject, text.size(), PCRE2_SIZE(match.Start), PCRE2_ANCHORED,
                               fRegex->Data, nullptr);
    if (rc < 0) return std::u16string(r);
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(fRegex->Data);
    auto group = [&](size_t n) -> std::u16string_view {
        // rc is one more than the highest group that took part. With (a)|(b) on "b", rc is 3 and
        // group 1 is unset, so $1 expands to nothing and $2 to "b".
        if (n >= size_t(rc) || ov[2 * n] == PCRE2_UNSET) return {};
        return text.substr(ov[2 * n], ov[2 * n + 1] - ov[2 * n]);
    };
    std::u16string out;
    for (size_t i = 0; i < r.size(); ++i) {
        if (r[i] != u'$' || i + 1 >= r.size()) {
            out += r[i];
            continue;
        }
        const char16_t c = r[i + 1];
        if (c == u'$') {
            out += u'$';
            ++i;
        } else if (c >= u'0' && c <= u'9') {
            // Takes one digit only: $12 is group 1 followed by a "2", while ${12} is group 12.
            out += group(size_t(c - u'0'));
            ++i;
        } else if (c == u'{') {
            const size_t close = r.find(u'}', i + 2);
            size_t n = 0;
            bool digits = close != std::u16string_view::npos && close > i + 2;
            for (size_t k = i + 2; digits && k < close; ++k) {
                if (r[k] < u'0' || r[k] > u'9')
                    digits = false;
                else
                    n = n * 10 + size_t(r[k] - u'0');
            }
            if (!digits) {
                // Without a number in closed braces only the '$' is copied here; the loop then
                // copies the rest, so "${x}" comes out unchanged.
                out += r[i];
                continue;
            }
            out += group(n);
            i = close;
        } else {
            out += r[i];
        }
    }
    return out;
}

} // namespace velapad
