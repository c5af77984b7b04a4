// The control's highlighting face: its upper-case cache, what an edit re-parses, delimiter changes.
#include "HlFixture.h"

#include <gtest/gtest.h>

using namespace vela;
using namespace vela::test;

TEST(MemoKeys, UpperCaseCacheAnswersEveryWindow) {
    auto memo = MemoWith("abcdefghijklmnopqrstuvwxyz\r\nsecond");
    memo->SetUpperCaseType(vmuAscii);
    const std::u16string whole = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Requests inside, growing right, growing left, apart, and in another paragraph.
    struct Req {
        int32_t par, start, len;
    } reqs[] = {{0, 5, 3},  {0, 6, 2}, {0, 8, 4}, {0, 2, 4}, {0, 0, 26},
                {0, 20, 6}, {0, 1, 2}, {1, 2, 3}, {0, 3, 3}};
    for (const Req& r : reqs) {
        const char16_t* up = memo->GetUpText(nullptr, r.par, r.start, r.len);
        const std::u16string want = r.par == 0 ? whole.substr(r.start, r.len) : std::u16string(u"COND");
        EXPECT_EQ(std::u16string(up, r.len), want.substr(0, r.len))
            << r.par << " " << r.start << " " << r.len;
    }
}

TEST(MemoKeys, OneCharacterEditReparsesOnlyItsParagraph) {
    std::string text;
    for (int i = 0; i < 30; ++i) text += "for x /* c */ y // z\r\n";
    text += "end";
    auto memo = MemoWith(text);
    AddKeyword(*memo, u"for", 'K');
    memo->StartStopKeys()->AddStartStopKey(u"/*", u"*/", 0, 0, 'C', 0, clKeyNone, clKeyNone, false);
    memo->StartStopKeys()->AddStartStopKey(u"//", u"", 0, 0, 'L', 0, clKeyNone, clKeyNone, true);
    ParseAll(*memo);
    TParagraphsList& pars = *memo->IParList();
    const int32_t p10 = pars.Par(10)->StartOffset;

    EditAndReparse(*memo, p10 + 4, p10 + 5, u"w"); // "x" -> "w"
    EXPECT_EQ(pars.fLastStartStopParsed, 10);
    for (int p = 11; p < pars.Count(); ++p) {
        EXPECT_TRUE(pars.Par(p)->ParState.Contains(vmpSSDone)) << p;
        EXPECT_TRUE(pars.Par(p)->ParState.Contains(vmpKeywDone)) << p;
    }
    EXPECT_EQ(Contexts(*memo, 10), "KKK...CCCCCCC...LLLL");

    // Opening a comment that stays open changes the paragraph's end: the next paragraph is due again.
    EditAndReparse(*memo, p10 + 16, p10 + 18, u"/*"); // "//" -> "/*"
    EXPECT_FALSE(pars.Par(11)->ParState.Contains(vmpSSDone));
    EXPECT_TRUE(pars.Par(12)->ParState.Contains(vmpSSDone));
    ParseAll(*memo);
    EXPECT_EQ(Contexts(*memo, 10), "KKK...CCCCCCC...CCCC");
    EXPECT_EQ(Contexts(*memo, 11), "CCCCCCCCCCCCC...LLLL");
}

// Paragraphs not parsed yet are parsed in one run, and each hands its end on as a pass over it alone
// would: a paragraph whose start changes is laid out again and joins the update range, one whose start
// stays keeps its layout and its own start record.
TEST(MemoKeys, ARunOfParagraphsHandsEachChangedEndOn) {
    auto memo = MemoWith("a /* b\r\nc\r\nd */ e\r\nf\r\ng");
    memo->StartStopKeys()->AddStartStopKey(u"/*", u"*/", 0, 0, 'C', 0, clKeyNone, clKeyNone, false);
    TParagraphsList& pars = *memo->IParList();
    pars.ClearUpdateRange();
    for (int32_t p = 0; p < pars.Count(); ++p) pars.Par(p)->ParState.Include(vmpFormatted);
    const DynInfoRec* fourth = GetStartDynAttrib(*pars.Par(3));
    memo->ParseStartStopNow(pars.Count() - 1);
    EXPECT_EQ(AllContexts(*memo), "..CCCC|C|CCCC..|.|.");
    const bool formatted[] = {false, false, false, true, true};
    for (int32_t p = 0; p < pars.Count(); ++p) {
        EXPECT_TRUE(pars.Par(p)->ParState.Contains(vmpSSDone)) << p;
        EXPECT_EQ(pars.Par(p)->ParState.Contains(vmpFormatted), formatted[p]) << p;
    }
    EXPECT_EQ(GetStartDynAttrib(*pars.Par(3)), fourth);
    EXPECT_EQ(pars.fUpdateStopPar, 2);
}

TEST(MemoKeys, NewDelimitersAreCheckedBeforeTheNextParse) {
    auto memo = MemoWith("rem-x end");
    memo->StartStopKeys()->AddStartStopKey(u"rem", u"end", WordOpt(woWholeWordsOnly), 0, 'R', 0, clKeyNone,
                                           clKeyNone, false);
    ParseAll(*memo);
    EXPECT_EQ(AllContexts(*memo), ".........");
    TvmCharSet dels = memo->Delimiters();
    dels.set('-');
    memo->SetDelimiters(dels);
    EXPECT_FALSE(memo->StartStopKeys()->DelChecked());
    memo->ReApplyKeywords();
    ParseAll(*memo);
    EXPECT_EQ(AllContexts(*memo), "RRRRRRRRR");
}

// The start/stop pass is what clears the old attributes of an edited stretch, so it runs and marks its
// paragraphs done also when the control has only keywords.
TEST(MemoKeys, EditBreakingAKeywordUnmarksItWithoutStartStopKeys) {
    auto memo = MemoWith("for x");
    AddKeyword(*memo, u"for", 'K');
    ParseAll(*memo);
    EXPECT_EQ(AllContexts(*memo), "KKK..");
    EditAndReparse(*memo, 1, 1, u"x"); // "for" -> "fxor"
    EXPECT_EQ(AllContexts(*memo), "......");
    EditAndReparse(*memo, 1, 2, u""); // and back
    EXPECT_EQ(AllContexts(*memo), "KKK..");
}
