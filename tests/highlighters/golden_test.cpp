// Golden files: each case highlights its input and compares the attributes of every character with the
// case's expected.txt (VELA_UPDATE_GOLDEN=1 rewrites it).
#include "HighlightDump.h"
#include "VelaMemo/highlighters/CPPHilit.h"
#include "VelaMemo/highlighters/EMailHilit.h"
#include "VelaMemo/highlighters/HtmlHighlight.h"
#include "VelaMemo/highlighters/OOPHilit.h"
#include "VelaMemo/highlighters/RegExHilit.h"
#include "VelaMemo/highlighters/SQLHilit.h"
#include "VelaMemo/highlighters/UrlHighlight.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vela;
using namespace vela::test;

namespace {

constexpr TWordOptions kWhole = WordOpt(woMatchCase) | WordOpt(woWholeWordsOnly);
constexpr TKeyColor kNone = clKeyNone;

// The highlighters of one case, kept alive while the control uses them.
struct Highlighters {
    // Owns the highlighters. The vector may move its pointers as it grows, but the objects stay
    // where they are, so a reference from an earlier Make remains valid when a setup calls it
    // again.
    std::vector<std::unique_ptr<TVelaHighlighter>> all;
    template <class T> T& Make() {
        all.push_back(std::make_unique<T>(nullptr));
        return static_cast<T&>(*all.back());
    }
};

// The name serves as the folder under the golden directory and as the test name, and the input is
// a file in that folder. The setup configures the highlighters and attaches them to the memo.
struct GoldenCase {
    const char* name;
    const char* input;
    std::function<void(HlMemo&, Highlighters&)> setup;
};

// The ranges have priorities 3, 5 and 7, so the keyword "five", with priority 5, meets one lower,
// one equal and one higher than its own. "hundred" has scope 100, which is the context of the
// square brackets.
void Scopes(HlMemo& memo, Highlighters& h) {
    auto& x = h.Make<TExtHighlighter>();
    x.Keywords()->AddExtKeyWord(u"five", kWhole, 1, 10, 0, 5, 0, kNone, 0x0000FF);
    x.Keywords()->AddExtKeyWord(u"hundred", kWhole, 2, 11, 100, 0, 0, kNone, 0x00FF00);
    x.Keywords()->AddExtKeyWord(u"every", kWhole, 4, 12, 0, vmPriorityEverywhere, 0, kNone, 0xFF0000);
    x.StartStopKeys()->AddExStartStopKey(u"[", u"]", 0, 0, 100, 0, 3, 0, 0xEEEEEE, kNone, 0);
    x.StartStopKeys()->AddExStartStopKey(u"<", u">", 0, 0, 101, 0, 5, 0, 0xDDDDDD, kNone, 0);
    x.StartStopKeys()->AddExStartStopKey(u"{", u"}", 0, 0, 102, 0, 7, 0, 0xCCCCCC, kNone, 0);
    memo.SetHighlighter(&x);
}

// The first highlighter's keys take precedence; what it leaves is offered to the second.
void SubHighlighter(HlMemo& memo, Highlighters& h) {
    auto& a = h.Make<TExtHighlighter>();
    auto& b = h.Make<TExtHighlighter>();
    // Both lists hold "alpha", with context 1 here and 4 in `b`, so the dump shows whose key took
    // the word.
    a.Keywords()->AddExtKeyWord(u"alpha", kWhole, 1, 1, 0, 0, 0, kNone, 0x0000FF);
    a.StartStopKeys()->AddExStartStopKey(u"(", u")", 0, 2, 2, 0, 0, 0, kNone, 0x008000, 0);
    b.Keywords()->AddExtKeyWord(u"beta", kWhole, 1, 3, 0, 0, 0, kNone, 0xFF0000);
    b.Keywords()->AddExtKeyWord(u"alpha", kWhole, 4, 4, 0, 0, 0, kNone, 0x00FFFF);
    b.StartStopKeys()->AddExStartStopKey(u"[", u"]", 0, 2, 5, 0, 0, 0, kNone, 0x800080, 0);
    a.SetSubHighlighter(&b);
    memo.SetHighlighter(&a);
}

// The three keywords differ in their position option, and each has its own context, so a match in
// the wrong place can be traced to its key. "@" has no stop key and relies on ssoParStop to end
// its range with the paragraph.
void Positional(HlMemo& memo, Highlighters& h) {
    auto& x = h.Make<TExtHighlighter>();
    x.Keywords()->AddExtKeyWord(u"go", kWhole | WordOpt(woStartPar), 1, 1, 0, 0, 0, kNone, 0x0000FF);
    x.Keywords()->AddExtKeyWord(u"run", kWhole | WordOpt(woFirstNonBlank), 1, 2, 0, 0, 0, kNone, 0x00FF00);
    x.Keywords()->AddExtKeyWord(u"end", kWhole | WordOpt(woFirstParWord), 1, 3, 0, 0, 0, kNone, 0xFF0000);
    x.StartStopKeys()->AddExStartStopKey(u"@", u"", WordOpt(woStartPar), 2, 4, 0, 0, 0, kNone, 0x808080,
                                         SSOpt(ssoParStop));
    memo.SetHighlighter(&x);
}

void Collapsible(HlMemo& memo, Highlighters& h) {
    auto& x = h.Make<TExtHighlighter>();
    x.StartStopKeys()->AddExStartStopKey(u"begin", u"end", kWhole, 1, 1, 0, 0, 0, kNone, 0x0000FF,
                                         SSOpt(ssoCollapsible));
    // Applies everywhere, so a begin inside a section opens a deeper one.
    x.StartStopKeys()->setPriority(0, vmPriorityEverywhere);
    memo.SetHighlighter(&x);
}

void DelStop(HlMemo& memo, Highlighters& h) {
    auto& x = h.Make<TExtHighlighter>();
    // Neither key has a stop string; the end comes from the ssoDelStop option. The starts are one
    // and two characters long.
    x.StartStopKeys()->AddExStartStopKey(u"$", u"", 0, 1, 1, 0, 0, 0, kNone, 0x0000FF, SSOpt(ssoDelStop));
    x.StartStopKeys()->AddExStartStopKey(u"%%", u"", 0, 2, 2, 0, 0, 0, kNone, 0x00FF00, SSOpt(ssoDelStop));
    memo.SetHighlighter(&x);
}

// Numbers, with the control's own range of context 7 around some of them.
void Numbers(HlMemo& memo, Highlighters& h) {
    auto& n = h.Make<TNumberHighlighter>();
    n.SetCTypeHex(true);
    // Added to the memo's own list while the number highlighter keeps its default scope 0, so the
    // numbers within the braces keep the context of the range.
    memo.StartStopKeys()->AddStartStopKey(u"{", u"}", 0, 0, 7, 0, kNone, 0x808080, false);
    memo.SetHighlighter(&n);
}

// Adds no keys, since the constructor brings the built-in ones; the same goes for the other setups
// that only attach a new highlighter.
void Cpp(HlMemo& memo, Highlighters& h) {
    memo.SetHighlighter(&h.Make<TCPPHighlighter>());
}

void Sql(HlMemo& memo, Highlighters& h) {
    memo.SetHighlighter(&h.Make<TSQLHighlighter>());
}

void SqlSharp(HlMemo& memo, Highlighters& h) {
    auto& x = h.Make<TSQLHighlighter>();
    // Same class and otherwise same settings as Sql, so the two cases differ in how "#" is
    // treated.
    x.SetUseSharpAsComment(true);
    memo.SetHighlighter(&x);
}

void Html(HlMemo& memo, Highlighters& h) {
    memo.SetHighlighter(&h.Make<THtmlHighlighter>());
}

// An extra tag name, and a keyword that restyles a known tag.
void HtmlKeywords(HlMemo& memo, Highlighters& h) {
    auto& x = h.Make<THtmlHighlighter>();
    x.Keywords()->AddExtKeyWord(u"frob", 0, 4, 20, 0, 0, 0, kNone, 0x00AA00);
    // Case-sensitive, unlike "frob" above: it names the tag as "B", so the small "b" is left to
    // the normal tag style.
    x.Keywords()->AddExtKeyWord(u"B", WordOpt(woMatchCase), 2, 21, 0, 0, 0, 0xEEEEEE, 0x0000AA);
    memo.SetHighlighter(&x);
}

void HtmlXml(HlMemo& memo, Highlighters& h) {
    auto& x = h.Make<THtmlHighlighter>();
    x.SetXMLSyntax(true);
    memo.SetHighlighter(&x);
}

void Urls(HlMemo& memo, Highlighters& h) {
    memo.SetHighlighter(&h.Make<TURLHighlighter>());
}

void Pascal(HlMemo& memo, Highlighters& h) {
    memo.SetHighlighter(&h.Make<TOOPHighlighter>());
}

// Quotes, with an own keyword that applies in plain text and in level-one quotes.
void Email(HlMemo& memo, Highlighters& h) {
    auto& x = h.Make<TEmailHighlighter>();
    // Scope 4096 is the context of the first quote level; a second-level quote has 4097 and lies
    // outside it.
    x.Keywords()->AddExtKeyWord(u"noon", kWhole, 1, 7, 4096, 0, 0, kNone, 0x0000FF);
    memo.SetHighlighter(&x);
}

// Dates before digit runs: the earlier keyword's matches are taken first.
void RegexKeys(HlMemo& memo, Highlighters& h) {
    auto& x = h.Make<TRegExHighlighter>();
    // Stands before the plain digit key because a date such as 2001-02-03 would otherwise be split
    // into three digit runs with context 3.
    x.Keywords()->AddExtKeyWord(u"\\d{4}-\\d{2}-\\d{2}", kWhole, 1, 1, 0, 0, 0, kNone, 0x800000);
    x.Keywords()->AddExtKeyWord(u"[\\w.]+@[\\w.]+\\w", WordOpt(woMatchCase), 4, 2, 0, 0, 0, kNone, 0x008000);
    x.Keywords()->AddExtKeyWord(u"\\d+", kWhole, 0, 3, 0, 0, 0, kNone, 0x0000FF);
    x.Keywords()->AddExtKeyWord(u"todo", WordOpt(woWholeWordsOnly), 2, 4, 0, 0, 0, 0xEEEEEE, kNone);
    x.Keywords()->AddExtKeyWord(u"0x[0-9a-f]+", WordOpt(woWholeWordsOnly), 1, 5, 0, 0, 0, kNone, 0xFF00FF);
    memo.SetHighlighter(&x);
}

// Start and stop keys as expressions: tags with any name, and quoted text closed on its paragraph.
void RegexStartStop(HlMemo& memo, Highlighters& h) {
    auto& x = h.Make<TRegExHighlighter>();
    // Makes the start and stop strings below count as expressions; without it "<\\w+[^>]*>" would
    // be searched for literally.
    x.SetRegExStartStop(true);
    x.Keywords()->AddExtKeyWord(u"\\d+", kWhole, 0, 3, 0, 0, 0, kNone, 0x0000FF);
    // "<b>" also matches the general tag expression in the next key. The contexts 10 and 11 show
    // which of the two took it.
    x.StartStopKeys()->AddExStartStopKey(u"<b>", u"</b>", 0, 1, 10, 0, 0, 0, kNone, 0x800000, 0);
    x.StartStopKeys()->AddExStartStopKey(u"<\\w+[^>]*>", u"</\\w+>", 0, 2, 11, 0, 0, 0, kNone, 0x008000, 0);
    x.StartStopKeys()->AddExStartStopKey(u"\"", u"\"", WordOpt(woMatchCase), 0, 12, 0, 0, 0, 0xEEEEEE, kNone,
                                         SSOpt(ssoParStop));
    memo.SetHighlighter(&x);
}

// A new entry needs a folder of its name with the input file in it; the expected text can then be
// produced by a run with the update variable set.
const GoldenCase kCases[] = {
    {"ext_scopes", "input.txt", Scopes},
    {"ext_subhighlighter", "input.txt", SubHighlighter},
    {"ext_positional", "input.txt", Positional},
    {"ext_collapsible", "input.txt", Collapsible},
    {"ext_delstop", "input.txt", DelStop},
    {"numbers", "input.txt", Numbers},
    {"cpp_source", "input.cpp", Cpp},
    {"sql_script", "input.sql", Sql},
    {"pascal_unit", "input.pas", Pascal},
    {"html_page", "input.html", Html},
    {"url_kinds", "input.txt", Urls},
    {"email_thread", "input.txt", Email},
    {"regex_keys", "input.txt", RegexKeys},
    {"regex_startstop", "input.txt", RegexStartStop},
    {"html_keywords", "input.html", HtmlKeywords},
    {"html_xml", "input.html", HtmlXml},
    {"sql_sharp_comments", "input.sql", SqlSharp},
};

class HighlightGolden : public testing::TestWithParam<GoldenCase> {};

} // namespace

TEST_P(HighlightGolden, MatchesExpected) {
    const GoldenCase& c = GetParam();
    // Declared before the memo and so destroyed after it: the control never outlives the
    // highlighters, even if reading the input throws.
    Highlighters h;
    HlMemo memo;
    memo.SetWordWrap(false);
    c.setup(memo, h);
    LoadText(memo, TextOf(ReadFile(GoldenPath(c.name, c.input))));
    ParseAll(memo);
    // An empty string means a match, or that the expected file was just rewritten; otherwise it
    // names the first line that differs.
    const std::string failure = CompareGolden(c.name, DumpHighlight(memo));
    EXPECT_TRUE(failure.empty()) << failure;
    memo.SetHighlighter(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, HighlightGolden, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<GoldenCase>& i) {
                             // The case name becomes part of the test name, so it may hold just
                             // letters, digits and underscores and must not occur twice.
                             return std::string(i.param.name);
                         });
