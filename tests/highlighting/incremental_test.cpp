// Incremental parsing must give what a fresh parse of the same text gives: random edits of texts full of
// keys, each followed by the re-parse of the edited stretch, compared character by character.
#include "HlFixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace vela;
using namespace vela::test;

namespace {

void Configure(HlMemo& memo) {
    TStartStopKeyList& ss = *memo.StartStopKeys();
    ss.AddStartStopKey(u"/*", u"*/", 0, 2, 'C', 0, clKeyNone, 0x808080, false);
    ss.AddStartStopKey(u"//", u"", 0, 2, 'L', 0, clKeyNone, 0x008000, true);
    ss.AddStartStopKey(u"\"", u"\"", 0, 0, 'S', 0, 0xFFFF00, clKeyNone, true);
    ss.AddStartStopKey(u"rem", u"end", WordOpt(woWholeWordsOnly), 0, 0, 0, 0xFF, clKeyNone, false);
    AddKeyword(memo, u"for", 'K');
    AddKeyword(memo, u"if", 'I');
    AddKeyword(memo, u"Else", 'E', 0); // partial words, without case
    AddKeyword(memo, u"xx", 'X', WordOpt(woMatchCase));
    // Two keys sharing a start key: the second continues where the first one stops.
    ss.AddStartStopKey(u"<", u">", 0, 0, 'A', 0, 0xFF, clKeyNone, false);
    ss.AddStartStopKey(u"<", u"/", 0, 0, 'B', 0, 0xFF, clKeyNone, false);
    ss.AddStartStopKey(u"#", u"", WordOpt(woWholeWordsOnly), 0, 'H', 0, 0xFF, clKeyNone, true);
}

const char16_t* const kTokens[] = {u"/*", u"*/",  u"//",  u"\"",   u"for", u"if", u"else",
                                   u"xx", u"rem", u"end", u" ",    u" ",   u"<",  u">",
                                   u"#",  u"a",   u";",   u"\r\n", u"*",   u"/",  u"x"};

std::u16string RandomText(std::mt19937& rng, int tokens) {
    std::u16string s;
    std::uniform_int_distribution<size_t> pick(0, std::size(kTokens) - 1);
    for (int i = 0; i < tokens; ++i) s += kTokens[pick(rng)];
    return s;
}

// Positions never fall between the two characters of a break.
int32_t Snap(const std::u16string& text, int32_t pos) {
    return pos > 0 && pos < static_cast<int32_t>(text.size()) && text[pos - 1] == u'\r' && text[pos] == u'\n'
               ? pos - 1
               : pos;
}

std::string Describe(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out += c == u'\r' ? std::string("\\r") : c == u'\n' ? std::string("\\n") : std::string(1, char(c));
    return out;
}

// Runs one seeded session; returns an empty string or the first difference found.
std::string RunSession(uint32_t seed, int edits) {
    std::mt19937 rng(seed);
    std::u16string text = RandomText(rng, 24);
    HlMemo memo;
    Configure(memo);
    LoadText(memo, text);
    ParseAll(memo);
    for (int step = 0; step < edits; ++step) {
        const int32_t len = static_cast<int32_t>(text.size());
        int32_t from = Snap(text, std::uniform_int_distribution<int32_t>(0, len)(rng));
        int32_t to = Snap(text, std::min(len, from + std::uniform_int_distribution<int32_t>(0, 3)(rng)));
        const std::u16string insert = RandomText(rng, std::uniform_int_distribution<int>(0, 2)(rng));
        const std::u16string before = text;
        text.replace(from, to - from, insert);
        EditAndReparse(memo, from, to, insert);
        ParseAll(memo);
        CheckStoreInvariants(*memo.IParList());

        HlMemo fresh;
        Configure(fresh);
        LoadText(fresh, text);
        ParseAll(fresh);
        if (Attributes(memo) != Attributes(fresh))
            return "seed " + std::to_string(seed) + " step " + std::to_string(step) + ": \"" +
                   Describe(before) + "\" [" + std::to_string(from) + "," + std::to_string(to) + ") -> \"" +
                   Describe(insert) + "\"\n  got  " + AllContexts(memo) + "\n  want " + AllContexts(fresh);
    }
    return {};
}

} // namespace

// Edits that once parsed differently from a fresh parse.
struct Regression {
    const char* name;
    const char16_t* text;
    int32_t from, to;
    const char16_t* insert;
};

class IncrementalRegression : public testing::TestWithParam<Regression> {};

TEST_P(IncrementalRegression, MatchesAFreshParse) {
    const Regression& r = GetParam();
    std::u16string text = r.text;
    HlMemo memo;
    Configure(memo);
    LoadText(memo, text);
    ParseAll(memo);
    EditAndReparse(memo, r.from, r.to, r.insert);
    ParseAll(memo);
    text.replace(r.from, r.to - r.from, r.insert);
    HlMemo fresh;
    Configure(fresh);
    LoadText(fresh, text);
    ParseAll(fresh);
    EXPECT_EQ(AllContexts(memo), AllContexts(fresh));
    EXPECT_TRUE(Attributes(memo) == Attributes(fresh));
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, IncrementalRegression,
    testing::Values(
        // A stop typed into a range that had just reopened right after its old stop.
        Regression{"StopOverlapsAReopeningKey", u"elsefor/for*end re/**//*/for*aforfor*/;else*/\"rem/*", 21,
                   21, u"xif"},
        // The stop of a range continued after a nested keyword (a restored copy carries no start key).
        Regression{"StopAfterNestedKeyword", u"*remxxforxaxxelse rem else/*/*\r\n;\"//f;else*/ /*", 44, 44,
                   u"end"},
        // A keyword ending right at the start of a re-parsed stretch that begins inside a range.
        Regression{"KeywordEndsAtTheStretchStart", u"aelse ifend/\r\n/*e/x/ /*xm*i*/\r\nre*/\"foxxend", 8, 9,
                   u"/*if"},
        // The character before a whole-word stop key changed, the key itself lies after the edit.
        Regression{"WordCheckBeforeAStopKey", u"for;rem\r\nfor*remxa ifaxfor end//elseremendx elasexx", 26,
                   27, u"/*/*"},
        // An edit inside a stop key whose range's closing length was reset by a nested keyword.
        Regression{"EditInsideAStopKey", u"rem\r\n//a\"\r\n if  a*/ ///*if;end/*aelse\r\nif\r\n", 27, 28,
                   u"*/"},
        // A range carried in from an earlier paragraph has no opening key in this one.
        Regression{"CarriedRangeHasNoKeyHere", u"*/\r\nrema*/rem\r\nif/end elsefora*;*else\";/else\"*/", 20,
                   20, u""},
        // A stop key that only becomes whole once the text after it is deleted.
        Regression{"DeletionCompletesAStopWord",
                   u"rem///a* */xx;end*/x;\"\r\n/**/*\r\nxx//for \"else*\r\n/*/*", 17, 20, u""},
        // An edit inside the continuation of a chained range.
        Regression{"InsideAChainContinuation", u"if>m\r\n>/f#<xxxa///emreforarem >// /*else*<end/**<;", 32,
                   32, u"if "},
        // Re-parsing from a keyword keeps the entry that ends the keyword before it.
        Regression{"KeywordRightAfterKeyword", u"<>  # felsend;*/#xxxxxx//*/elserem *//*else\r\n*/end", 40,
                   42, u""}),
    [](const testing::TestParamInfo<Regression>& i) { return i.param.name; });

TEST(IncrementalParse, RandomEditsMatchAFreshParse) {
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        const std::string failure = RunSession(seed, 25);
        ASSERT_TRUE(failure.empty()) << failure;
    }
}
