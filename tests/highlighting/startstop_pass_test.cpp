/*
 * Tests how start/stop keys turn text into marked ranges. The table test adds keys, parses and
 * compares contexts, one character per text character with '|' between paragraphs. The step tests
 * parse only part of the text, edit it or lay down styles by hand with SetDynStyleP. A range still
 * open at the end of a paragraph travels on through the start attribute of the next one, so
 * several tests look at that attribute and at the vmpSSDone flag.
 */
#include "HlFixture.h"

#include <gtest/gtest.h>

using namespace vela;
using namespace vela::test;

namespace {

constexpr TWordOptions kWhole = WordOpt(woWholeWordsOnly);

// With endAtPar the range also closes at the paragraph end, which is its only way to close when
// stop is empty.
struct Key {
    const char16_t* start;
    const char16_t* stop;
    char ctx;
    bool endAtPar;
    TWordOptions options = 0;
};

struct RangeCase {
    const char* name;
    std::vector<Key> keys;
    const char* text;
    const char* contexts;
};

// Keys are added in the given order, which matters for keys with a common start: the later one
// takes over where the earlier one stops.
void AddKeys(HlMemo& memo, const std::vector<Key>& keys) {
    for (const Key& k : keys)
        memo.StartStopKeys()->AddStartStopKey(k.start, k.stop, k.options, 0, k.ctx, 0, clKeyNone, 0x808080,
                                              k.endAtPar);
}

class StartStopPass : public testing::TestWithParam<RangeCase> {};

const std::vector<Key> kC = {{u"/*", u"*/", 'C', false}, {u"//", u"", 'L', true}, {u"\"", u"\"", 'S', true}};

} // namespace

TEST_P(StartStopPass, MarksTheExpectedRanges) {
    const RangeCase& c = GetParam();
    auto memo = MemoWith(c.text);
    AddKeys(*memo, c.keys);
    ParseAll(*memo);
    EXPECT_EQ(AllContexts(*memo), c.contexts);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartStopPass,
    testing::Values(RangeCase{"BlockComment", kC, "a /* b */ c", "..CCCCCCC.."},
                    RangeCase{"AcrossParagraphs", kC, "a /* b\r\nc\r\nd */ e", "..CCCC|C|CCCC.."},
                    RangeCase{"StopMayNotOverlapItsStart", kC, "/*/ x */", "CCCCCCCC"},
                    RangeCase{"LineCommentEndsAtParagraphEnd", kC, "a // b /*\r\nc", "..LLLLLLL|."},
                    RangeCase{"StringsAndCommentsDoNotNest", kC, "\"/*\" /* \" */ x", "SSSS.CCCCCCC.."},
                    RangeCase{"OpenStringEndsAtParagraphEnd", kC, "\"abc\r\nd", "SSSS|."},
                    RangeCase{"ReopenRightAfterStop", kC, "/**//* x */", "CCCCCCCCCCC"},
                    // Keys of letters without woMatchCase match in any case; a whole-word stop followed by
                    // a letter is passed over.
                    RangeCase{"CaseFreeWholeWordKeys",
                              {{u"begin", u"end", 'B', false, kWhole}},
                              "begin a endx END b",
                              "BBBBBBBBBBBBBBBB.."},
                    // Two keys sharing a start key: the second continues the range where the first one stops.
                    RangeCase{"ChainContinues",
                              {{u"<", u">", 'A', false}, {u"<", u"/", 'B', false}},
                              "x<a>b/y",
                              ".AAABB."},
                    RangeCase{"WholeWordKeys",
                              {{u"rem", u"end", 'R', false, kWhole}},
                              "remx rem a endx end z",
                              ".....RRRRRRRRRRRRRR.."}),
    [](const testing::TestParamInfo<RangeCase>& i) { return i.param.name; });

TEST(StartStopPassSteps, OpenRangeReachesTheNextParagraphOnlyWhenAsked) {
    auto memo = MemoWith("a\r\nb /* c\r\nd\r\ne");
    AddKeys(*memo, kC);
    // Parses up to and including paragraph 1, which is where the comment opens.
    memo->ParseStartStopNow(1);
    TParagraphsList& pars = *memo->IParList();
    // The range carries over into the start attribute of paragraph 2, which is not parsed yet.
    EXPECT_EQ(int32_t(GetStartDynAttrib(*pars.Par(2))->Context), 'C');
    // Its opening key lies in the paragraph before: none of the carried range's characters here belong to it.
    EXPECT_EQ(int32_t(GetStartDynAttrib(*pars.Par(2))->StartKlen), 0);
    EXPECT_FALSE(pars.Par(2)->ParState.Contains(vmpSSDone));
    EXPECT_TRUE(pars.Par(1)->ParState.Contains(vmpSSDone));
    // The carry-over goes just one paragraph ahead. Comparing addresses shows that paragraph 3
    // still uses the shared default record and not a copy of it.
    EXPECT_EQ(GetStartDynAttrib(*pars.Par(3)), &DefaultDynInfo);
    memo->ParseStartStopNow(3);
    EXPECT_EQ(AllContexts(*memo), ".|..CCCC|C|C");
}

TEST(StartStopPassSteps, ClosingARangeEndsTheCarryOver) {
    auto memo = MemoWith("/* a\r\nb\r\nc");
    AddKeys(*memo, kC);
    ParseAll(*memo);
    EXPECT_EQ(AllContexts(*memo), "CCCC|C|C");
    EditAndReparse(*memo, 4, 4, u"*/");
    ParseAll(*memo);
    EXPECT_EQ(AllContexts(*memo), "CCCCCC|.|.");
    // Equal contexts would not be enough here: the paragraph has to be back on the shared default
    // record.
    EXPECT_EQ(GetStartDynAttrib(*memo->IParList()->Par(2)), &DefaultDynInfo);
}

TEST(StartStopPassSteps, NoStartKeyWhereLevel15IsInEffect) {
    auto memo = MemoWith("ab /* c */");
    AddKeys(*memo, kC);
    DynInfoRec deep = DefaultDynInfo;
    deep.DynStyle = vmdsKeyed;
    deep.Context = 'D';
    deep.Level = vmMaxKeyLevel;
    // A record at the highest level has a key index for each level, so the whole array is filled.
    for (int16_t& k : deep.KeyIndex) k = 0;
    TVelaNavigator a(memo.get()), b(memo.get());
    b.SetPos(10);
    SetDynStyleP(*memo->IParList(), a, b, deep, true, false);
    // Both navigators were handed to SetDynStyleP, so they are placed again before the search.
    // FindStart is called directly because a full parse could clear the style laid down above.
    a.SetPos(0);
    b.SetPos(10);
    EXPECT_FALSE(FindStart(a, b));
    EXPECT_EQ(AllContexts(*memo), "DDDDDDDDDD");
}

TEST(StartStopPassSteps, SwitchedOffKeysLeaveThePlainText) {
    auto memo = MemoWith("/* a */");
    AddKeys(*memo, kC);
    // Switched off before the first parse, with keys present that would otherwise mark the whole
    // text.
    memo->SetApplyStartStopKeys(false);
    ParseAll(*memo);
    EXPECT_EQ(AllContexts(*memo), ".......");
}

// Styles that the keys did not make stay through a parse, whatever their level field holds: a fixed
// style is not content-dependent, so its level counts as none.
TEST(StartStopPassSteps, FixedStylesSurviveTheParse) {
    // Runs without keys as well, since the parse must leave the fixed style alone in both cases.
    for (bool withKeys : {false, true}) {
        auto memo = MemoWith("ab cd /* x */");
        if (withKeys) AddKeys(*memo, kC);
        DynInfoRec fixed = DefaultDynInfo;
        // A style number other than vmdsKeyed is what makes this record a fixed one. Level 0 below
        // would mean a real key level in a keyed record.
        fixed.DynStyle = 1;
        fixed.Context = 'F';
        fixed.Level = 0;
        TVelaNavigator a(memo.get()), b(memo.get());
        // Covers "ab" only. The comment begins at 6, so the fixed style and the range do not
        // touch.
        b.SetPos(2);
        SetDynStyleP(*memo->IParList(), a, b, fixed, true, false);
        ParseAll(*memo);
        EXPECT_EQ(AllContexts(*memo), withKeys ? "FF....CCCCCCC" : "FF...........") << withKeys;
    }
}
