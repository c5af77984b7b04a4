/*
 * Checks the editing logic behind the key list editor without a window. A TKeysEditorLogic takes
 * its Items from a list, changes them by row number, gives the merged state of several rows as a
 * view, and writes them to the list in Commit, which returns false if nothing was changed. The row
 * numbers and bits expected here come from the fixture's keys.
 */
#include "DialogsFixture.h"

#include "VelaMemo/dialogs/KeysEditor.h"

namespace vela::test {
namespace {

TEST(KeysEditor, OkWithoutChangeKeepsTheList) {
    TExtKeywordList kw;
    FillKeywords(kw);
    const auto* first = kw.KeyEntry(0);
    TKeysEditorLogic logic(kw);
    logic.Append({}); // loading an empty file changes nothing
    EXPECT_FALSE(logic.Commit());
    // The same entry pointer shows that the list wasn't rebuilt.
    EXPECT_EQ(kw.KeyEntry(0), first);
}

TEST(KeysEditor, CommitRebuildsTheListWithScopeAndPriority) {
    TExtKeywordList kw;
    FillKeywords(kw);
    TKeysEditorLogic logic(kw);
    const int32_t at = logic.InsertKey(1, false);
    logic.SetKeyText(at, u"while", u"");
    logic.ApplyNumber({at}, knScope, u"6");
    logic.ApplyNumber({at}, knPriority, u"70000");
    // Both rows count before the delete: with while at 1 the rows are begin, while, énd, x, so 0
    // and 3 remove begin and x.
    logic.DeleteKeys({0, 3});
    ASSERT_TRUE(logic.Commit());
    ASSERT_EQ(kw.Count(), 2);
    EXPECT_EQ(kw.getKeywords(0), u"while");
    EXPECT_EQ(kw.getScope(0), 6);
    EXPECT_EQ(kw.getPriority(0), 4464);
    EXPECT_EQ(kw.getKeyInfo(0).ContextNumber, 1);
    EXPECT_EQ(kw.getKeyInfo(0).Backgnd, -1);
    EXPECT_EQ(kw.getKeywords(1), u"énd");
}

TEST(KeysEditor, InsertPositions) {
    TExtKeywordList kw;
    FillKeywords(kw);
    struct Case {
        int32_t focused;
        bool append;
        int32_t expected;
    };
    // Insert goes before the focused row; no focus gives row 0, and row 9 is cut to the count of
    // 3. Append goes to the end whatever the focus.
    for (const Case c : {Case{1, false, 1}, Case{-1, false, 0}, Case{9, false, 3}, Case{0, true, 3}}) {
        TKeysEditorLogic logic(kw);
        EXPECT_EQ(logic.InsertKey(c.focused, c.append), c.expected);
        EXPECT_EQ(logic.Items[c.expected], TKeyItem{});
    }
}

TEST(KeysEditor, GreyChecksLeaveTheirBits) {
    TExtKeywordList kw;
    FillKeywords(kw); // "begin" bold in the alternate font, "énd" bold, "x" plain
    TKeysEditorLogic logic(kw);
    TKeySelectionView v = logic.View({1, 2}, 2);
    EXPECT_EQ(v.Shown, 2);
    // Grey means that the selected keys differ: énd is bold and x is not.
    EXPECT_EQ(v.Checks[kcBold], TTriState::Grey);
    EXPECT_EQ(v.Checks[kcItalic], TTriState::Off);
    EXPECT_EQ(v.Checks[kcWholeWords], TTriState::Grey);
    EXPECT_TRUE(v.NumberDiffers[knContext]);
    EXPECT_TRUE(v.ForegndDiffers);
    EXPECT_FALSE(v.BackgndDiffers);

    v.Checks[kcItalic] = TTriState::On;
    // Bold is still grey here, so each key keeps its own: 0x01 becomes 0x03 and 0x00 becomes 0x02.
    logic.ApplyChecks({1, 2}, v.Checks);
    EXPECT_EQ(logic.Items[1].Rec.Style, 0x03);
    EXPECT_EQ(logic.Items[2].Rec.Style, 0x02);
    EXPECT_EQ(logic.Items[0].Rec.Style, 0x21);
    EXPECT_TRUE(logic.Modified);
}

TEST(KeysEditor, StartStopOptionsAndPositions) {
    TExtStartStopList ss;
    FillStartStop(ss);
    TKeysEditorLogic logic(ss);
    // With no focused row (-1) the view shows the first selected one.
    const TKeySelectionView v = logic.View({0}, -1);
    EXPECT_EQ(v.Shown, 0);
    EXPECT_EQ(v.Checks[kcCrossPar], TTriState::On); // the range goes on past the paragraph end
    EXPECT_EQ(v.Checks[kcCollapsible], TTriState::On);
    EXPECT_EQ(logic.View({0, 1}, 1).Checks[kcCrossPar], TTriState::Grey);

    TKeyChecks checks = v.Checks;
    checks[kcCrossPar] = TTriState::Off;
    // Unchecking sets ssoParStop; ssoCollapsible stays, because its check was passed on as it was.
    logic.ApplyChecks({0}, checks);
    EXPECT_EQ(logic.Items[0].Rec.ssOptions, SSOpt(ssoParStop) | SSOpt(ssoCollapsible));

    logic.ApplyPosInfo({0, 1}, 2);
    EXPECT_EQ(logic.Items[0].Rec.Options, WordOpt(woMatchCase) | WordOpt(woFirstNonBlank));
    EXPECT_EQ(PosInfoOf(logic.Items[1].Rec.Options), 2);
    logic.ApplyPosInfo({0}, 0);
    EXPECT_EQ(logic.Items[0].Rec.Options, WordOpt(woMatchCase));

    logic.SetKeyText(1, u"", u"x"); // keys without a start are dropped
    ASSERT_TRUE(logic.Commit());
    ASSERT_EQ(ss.Count(), 1);
    EXPECT_EQ(ss.Items(0)->ssOptions, SSOpt(ssoParStop) | SSOpt(ssoCollapsible));
    EXPECT_EQ(ss.getScope(0), 1);
    EXPECT_EQ(ss.getPriority(0), 2);
}

TEST(KeysEditor, MoveAtTheEndsDoesNothing) {
    TExtKeywordList kw;
    FillKeywords(kw);
    TKeysEditorLogic logic(kw);
    // MoveKey returns the new row, or -1 at either end, which doesn't count as a change.
    EXPECT_EQ(logic.MoveKey(0, true), -1);
    EXPECT_EQ(logic.MoveKey(2, false), -1);
    EXPECT_FALSE(logic.Modified);
    EXPECT_EQ(logic.MoveKey(0, false), 1);
    EXPECT_EQ(logic.Items[1].Key, u"begin");
    EXPECT_TRUE(logic.Modified);
}

TEST(KeysEditor, BadNumberChangesNothing) {
    TExtKeywordList kw;
    FillKeywords(kw);
    TKeysEditorLogic logic(kw);
    EXPECT_THROW(logic.ApplyNumber({0}, knContext, u"12a"), tk::EConvertError);
    EXPECT_EQ(logic.Items[0].Rec.ContextNumber, 7);
    EXPECT_FALSE(logic.Modified);
}

TEST(KeysEditor, SwatchesHiddenWhenBothColoursAreZero) {
    TKeySelectionView v;
    v.Rec.Foregnd = 0;
    v.Rec.Backgnd = 0;
    // Two zero colours count as not set; once the background is -1 (none), a foreground of 0 is a
    // real colour and shows.
    EXPECT_FALSE(v.ForegndShown());
    v.Rec.Backgnd = -1;
    EXPECT_TRUE(v.ForegndShown());
    EXPECT_FALSE(v.BackgndShown());
}

} // namespace
} // namespace vela::test
