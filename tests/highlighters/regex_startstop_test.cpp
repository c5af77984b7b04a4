// Start and stop keys as expressions: those that are plain literals are searched as text, with the same
// ranges as when the engine searches them, and the search for a start takes each key's first match only.
#include "HighlightDump.h"
#include "VelaMemo/highlighters/RegExHilit.h"
#include "VelaMemo/highlighters/RegExLiterals.h"

#include <gtest/gtest.h>

#include <random>

using namespace vela;
using namespace vela::test;

namespace {

std::string Utf8(const std::u16string& s) {
    return tk::UnicodeToUtf8(s);
}

// Every match of a literal from each offset on, by the literal search and by the engine.
std::vector<int32_t> LiteralFinds(const std::u16string& literal, bool caseless, const std::u16string& text) {
    // FindPlainLiteral is given a caseless literal already in lower case, so A to Z are folded
    // here: 'B' (0x42) becomes 'b' (0x62). Other letters pass through unchanged.
    std::u16string lower = literal;
    if (caseless)
        for (char16_t& c : lower)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    std::vector<int32_t> out;
    const int32_t len = static_cast<int32_t>(text.size());
    // Entry i of the result belongs to offset i, and the last offset lies one past the end of the
    // text. For "ab" the offsets are 0 to 3, so a start at the end and one beyond it are compared
    // too.
    for (int32_t from = 0; from <= len + 1; ++from)
        out.push_back(FindPlainLiteral(text.data(), len, from, lower, caseless));
    return out;
}

std::vector<int32_t> EngineFinds(const std::u16string& literal, bool caseless, const std::u16string& text) {
    TRegExpr re;
    for (char16_t c : literal) {
        if (std::u16string_view(u"\\^$.|?*+()[]{}").find(c) != std::u16string_view::npos)
            re.Expression += u'\\';
        re.Expression += c;
    }
    re.ModifierI = caseless;
    std::vector<int32_t> out;
    const int32_t len = static_cast<int32_t>(text.size());
    for (int32_t from = 0; from <= len + 1; ++from)
        out.push_back(re.Exec(text.data(), len, from) ? re.MatchPos : -1);
    return out;
}

// One row of a key list. The context is a letter because the dump prints context numbers as
// characters. The expressions are held as bare pointers, so they must outlive the row, as string
// literals do.
struct SSKey {
    const char16_t* start;
    const char16_t* stop;
    TWordOptions options;
    char ctx;
    int16_t scope = 0, priority = 0;
    TssOptions ss = 0;
};

constexpr TWordOptions kCase = WordOpt(woMatchCase);

std::string Ranges(const std::vector<SSKey>& keys, const std::u16string& text, bool literalScan) {
    // Highlighter and memo are built anew on each call, so two calls with the same keys and text
    // differ in nothing but literalScan.
    TRegExHighlighter h(nullptr);
    h.SetRegExStartStop(true);
    h.SetLiteralScan(literalScan);
    for (const SSKey& k : keys)
        h.StartStopKeys()->AddExStartStopKey(k.start, k.stop, k.options, 0, k.ctx, k.scope, k.priority, 0,
                                             clKeyNone, 0xFF, k.ss);
    HlMemo memo;
    memo.SetHighlighter(&h);
    LoadText(memo, text);
    ParseAll(memo);
    // The contexts stand on the first line, with paragraphs joined by '|' and not by a newline, so
    // a caller can cut them off at the first '\n'. The full dump follows for comparing colours and
    // styles as well.
    std::string out = AllContexts(memo) + "\n" + DumpHighlight(memo);
    memo.SetHighlighter(nullptr);
    return out;
}

} // namespace

// The caseless cases mix in U+212A and U+017F, which Unicode folds to 'k' and 's', so a search
// that folds ASCII alone would miss them. Offsets count UTF-16 units: the emoji takes two, and a
// lone surrogate must not derail either search.
TEST(RegExLiterals, LiteralSearchFindsWhatTheEngineFinds) {
    struct Case {
        std::u16string literal;
        bool caseless;
        std::u16string text;
    } cases[] = {
        {u"/*", false, u"a /* b */ /*/ c"},
        {u"aa", false, u"aaaa a"},
        {u"\u0444\u0430", false, u"\u0424\u0430 \u0444\u0430 \u0444\u0410"},
        {u"<B>", true, u"<b> <B> <\u212A> <p>"},
        {u"kiss", true, u"KISS \u212Ai\u017F\u017F Ki\u017Fs kis"},
        {u"#", true, u"#"},
        {u"x", false, u""},
        {u"abc", false, u"ab"},
        {u"a", false, u"b \U0001F600 a \xD800 a"},
        {u"*/", false, u"/* a comment running on past * / and / *, to its end */ x"},
        {u"sk", true, u"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\u017F\u212A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LiteralFinds(c.literal, c.caseless, c.text), EngineFinds(c.literal, c.caseless, c.text))
            << Utf8(c.literal) << " in " << Utf8(c.text);
    // Each caseless printable ASCII character over the whole basic plane.
    std::u16string plane;
    // Surrogates are left out so that no two neighbours form a pair. Below them, character c
    // stands at index c - 1, so U+212A is at 8489.
    for (char32_t c = 1; c < 0x10000; ++c)
        if (c < 0xD800 || c > 0xDFFF) plane += static_cast<char16_t>(c);
    const int32_t len = static_cast<int32_t>(plane.size());
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        const std::u16string literal(1, c);
        const std::u16string lower(1, c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c);
        TRegExpr re;
        re.Expression = std::u16string_view(u"\\^$.|?*+()[]{}").find(c) != std::u16string_view::npos
                            ? u"\\" + literal
                            : literal;
        re.ModifierI = true;
        // Steps from hit to hit, since trying every offset of some 63,000 characters for each
        // literal would be slow. For 'k' the hits are 'K' at 74, 'k' at 106 and the Kelvin sign at
        // 8489, then -1 ends the loop.
        for (int32_t from = 0; from <= len;) {
            const int32_t p = FindPlainLiteral(plane.data(), len, from, lower, true);
            const bool found = re.Exec(plane.data(), len, from);
            ASSERT_EQ(p, found ? re.MatchPos : -1) << char(c) << " from " << from;
            if (p < 0) break;
            from = p + 1;
        }
    }
}

// Each start is the key's first match from where the search starts; where the first match of an earlier
// key lies further on, a later key's earlier match opens its range first.
TEST(RegExHighlighter, LiteralStartAndStopExpressionsSearchedAsTextOrByTheEngineAlike) {
    const SSKey block{u"/\\*", u"\\*/", kCase, 'C'};
    const SSKey line{u"//", u"", kCase, 'L', 0, 0, SSOpt(ssoParStop)};
    const SSKey quote{u"\"", u"\"", kCase, 'S', 0, 0, SSOpt(ssoParStop)};
    // Both this key and the next match at "<b>", and the one listed first wins: {bold, tag} gives
    // B over that range, {tag, bold} gives T.
    const SSKey bold{u"<B>", u"</b>", 0, 'B'};
    const SSKey tag{u"<\\w+>", u"</\\w+>", kCase, 'T'};
    const SSKey kelvin{u"k", u";", 0, 'K'};
    const SSKey inner{u"\\(", u"\\)", kCase, 'I', 'C'};
    struct Case {
        std::vector<SSKey> keys;
        std::u16string text;
        const char* want;
    } cases[] = {
        {{block, line}, u"a // b /* c */", "..LLLLLLLLLLLL"},
        {{block, line}, u"a /* b // c */ d", "..CCCCCCCCCCCC.."},
        {{block, line}, u"a /* b\r\nc */ d // e", "..CCCC|CCCC...LLLL"},
        {{quote, block}, u"\"a /* b\" /* \" */", "SSSSSSSS.CCCCCCC"},
        {{bold, tag}, u"x<b>y</B>z<i>w</i>", ".BBBBBBBB.TTTTTTTT"},
        {{tag, bold}, u"x<b>y</B>z<i>w</i>", ".TTTTTTTT.TTTTTTTT"},
        {{kelvin}, u"a\u212Ab;c K;d", ".KKK..KK."},
        {{block, inner}, u"(a) /* (b) */ (c)", "....CCCIIICCC...."},
    };
    for (const Case& c : cases) {
        const std::string asText = Ranges(c.keys, c.text, true);
        EXPECT_EQ(asText, Ranges(c.keys, c.text, false)) << Utf8(c.text);
        // Agreement alone would also hold if both scans were wrong in the same way, so the
        // contexts are checked against a written-out result too.
        EXPECT_EQ(asText.substr(0, asText.find('\n')), c.want) << Utf8(c.text);
    }
    // Random key lists, literals beside expressions, in either case, on random text of several paragraphs.
    const SSKey pool[] = {block,
                          line,
                          quote,
                          bold,
                          tag,
                          kelvin,
                          inner,
                          {u"'", u"'", kCase, 'Q'},
                          {u"a+", u"b", kCase, 'R'},
                          {u"ab", u"BA", 0, 'A'},
                          {u"\\bk", u"\\s", 0, 'W', 0, 0, SSOpt(ssoParStop)},
                          {u"\\(", u"", kCase, 'D', 0, 0, SSOpt(ssoDelStop)}};
    const std::u16string letters = u"abAB<>/*\"'k\u212A( );";
    // The fixed seed repeats the same rounds on each run. The generator's numbers are set by the
    // standard but the distribution's are not, so another standard library may draw other lists.
    std::mt19937 rng(3);
    for (int round = 0; round < 200; ++round) {
        std::vector<SSKey> keys;
        // Keys are drawn with replacement, so a list may hold the same key twice.
        for (int n = std::uniform_int_distribution<int>(1, 4)(rng); n > 0; --n)
            keys.push_back(pool[rng() % std::size(pool)]);
        std::u16string text;
        for (int n = 0; n < 40; ++n) {
            // A break comes before about one letter in twelve, some three per text, and may open
            // the text or follow another break, which gives empty paragraphs.
            if (rng() % 12 == 0) text += u"\r\n";
            text += letters[rng() % letters.size()];
        }
        ASSERT_EQ(Ranges(keys, text, true), Ranges(keys, text, false)) << "round " << round;
    }
}
