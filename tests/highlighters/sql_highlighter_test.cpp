// The SQL highlighter: its built-in lists, the "#" comment switch and the token classes.
#include "HighlightDump.h"
#include "VelaMemo/highlighters/SQLHilit.h"
#include "VelaMemo/toolkit/rtl/Filer.h"

#include <gtest/gtest.h>

using namespace vela;
using namespace vela::test;

namespace {

// The context of the character at offset `at` of the first paragraph after a full parse.
int32_t ContextAt(const char* text, TVelaHighlighter& h, int32_t at) {
    HlMemo memo;
    memo.SetHighlighter(&h);
    LoadText(memo, TextOf(text));
    ParseAll(memo);
    ParInfo* par = memo.IParList()->Par(0);
    int32_t j = 0;
    // Begins with the attribute in effect at the paragraph's start, which holds if no record lies
    // at or before `at`. The walk then keeps the last record whose offset is not beyond `at`,
    // relying on records sorted by offset.
    const DynInfoRec* d = GetStartDynAttrib(*par);
    for (; j < GetDynCount(*par) && GetDynArray(*par)[j].DynOffset <= at; ++j) d = &GetDynArray(*par)[j];
    const int32_t ctx = d->Active() ? d->Context : 0;
    // The highlighter outlives this memo and is attached to a new one on the next call, so it is
    // detached first.
    memo.SetHighlighter(nullptr);
    return ctx;
}

} // namespace

TEST(SQLHighlighter, KeywordsAndKeysAreTheBuiltInOnes) {
    TSQLHighlighter h(nullptr);
    // Stops the test on a wrong count, because the fixed indexes below would then be meaningless.
    ASSERT_EQ(h.Keywords()->Count(), TSQLHighlighter::kKeywordCount);
    EXPECT_EQ(h.Keywords()->getKeywords(8), u"ASCASCENDING");
    EXPECT_EQ(h.Keywords()->getKeywords(52), u"DISTINCT DO");
    EXPECT_EQ(h.Keywords()->getKeywords(211), u"YEAR");
    EXPECT_EQ(h.Keywords()->getKeywords(212), u"(");
    EXPECT_EQ(h.Keywords()->getKeywords(219), u"+");
    EXPECT_EQ(h.Keywords()->KeyEntry(219)->BasicPart.ContextNumber, 4);
    EXPECT_EQ(h.Keywords()->KeyEntry(0)->BasicPart.Options, WordOpt(woWholeWordsOnly));
    ASSERT_EQ(h.StartStopKeys()->Count(), 5);
    // Made at run time, comments keep the keys' own colour until the token class changes.
    EXPECT_EQ(h.Comments()->Foreground(), 0xFF0000);
    EXPECT_EQ(h.StartStopKeys()->Items(4)->Attributes.Foregnd, 0x008000);
    h.Comments()->SetForeground(0x123456);
    // Setting the class colour overwrites each key's own: item 4 goes from 0x008000 to 0x123456.
    for (int k = 2; k <= 4; ++k) EXPECT_EQ(h.StartStopKeys()->Items(k)->Attributes.Foregnd, 0x123456);
    h.Operators()->SetForeground(0x00FF00);
    EXPECT_EQ(h.Keywords()->KeyEntry(215)->BasicPart.Foregnd, 0x00FF00);
    // Entry 5 still has -1, so the operator colour reached entry 215 without spilling onto this
    // word.
    EXPECT_EQ(h.Keywords()->KeyEntry(5)->BasicPart.Foregnd, -1);
}

TEST(SQLHighlighter, SharpCommentsFollowTheSwitch) {
    TSQLHighlighter h(nullptr);
    // Offset 4 is the 'b' after the "#", so it shows whether the comment range has opened.
    EXPECT_EQ(ContextAt("a # b", h, 4), 0);
    h.SetUseSharpAsComment(true);
    EXPECT_EQ(ContextAt("a # b", h, 4), 2);
    h.SetUseSharpAsComment(false);
    EXPECT_EQ(ContextAt("a # b", h, 4), 0);
}

TEST(SQLHighlighter, ModFormatsRoundTrip) {
    TSQLHighlighter h(nullptr);
    h.SetName(u"Sql");
    h.SetUseSharpAsComment(true);
    h.Keywords()->KeyEntry(7)->BasicPart.Foregnd = 0x0000AA;
    h.Comments()->SetForeground(0x00AA00);
    tk::TMemoryStream s;
    tk::WriteComponent(s, &h);
    // Writing leaves the position at the end, so the stream is rewound before reading.
    s.SetPosition(0);
    TSQLHighlighter back(nullptr);
    tk::ReadComponent(s, &back);
    EXPECT_TRUE(back.UseSharpAsComment());
    EXPECT_EQ(back.Keywords()->KeyEntry(7)->BasicPart.Foregnd, 0x0000AA);
    // The neighbour of the recoloured entry 7 must come back without a colour of its own.
    EXPECT_EQ(back.Keywords()->KeyEntry(8)->BasicPart.Foregnd, -1);
    EXPECT_EQ(back.StartStopKeys()->Items(3)->Attributes.Foregnd, 0x00AA00);
    // Parsing with the restored highlighter shows that the switch works again and not merely that
    // its value was read.
    EXPECT_EQ(ContextAt("a # b", back, 4), 2);
}
