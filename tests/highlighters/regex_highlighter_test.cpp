// The regular-expression highlighter: modifiers, rebuilding after changes, and bad expressions.
#include "HighlightDump.h"
#include "VelaMemo/highlighters/RegExHilit.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace vela;
using namespace vela::test;

namespace {

// Whether the expression matches the whole text with the given modifiers.
bool Matches(const char16_t* expr, const char16_t* text, bool i = false, bool x = false, bool r = false) {
    // Exec searches, so the position and length are checked afterwards. Only the match the engine
    // picks first counts: "a|ab" on "ab" stops after one character and gives false, although the
    // other branch would cover the text.
    TRegExpr re;
    re.Expression = expr;
    re.ModifierI = i;
    re.ModifierX = x;
    re.ModifierR = r;
    const std::u16string t(text);
    return re.Exec(t.data(), static_cast<int32_t>(t.size()), 0) && re.MatchPos == 0 &&
           re.MatchLen == static_cast<int32_t>(t.size());
}

} // namespace

TEST(RegExpr, ModifiersMapToTheEngineOptions) {
    // Rows that differ in a single flag show that flag's effect: the first two differ only in i,
    // the two with the same Cyrillic range and text only in r.
    struct Case {
        const char16_t *expr, *text;
        bool i, x, r, want;
    } cases[] = {
        {u"abc", u"ABC", false, false, false, false},
        {u"abc", u"ABC", true, false, false, true},
        {u"a b c # letters", u"abc", false, true, false, true},
        {u"[\u0430-\u044F]+", u"\u0451\u0436", false, false, false, false}, // yo lies outside a-ya
        {u"[\u0430-\u044F]+", u"\u0451\u0436", false, false, true, true},
        {u"[\u0410-\u042F]", u"\u0401", false, false, true, true},
        {u"\\w+", u"\u00E9t\u00E9", false, false, false, true}, // letters beyond ASCII are word characters
    };
    for (const Case& c : cases)
        EXPECT_EQ(Matches(c.expr, c.text, c.i, c.x, c.r), c.want) << std::string(c.expr, c.expr + 3);
    // With ModifierG off the quantifier is lazy: "a+" is content with one character, where a
    // greedy one would take all three.
    TRegExpr lazy;
    lazy.Expression = u"a+";
    lazy.ModifierG = false;
    ASSERT_TRUE(lazy.Exec(u"aaa", 3, 0));
    EXPECT_EQ(lazy.MatchLen, 1);
}

// One expression object matched again after each change: the new expression or modifier is in force.
TEST(RegExpr, EveryChangeBetweenMatchesTakesEffect) {
    TRegExpr re;
    // Positions the results below refer to: "Ab" at 3, the yo at 5, "aab" from 7 to 9.
    const std::u16string t = u"xx Ab\u0451 aab";
    // The position and length are read only after a successful match; the pair (-1, 0) stands for
    // none.
    auto match = [&] {
        return re.Exec(t.data(), static_cast<int32_t>(t.size()), 0) ? std::pair(re.MatchPos, re.MatchLen)
                                                                    : std::pair(-1, 0);
    };
    re.Expression = u"ab";
    EXPECT_EQ(match(), std::pair(8, 2));
    re.ModifierI = true;
    EXPECT_EQ(match(), std::pair(3, 2));
    re.Expression = u"a+b";
    EXPECT_EQ(match(), std::pair(3, 2));
    // Neither an assignment nor a new length gives this change away, so the object has to notice
    // the altered content. The expression is now "x+b", and the only x's are followed by a blank.
    re.Expression[0] = u'x'; // changed in place, same length
    EXPECT_EQ(match(), std::pair(-1, 0));
    // Without ModifierX the blanks would have to occur in the text. ModifierI is still on from
    // above, which is why "Ab" at 3 matches.
    re.Expression = u"a + b";
    re.ModifierX = true;
    EXPECT_EQ(match(), std::pair(3, 2));
    re.Expression = u"a+";
    re.ModifierX = false;
    re.ModifierG = false;
    EXPECT_EQ(match(), std::pair(3, 1));
    re.Expression = u"[\u0430-\u044F]";
    EXPECT_EQ(match(), std::pair(-1, 0));
    re.ModifierR = true;
    EXPECT_EQ(match(), std::pair(5, 1));
}

// A match anchored at an offset is the one a search from that offset finds when it begins there, after
// any change of the expression or modifiers too.
TEST(RegExpr, AnchoredMatchIsTheSearchsMatchWhereItBegins) {
    // The text is passed whole with an offset, so lookbehind and word boundaries can see the
    // characters before the offset.
    const std::u16string text = u"xaab AB xa 12x a@b.c \u00E9ab ab";
    const int32_t len = static_cast<int32_t>(text.size());
    const struct {
        const char16_t* expr;
        bool i;
    } cases[] = {{u"a+", false},           {u"ab", true},           {u"\\bab", false}, {u"(?<=x)a", false},
                 {u"a|ab", false},         {u"\\d+(?=x)", false},   {u"x*", false},    {u"\\Ga", false},
                 {u"[\\w.]+@\\w+", false}, {u"(*COMMIT)ab", false}, {u"b\\b", true}};
    // Two objects, so that the position and length left by one call cannot pass for the result of
    // the other.
    TRegExpr re, search;
    for (const auto& c : cases) {
        re.Expression = search.Expression = c.expr;
        re.ModifierI = search.ModifierI = c.i;
        // The end of the text is included, where "x*" still has an empty match.
        for (int32_t at = 0; at <= len; ++at) {
            // For "a+" the search from 0 finds position 1, so an anchored match at 0 must fail;
            // from 1 it finds "aa" right there, from 2 the single "a".
            const bool found = search.Exec(text.data(), len, at) && search.MatchPos == at;
            // The label takes three characters, which for "a+" includes the terminating zero; an
            // expression in the table needs at least two.
            ASSERT_EQ(re.ExecAt(text.data(), len, at), found)
                << std::string(c.expr, c.expr + 3) << " at " << at;
            if (found) {
                EXPECT_EQ(re.MatchLen, search.MatchLen) << std::string(c.expr, c.expr + 3) << " at " << at;
            }
        }
    }
}

TEST(RegExHighlighter, KeywordChangesRebuildTheExpressions) {
    TRegExHighlighter h(nullptr);
    h.Keywords()->AddExtKeyWord(u"\\d+", WordOpt(woWholeWordsOnly), 1, 'N', 0, 0, 0, clKeyNone, 0xFF);
    HlMemo memo;
    memo.SetHighlighter(&h);
    LoadText(memo, u"a 12 b3");
    ParseAll(memo);
    EXPECT_EQ(Contexts(memo, 0), "..NN...");
    // Only the text of the keyword changes; the options and the context 'N' stay, so the new match
    // at "b3" shows as N too.
    h.Keywords()->setKeywords(0, u"[a-z]\\d");
    memo.ReApplyKeywords();
    ParseAll(memo);
    EXPECT_EQ(Contexts(memo, 0), ".....NN");
    memo.SetHighlighter(nullptr);
}

TEST(RegExHighlighter, InvalidExpressionRaisesNamingItTheOffsetAndTheMessage) {
    TRegExHighlighter h(nullptr);
    // A valid expression comes first, so the message has to name the right one of the two.
    h.Keywords()->AddExtKeyWord(u"ok", 0, 1, 'K', 0, 0, 0, clKeyNone, 0xFF);
    h.Keywords()->AddExtKeyWord(u"ab(c", 0, 1, 'B', 0, 0, 0, clKeyNone, 0xFF);
    try {
        // The expressions are compiled here, without a memo. The expected offset 4 is the end of
        // "ab(c", where the parenthesis is still open.
        h.AcquireKeys();
        FAIL() << "no exception";
    } catch (const tk::Exception& e) {
        const std::string m = tk::UnicodeToUtf8(e.Message());
        EXPECT_NE(m.find("\"ab(c\""), std::string::npos) << m;
        EXPECT_NE(m.find("offset 4"), std::string::npos) << m;
        EXPECT_NE(m.find("missing closing parenthesis"), std::string::npos) << m;
    }
    // The control stays usable: once the expression is mended the text is highlighted.
    HlMemo memo;
    // Attaching the highlighter and loading the text must not raise; the error is due only when
    // the text is parsed.
    memo.SetHighlighter(&h);
    LoadText(memo, u"ok abc");
    EXPECT_THROW(ParseAll(memo), tk::Exception);
    h.Keywords()->setKeywords(1, u"ab(c)");
    // Needed after a keyword has changed, before the text is parsed again.
    memo.ReApplyKeywords();
    ParseAll(memo);
    EXPECT_EQ(Contexts(memo, 0), "KK.BBB");
    memo.SetHighlighter(nullptr);
}

TEST(RegExpr, CatastrophicBacktrackingStopsAtTheMatchLimit) {
    TRegExpr re;
    re.Expression = u"(a|aa)+$";
    // The JIT and the interpreter both honour the limit; PCRE2 may also spot the futile search itself.
    re.ModifierG = true;
    // The final '!' keeps "$" from ever holding, so plain backtracking would try each way of
    // splitting the run into ones and twos: 165,580,141 for forty letters, from the first position
    // alone.
    std::u16string text(40, u'a');
    text += u'!';
    const auto t0 = std::chrono::steady_clock::now();
    // Returning false would not do: giving up must be reported as an exception, not passed off as
    // "no match".
    bool raised = false;
    try {
        re.Exec(text.data(), static_cast<int32_t>(text.size()), 0);
    } catch (const tk::Exception& e) {
        raised = true;
        EXPECT_NE(tk::UnicodeToUtf8(e.Message()).find("(a|aa)+$"), std::string::npos);
    }
    EXPECT_TRUE(raised);
    // Bounds the time as well, since an exception raised only after a long wait would still freeze
    // an editor.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}
