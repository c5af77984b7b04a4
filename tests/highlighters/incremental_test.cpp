// Re-parsing after an edit must give what a fresh parse of the same text gives, for the C++ highlighter and
// for an extended highlighter using scopes, priorities, positional options and every range option.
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
#include <random>

using namespace vela;
using namespace vela::test;

namespace {

// Fills an extended highlighter with keys of every kind.
void ConfigureExt(TCustomExtHighlighter& h) {
    // Arguments that recur across these calls: the character after the 1 is the context a match
    // gives its text, the next one the scope it is limited to, the one after that its priority.
    // The priority 5 of "if" lies between the 3 of "{" and the 7 of "(".
    TExtKeywordList& k = *h.Keywords();
    const TWordOptions whole = WordOpt(woMatchCase) | WordOpt(woWholeWordsOnly);
    k.AddExtKeyWord(u"if", whole, 1, 'I', 0, 5, 0, clKeyNone, 0xFF);
    // Limited to scope 'R', the context of the "(" range below, so an edit that adds or removes a
    // "(" changes how a later, untouched "in" is highlighted.
    k.AddExtKeyWord(u"in", whole, 1, 'N', 'R', 0, 0, clKeyNone, 0xFF);
    k.AddExtKeyWord(u"all", whole, 1, 'A', 0, vmPriorityEverywhere, 0, clKeyNone, 0xFF);
    k.AddExtKeyWord(u"go", whole | WordOpt(woFirstNonBlank), 1, 'G', 0, 0, 0, clKeyNone, 0xFF);
    // Written with a capital and without woMatchCase, while the token list holds "else": only a
    // caseless comparison finds it.
    k.AddExtKeyWord(u"Else", WordOpt(woWholeWordsOnly), 1, 'E', 0, 0, 0, clKeyNone, 0xFF);
    TExtStartStopList& s = *h.StartStopKeys();
    s.AddExStartStopKey(u"{", u"}", 0, 0, 'B', 0, 3, 0, clKeyNone, 0x80, SSOpt(ssoCollapsible));
    s.AddExStartStopKey(u"(", u")", 0, 0, 'R', 0, 7, 0, clKeyNone, 0x80, 0);
    // Start and stop are the same character, so whether a quote opens or closes depends on the
    // ones before it; inserting one swaps the roles of those that follow.
    s.AddExStartStopKey(u"'", u"'", 0, 0, 'Q', 0, 0, 0, clKeyNone, 0x80, SSOpt(ssoParStop));
    s.AddExStartStopKey(u"$", u"", 0, 0, 'V', 0, 0, 0, clKeyNone, 0x80, SSOpt(ssoDelStop));
    s.AddExStartStopKey(u"--", u"", 0, 0, 'L', 0, 0, 0, clKeyNone, 0x80, SSOpt(ssoParStop));
    // Its scope 'B' is the context of the "{" range: whether "<" opens anything depends on a range
    // that may have begun paragraphs earlier.
    s.AddExStartStopKey(u"<", u">", 0, 0, 'T', 'B', 0, 0, clKeyNone, 0x80, 0);
}

// One highlighter under test and the pieces its random texts are built from. Each call of make
// must give a new, equally configured highlighter, because RunSession compares the results of two
// of them.
struct HlSetup {
    const char* name;
    // Picked by index with equal chance, so a piece listed twice comes twice as often: the blank
    // is 2 of the 24 entries for "Cpp", one pick in twelve.
    std::vector<const char16_t*> tokens;
    std::function<std::unique_ptr<TVelaHighlighter>()> make;
};

std::vector<HlSetup> Setups() {
    return {
        {"Cpp",
         {u"/*",
          u"*/",
          u"//",
          u"\"",
          u"\\\"",
          u"\\",
          u"#",
          u"  #",
          u"if",
          u"int",
          u"unsigned __int64",
          u"__int64",
          u" ",
          u" ",
          u"12",
          u"0x1F",
          u"x",
          u"3.5",
          u";",
          u"\r\n",
          u"*",
          u"/",
          u"\t",
          u"$FF"},
         [] { return std::make_unique<TCPPHighlighter>(nullptr); }},
        {"Ext",
         {u"{",   u"}",  u"(",    u")", u"'", u"$", u"--", u"<",    u">", u"if", u"in",
          u"all", u"go", u"else", u" ", u" ", u"x", u";",  u"\r\n", u"-", u"\t"},
         [] {
             auto h = std::make_unique<TExtHighlighter>(nullptr);
             ConfigureExt(*h);
             return h;
         }},
        {"Html",
         {u"<", u">", u"</", u"b", u"script", u"SCRIPT", u"p", u"frob", u"<!--", u"-->", u"-", u"&", u"amp;",
          u";", u"=", u"\"", u"'", u"x", u"%", u"?", u" ", u" ", u"\r\n", u"<%", u"%>", u"<?", u"?>"},
         [] { return std::make_unique<THtmlHighlighter>(nullptr); }},
        {"Url",
         {u"http://", u"www.", u"WWW.", u"@", u"mailto:", u"ftp.", u"a", u"b.c", u".", u",", u";", u"(", u")",
          u"\"", u" ", u" ", u"\r\n", u"x"},
         [] { return std::make_unique<TURLHighlighter>(nullptr); }},
        {"Pascal",
         {u"asm", u"end", u"mov", u"property", u"read", u";", u"'", u"#", u"13", u"//", u"{$", u"{", u"}",
          u"(*", u"*)", u"begin", u"$FF", u"7", u" ", u" ", u"\r\n", u"x", u"("},
         [] { return std::make_unique<TOOPHighlighter>(nullptr); }},
        {"Email",
         {u">", u"> ", u"|", u">>", u"a", u"b c", u" ", u"\r\n", u"\r\n", u"x", u"'", u"{", u"}"},
         [] {
             auto h = std::make_unique<TEmailHighlighter>(nullptr);
             h->StartStopKeys()->AddExStartStopKey(u"{", u"}", 0, 0, 'B', 0, 5000, 0, clKeyNone, 0x80, 0);
             h->StartStopKeys()->AddExStartStopKey(u"'", u"'", 0, 0, 'Q', 4097, 0, 0, clKeyNone, 0x80,
                                                   SSOpt(ssoParStop));
             return h;
         }},
        {"RegEx",
         {u"ab", u"a", u"b", u"1", u"23", u"-", u" ", u" ", u"\r\n", u"x", u"{", u"}", u"AB"},
         [] {
             auto h = std::make_unique<TRegExHighlighter>(nullptr);
             // Without woMatchCase the piece "AB" matches too. Pieces also join into longer
             // matches: "a" inserted before "ab" moves the start of the match one character to the
             // left.
             h->Keywords()->AddExtKeyWord(u"a+b", 0, 1, 'A', 0, 0, 0, clKeyNone, 0xFF);
             // An edit behind a match can change the match itself: "1" followed by "-" and "23"
             // becomes the single match "1-23".
             h->Keywords()->AddExtKeyWord(u"\\d+(-\\d+)?", WordOpt(woWholeWordsOnly), 1, 'D', 0, 0, 0, clKeyNone,
                                          0xFF);
             h->Keywords()->AddExtKeyWord(u"x.*x", WordOpt(woMatchCase), 1, 'X', 'B', 0, 0, clKeyNone, 0xFF);
             h->StartStopKeys()->AddExStartStopKey(u"{", u"}", 0, 0, 'B', 0, 0, 0, clKeyNone, 0x80, 0);
             return h;
         }},
        {"RegExRanges",
         {u"<b>", u"</b>", u"<B>", u"<x>", u"</x>", u"\"", u"1", u"23", u" ", u" ", u"\r\n", u"x", u"<", u">", u"/"},
         [] {
             auto h = std::make_unique<TRegExHighlighter>(nullptr);
             h->SetRegExStartStop(true);
             h->Keywords()->AddExtKeyWord(u"\\d+", WordOpt(woWholeWordsOnly), 1, 'D', 0, 0, 0, clKeyNone, 0xFF);
             h->StartStopKeys()->AddExStartStopKey(u"<b>", u"</b>", 0, 0, 'B', 0, 0, 0, clKeyNone, 0x80, 0);
             // This pattern also fits "<b>", so two start keys compete there, and "</b>" fits the
             // stop keys of both ranges.
             h->StartStopKeys()->AddExStartStopKey(u"<\\w>", u"</\\w>", 0, 0, 'T', 0, 0, 0, clKeyNone, 0x80, 0);
             h->StartStopKeys()->AddExStartStopKey(u"\"", u"\"", 0, 0, 'Q', 0, 0, 0, clKeyNone, 0x80,
                                                   SSOpt(ssoParStop));
             return h;
         }},
        {"Sql",
         {u"/*", u"*/", u"--", u"-", u"#", u"'", u"\"", u"select", u"SELECT", u"in", u"t", u"(", u")",
          u"^", u" ", u" ", u"12", u"x", u"\r\n", u"*", u"/", u";"},
         [] {
             auto h = std::make_unique<TSQLHighlighter>(nullptr);
             h->SetUseSharpAsComment(true);
             return h;
         }},
    };
}

std::u16string RandomText(std::mt19937& rng, const std::vector<const char16_t*>& tokens, int n) {
    std::u16string s;
    // Both bounds are inclusive, hence the - 1. The list must not be empty, or the upper bound
    // wraps round to the largest size_t.
    std::uniform_int_distribution<size_t> pick(0, tokens.size() - 1);
    for (int i = 0; i < n; ++i) s += tokens[pick(rng)];
    return s;
}

// Moves a position between the two characters of a line break to before the break, so that an edit
// never cuts the pair apart. In "a\r\nb" position 2 becomes 1, while 1 and 3 stay. The range tests
// come first and keep both index accesses inside the text.
int32_t Snap(const std::u16string& text, int32_t pos) {
    return pos > 0 && pos < static_cast<int32_t>(text.size()) && text[pos - 1] == u'\r' && text[pos] == u'\n'
               ? pos - 1
               : pos;
}

// Line breaks are written as escapes to keep a quoted text on one line of the failure message. The
// narrowing to char loses nothing, since the tokens are plain ASCII.
std::string Visible(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out += c == u'\r' ? std::string("\\r") : c == u'\n' ? std::string("\\n") : std::string(1, char(c));
    return out;
}

// The reference result: a new memo for each call, so no paragraph record of an earlier step can
// leak into it.
std::string Parsed(const std::u16string& text, TVelaHighlighter& hl) {
    HlMemo memo;
    memo.SetHighlighter(&hl);
    LoadText(memo, text);
    ParseAll(memo);
    return DumpHighlight(memo);
}

// Returns an empty string when each step agreed, otherwise a report of the first step that did
// not. Every random draw comes from the one generator in a fixed order, so the setup's name and
// the seed are enough to repeat a failure with the same standard library. Adding or reordering
// draws changes what each seed tests.
std::string RunSession(const HlSetup& setup, uint32_t seed, int edits) {
    std::mt19937 rng(seed);
    std::u16string text = RandomText(rng, setup.tokens, 24);
    // Declared before the memo, which holds only a plain pointer to it: locals are destroyed in
    // reverse order, so the memo goes first.
    auto hl = setup.make();
    auto freshHl = setup.make();
    HlMemo memo;
    memo.SetHighlighter(hl.get());
    LoadText(memo, text);
    ParseAll(memo);
    for (int step = 0; step < edits; ++step) {
        const int32_t len = static_cast<int32_t>(text.size());
        // The upper bound is len itself, so text can also be appended at the end.
        const int32_t from = Snap(text, std::uniform_int_distribution<int32_t>(0, len)(rng));
        // Still not below from after snapping: from is never inside a line break, so a position
        // that is lies at least one past it. In "ab\r\nc" with from 1 and a draw of 2, position 3
        // snaps to 2 and only the "b" goes.
        const int32_t to =
            Snap(text, std::min(len, from + std::uniform_int_distribution<int32_t>(0, 3)(rng)));
        // Nought to two pieces, so a step may insert, delete, replace or change nothing.
        const std::u16string insert =
            RandomText(rng, setup.tokens, std::uniform_int_distribution<int>(0, 2)(rng));
        const std::u16string before = text;
        // The string must receive exactly the edit the memo gets below, since the fresh parse
        // reads this string.
        text.replace(from, to - from, insert);
        EditAndReparse(memo, from, to, insert);
        ParseAll(memo);
        // Checked apart from the dump, on the paragraph records themselves.
        CheckStoreInvariants(*memo.IParList());
        const std::string got = DumpHighlight(memo);
        const std::string want = Parsed(text, *freshHl);
        // Stops at the first difference, as later steps would build on a state already known to
        // differ.
        if (got != want)
            return std::string(setup.name) + " seed " + std::to_string(seed) + " step " +
                   std::to_string(step) + ": \"" + Visible(before) + "\" [" + std::to_string(from) + "," +
                   std::to_string(to) + ") -> \"" + Visible(insert) + "\"\n--- got\n" + got + "--- want\n" +
                   want;
    }
    return {};
}

} // namespace

// Each setup gets 300 sessions of 25 edits, 7500 comparisons. The first failing session ends the
// whole test, so setups further down the list are then not run.
TEST(HighlighterIncremental, RandomEditsMatchAFreshParse) {
    for (const HlSetup& setup : Setups())
        for (uint32_t seed = 1; seed <= 300; ++seed) {
            const std::string failure = RunSession(setup, seed, 25);
            ASSERT_TRUE(failure.empty()) << failure;
        }
}
