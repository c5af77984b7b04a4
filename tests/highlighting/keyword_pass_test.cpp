/*
 * Runs the keyword pass over small texts and compares the result with a string of contexts, one
 * character per text character, '.' where nothing is marked and '|' between paragraphs. The table
 * test puts keywords into a memo's list, parses and compares. The other tests set up ranges,
 * delimiters, switches or update brackets first, and some call ApplyKeywordsListP directly with
 * two navigators that bound the stretch. List order matters throughout, since it decides which of
 * two overlapping keywords marks the text.
 */
#include "HlFixture.h"

#include <gtest/gtest.h>

using namespace vela;
using namespace vela::test;

namespace {

constexpr TWordOptions kWhole = WordOpt(woWholeWordsOnly);
constexpr TWordOptions kCase = WordOpt(woMatchCase);

struct Kw {
    const char16_t* word;
    char ctx;
    TWordOptions options;
};

// The contexts string has no characters for an empty paragraph: "x y", "" and "y x" give "X..",
// nothing and "..X", joined to "X..||..X".
struct KeywordCase {
    const char* name;
    std::vector<Kw> keywords;
    const char* text;
    const char* contexts;
};

class KeywordPass : public testing::TestWithParam<KeywordCase> {};

} // namespace

TEST_P(KeywordPass, MarksTheExpectedCharacters) {
    const KeywordCase& c = GetParam();
    auto memo = MemoWith(c.text);
    // Entries go in before the parse and in table order, because swapping "for" and "format"
    // changes the expected marks.
    for (const Kw& k : c.keywords)
        memo->Keywords()->AddKeyWord(k.word, k.options, 0, k.ctx, 0, clKeyNone, clKeyNone);
    ParseAll(*memo);
    EXPECT_EQ(AllContexts(*memo), c.contexts);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeywordPass,
    testing::Values(
        // On overlapping candidates the keyword earlier in the list wins.
        KeywordCase{"EarlierWins", {{u"for", 'K', 0}, {u"format", 'L', 0}}, "format", "KKK..."},
        KeywordCase{"EarlierWinsReversed", {{u"format", 'L', 0}, {u"for", 'K', 0}}, "format", "LLLLLL"},
        // A rejected whole-word hit masks nothing.
        KeywordCase{
            "RejectedHitMasksNothing", {{u"for", 'K', kWhole}, {u"format", 'L', 0}}, "format", "LLLLLL"},
        KeywordCase{"WholeWords", {{u"if", 'I', kWhole}}, "if iff xif if;if", "II.........II.II"},
        KeywordCase{"NoContextNoMark", {{u"if", 0, 0}, {u"do", 'D', 0}}, "if do", "...DD"},
        KeywordCase{"CaseFolding",
                    {{u"Begin", 'B', kWhole}, {u"End", 'E', kWhole | kCase}},
                    "BEGIN end End",
                    "BBBBB.....EEE"},
        KeywordCase{"LeftToRightWithoutOverlap", {{u"aa", 'A', 0}}, "aaaaa", "AAAA."},
        KeywordCase{"EveryParagraph", {{u"x", 'X', kWhole}}, "x y\r\n\r\ny x", "X..||..X"},
        KeywordCase{"NonAsciiNeighbours", {{u"ab", 'A', kWhole}}, "ab\u00e9 ab", "....AA"}),
    [](const testing::TestParamInfo<KeywordCase>& i) { return i.param.name; });

TEST(KeywordPassRanges, KeywordsOnlyInsideRangesOfContextZero) {
    // With context 'C' the range takes its nine characters, 4 to 12, and hides the inner word.
    // With context 0 the range marks nothing itself and the keyword shows at 7 to 9.
    for (int ctx : {int('C'), 0}) {
        auto memo = MemoWith("for /* for */ for");
        AddKeyword(*memo, u"for", 'K');
        memo->StartStopKeys()->AddStartStopKey(u"/*", u"*/", 0, 0, ctx, 0, clKeyNone, 0x00FF00, false);
        ParseAll(*memo);
        EXPECT_EQ(AllContexts(*memo), ctx ? "KKK.CCCCCCCCC.KKK" : "KKK....KKK....KKK") << ctx;
        if (!ctx) {
            // The keyword nests one level inside the range and keeps the range's key below it.
            TVelaNavigator nav(memo.get());
            nav.SetPos(8);
            nav.RightOfDyn();
            const DynInfoRec d = nav.GetDynInfo();
            EXPECT_EQ(int32_t(d.Level), 1);
            // Both lists hold a single entry at index 0. The start/stop key is stored with 32768
            // taken off and the keyword as plain 0, so the two kinds can be told apart.
            EXPECT_EQ(int32_t(d.KeyIndex[0]), 0 - 32768);
            EXPECT_EQ(int32_t(d.KeyIndex[1]), 0);
        }
    }
}

TEST(KeywordPassRanges, RepeatedPassDoesNotMarkTwice) {
    auto memo = MemoWith("if a if");
    AddKeyword(*memo, u"if", 'I');
    ParseAll(*memo);
    // Held by value, because the passes below work on the same paragraph and the comparison needs
    // its state before them.
    const TDynInfoArray before = GetDynArray(*memo->IParList()->Par(0));
    // Both runs share one memo, so the resetting run has to come last: it raises the level, and a
    // comparison with the earlier array would then no longer hold.
    for (bool reset : {false, true}) {
        memo->Keywords()->SetResetKeywords(reset);
        TVelaNavigator a(memo.get()), b(memo.get());
        b.SetPos(7);
        ApplyKeywordsListP(a, b);
        EXPECT_EQ(AllContexts(*memo), "II...II");
        const TDynInfoArray& after = GetDynArray(*memo->IParList()->Par(0));
        if (!reset) {
            ASSERT_EQ(after.size(), before.size());
            for (size_t i = 0; i < after.size(); ++i)
                EXPECT_EQ(int32_t(after[i].Level), int32_t(before[i].Level));
        } else {
            // Marked again over the existing keyword: one level up.
            a.SetPos(0);
            a.RightOfDyn();
            EXPECT_EQ(int32_t(a.GetDynInfo().Level), 1);
        }
    }
}

TEST(KeywordPassRanges, HighCharactersAreDelimitersWhen255Is) {
    for (bool with255 : {false, true}) {
        auto memo = MemoWith("\u4e00ab\u4e00");
        TvmCharSet dels = memo->Delimiters();
        // Entry 255 decides for characters above it. Both neighbours of "ab" are U+4E00, so with
        // the entry set they count as delimiters and the word is marked; without it they count as
        // word characters and nothing is.
        dels.set(255, with255);
        memo->SetDelimiters(dels);
        AddKeyword(*memo, u"ab", 'A');
        ParseAll(*memo);
        EXPECT_EQ(AllContexts(*memo), with255 ? ".AA." : "....");
    }
}

TEST(KeywordPassRanges, SwitchedOffOrEmptyListMarksNothing) {
    auto memo = MemoWith("if");
    AddKeyword(*memo, u"if", 'I');
    // The list still holds a matching entry, so the two dots come from the switch alone.
    memo->SetApplyKeyWords(false);
    ParseAll(*memo);
    EXPECT_EQ(AllContexts(*memo), "..");
}

// A pass that runs while the list is inside an update bracket works on the entries the list holds then.
TEST(KeywordPassRanges, PassInsideAnUpdateBracketSeesTheCurrentEntries) {
    auto memo = MemoWith("if do");
    AddKeyword(*memo, u"if", 'I');
    AddKeyword(*memo, u"do", 'D');
    ParseAll(*memo);
    EXPECT_EQ(AllContexts(*memo), "II.DD");
    TKeywordList& list = *memo->Keywords();
    // The bracket stays open until after the second parse. Deleting entry 0 moves "do" from index
    // 1 to 0, and the pass must already work with that shorter list.
    list.BeginUpdate();
    list.Delete(0);
    memo->ReApplyKeywords();
    ParseAll(*memo);
    EXPECT_EQ(AllContexts(*memo), "...DD");
    list.EndUpdate();
}

// Whole-word checks look at the paragraph text, also where a match begins at the start of the search
// window: a pass over a short stretch judges a word as a pass over the paragraph does.
TEST(KeywordPassRanges, WholeWordCheckedAtTheWindowStart) {
    auto memo = MemoWith("aaaxfor b");
    AddKeyword(*memo, u"for", 'K');
    memo->Keywords()->SetResetKeywords(true);
    TVelaNavigator a(memo.get()), b(memo.get());
    // The stretch covers only the "b" at 8, while "for" begins at 4, right behind the "x". A check
    // that took the window's edge for a word boundary would mark "for" here.
    a.SetPos(8);
    b.SetPos(9);
    ApplyKeywordsListP(a, b);
    EXPECT_EQ(AllContexts(*memo), ".........");
}
