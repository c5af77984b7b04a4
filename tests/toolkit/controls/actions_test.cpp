// Actions on the focused edit control: the standard edit actions, the search actions with their
// dialog, action lists and registration; and the edit control's own keys.
#include "VelaMemo/toolkit/controls/StdActns.h"
#include "VelaMemo/toolkit/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

using namespace tk;

namespace {

// The form owns both edits, so the raw pointers are valid as long as the form is. The tests count
// on the text "one two one", with matches for "one" at 0 and 8, and on the first edit having the
// focus.
class Actions : public ::testing::Test {
protected:
    void SetUp() override {
        // The backend is chosen before the first control exists, and the form is shown before
        // SetFocus, so that the edit has a window to receive the focus.
        UseHeadlessBackend();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 300, 100);
        edit = new TEdit(form.get());
        edit->SetParent(form.get());
        other = new TEdit(form.get());
        other->SetParent(form.get());
        other->SetTop(40);
        form->Show();
        edit->SetText(u"one two one");
        edit->SetFocus();
    }
    std::unique_ptr<TForm> form;
    TEdit* edit = nullptr;
    TEdit* other = nullptr;
};

TEST_F(Actions, EditActionsFollowTheFocusedEdit) {
    TEditCopy copy(form.get());
    TEditCut cut(form.get());
    TEditPaste paste(form.get());
    TEditSelectAll selectAll(form.get());
    TEditUndo undo(form.get());
    TEditDelete del(form.get());

    // Nothing selected: copy, cut and delete are disabled and do nothing.
    copy.Update();
    EXPECT_FALSE(copy.Enabled());
    EXPECT_FALSE(cut.Execute());
    EXPECT_FALSE(del.Execute());
    EXPECT_TRUE(selectAll.Execute());
    EXPECT_EQ(edit->SelLength(), 11);

    edit->SetSelStart(4);
    edit->SetSelLength(3);
    EXPECT_TRUE(copy.Execute());
    EXPECT_EQ(Clipboard().AsText(), u"two");
    EXPECT_TRUE(cut.Execute());
    EXPECT_EQ(edit->Text(), u"one  one");
    EXPECT_TRUE(undo.Execute());
    EXPECT_EQ(edit->Text(), u"one two one");
    // Setting the start also drops the selection, so the paste inserts "two" at 0 instead of
    // replacing text.
    edit->SetSelStart(0);
    EXPECT_TRUE(paste.Execute());
    EXPECT_EQ(edit->Text(), u"twoone two one");
    edit->SetSelStart(0);
    edit->SetSelLength(3);
    EXPECT_TRUE(del.Execute());
    EXPECT_EQ(edit->Text(), u"one two one");

    // The actions act on the focused edit only.
    other->SetFocus();
    other->SetText(u"x");
    other->SelectAll();
    EXPECT_TRUE(copy.Execute());
    EXPECT_EQ(Clipboard().AsText(), u"x");
    // With everything selected, being read-only is the one reason left for cut to be disabled.
    edit->SetReadOnly(true);
    edit->SetFocus();
    edit->SelectAll();
    cut.Update();
    EXPECT_FALSE(cut.Enabled());
}

TEST_F(Actions, OwnHandlersAndActionListsComeBeforeTargets) {
    TActionList list(form.get());
    TEditSelectAll selectAll(form.get());
    list.AddAction(&selectAll);
    bool listSaw = false;
    // One chained assignment records the call and marks the action handled, which keeps it from
    // going on to the focused edit.
    list.OnExecute = [&](TBasicAction* a, bool& handled) { listSaw = handled = a == &selectAll; };
    EXPECT_TRUE(selectAll.Execute());
    EXPECT_TRUE(listSaw);
    EXPECT_EQ(edit->SelLength(), 0); // the list handled it
    list.OnExecute = nullptr;

    TAction custom(form.get());
    int runs = 0;
    custom.OnExecute = [&](TObject*) { ++runs; };
    custom.SetShortCut(ShortCut('K', {ssCtrl}));
    list.AddAction(&custom);
    // The shortcut needs its exact modifiers. A match also executes the action: the single run
    // counted below comes from this call, since the later Execute is refused.
    EXPECT_TRUE(list.IsShortCut('K', {ssCtrl}));
    EXPECT_FALSE(list.IsShortCut('K', {}));
    custom.SetEnabled(false);
    custom.OnUpdate = [](TObject*) {}; // keeps the state it has
    EXPECT_FALSE(custom.Execute());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(custom.Index(), 1);
}

TEST_F(Actions, SearchActionFindsFromTheDialogAndReportsAMiss) {
    TSearchFind find(form.get());
    THeadlessDialogs& dialogs = Headless().Dialogs;
    // The callback plays the user for the next dialog, so it has to be queued before Execute opens
    // one.
    dialogs.Push([](TCommonDialog* d) {
        auto* f = static_cast<TFindDialog*>(d);
        f->SetFindText(u"ONE");
        f->Find(); // the user presses Find Next
        return 1;
    });
    // Starting at 1 leaves the first "one" behind the caret, so the match is the one at 8. Finding
    // it with "ONE" shows that case is ignored by default.
    edit->SetSelStart(1);
    EXPECT_TRUE(find.Execute());
    EXPECT_EQ(find.SearchControl(), edit);
    EXPECT_EQ(edit->SelStart(), 8);
    EXPECT_EQ(edit->SelLength(), 3);
    // This search goes on after the match at 8 and does not wrap around to 0, hence the message.
    find.Dialog()->Find(); // no further match
    ASSERT_FALSE(dialogs.Calls().empty());
    EXPECT_EQ(dialogs.Calls().back().Kind, u"message");
    EXPECT_EQ(dialogs.Calls().back().Text, u"Search string 'ONE' not found");
    EXPECT_EQ(edit->SelStart(), 8); // the selection is unchanged

    TSearchFindFirst first(form.get());
    first.Dialog()->SetFindText(u"one");
    EXPECT_TRUE(first.Execute());
    first.Dialog()->Find();
    EXPECT_EQ(edit->SelStart(), 0); // from the start whatever the caret

    TSearchFindNext next(form.get());
    // The action has no dialog of its own here: it repeats the search text held by find, and a
    // match right at the caret counts.
    next.SetSearchFind(&find);
    edit->SetSelStart(0);
    EXPECT_TRUE(next.Execute());
    EXPECT_EQ(edit->SelStart(), 0);
    EXPECT_EQ(edit->SelLength(), 3);
}

TEST_F(Actions, ReplaceActionReplacesOneOrAll) {
    struct Case {
        const char16_t* find;
        const char16_t* with;
        bool all;
        const char16_t* after;
    };
    const Case cases[] = {
        {u"one", u"ONE", false, u"ONE two one"},
        {u"one", u"ONE", true, u"ONE two ONE"},
        {u"o", u"oo", true, u"oone twoo oone"}, // the inserted text is not searched again
        {u"six", u"6", true, u"one two one"},
    };
    // Text and action are renewed for each case, so no search state carries over. For "o" the
    // matches at 0, 6 and 8 each become "oo", and the pass goes on behind the inserted text.
    for (const Case& c : cases) {
        edit->SetText(u"one two one");
        edit->SetFocus();
        TSearchReplace replace(form.get());
        EXPECT_TRUE(replace.Execute());
        TReplaceDialog* d = replace.ReplaceDialog();
        d->SetFindText(c.find);
        d->SetReplaceText(c.with);
        d->SetOptions(c.all ? TFindOptions{frDown, frReplaceAll} : TFindOptions{frDown});
        d->Replace();
        EXPECT_EQ(edit->Text(), c.after) << UnicodeToUtf8(c.find);
    }
    // Depends on the "six" case being the last one in the table, as the newest dialog call is
    // examined.
    EXPECT_EQ(Headless().Dialogs.Calls().back().Text, u"Search string 'six' not found");
}

TEST(ActionRegistry, RegisteredClassesAreCreatedWithTheirCategory) {
    RegisterActions(u"Edit", {ActionClass<TEditCut>(u"TEditCut"), ActionClass<TEditCopy>(u"TEditCopy")});
    RegisterActions(u"Search", {ActionClass<TSearchFind>(u"TSearchFind")});
    // Created without an owner, so the unique_ptr has to delete it.
    std::unique_ptr<TBasicAction> a(CreateAction(nullptr, u"TEditCopy"));
    ASSERT_NE(dynamic_cast<TEditCopy*>(a.get()), nullptr);
    EXPECT_EQ(static_cast<TEditCopy*>(a.get())->Category(), u"Edit");
    EXPECT_EQ(CreateAction(nullptr, u"TNoSuchAction"), nullptr);
    bool searchSeen = false;
    // Searches the registry for the entry instead of comparing the whole list, so other
    // registrations do not disturb the test.
    for (const auto& r : RegisteredActions()) searchSeen |= r.Category == u"Search" && r.Classes.size() == 1;
    EXPECT_TRUE(searchSeen);
    UnRegisterActions({ActionClass<TSearchFind>(u"TSearchFind")});
    EXPECT_EQ(CreateAction(nullptr, u"TSearchFind"), nullptr);
}

TEST_F(Actions, EditKeysTypeSelectAndUndo) {
    edit->SetText(u"");
    headless::Type(edit, u"abc");
    // A null control sends the key to the focused one. Two steps left from the end of "abc" select
    // "bc", which the typed X then replaces.
    headless::KeyDown(nullptr, VK_LEFT, {ssShift});
    headless::KeyDown(nullptr, VK_LEFT, {ssShift});
    EXPECT_EQ(edit->SelText(), u"bc");
    headless::Char(nullptr, u'X');
    EXPECT_EQ(edit->Text(), u"aX");
    headless::Char(nullptr, 8); // backspace
    EXPECT_EQ(edit->Text(), u"a");
    headless::Char(nullptr, 26); // Ctrl+Z
    EXPECT_EQ(edit->Text(), u"aX");
    // The limit applies to the whole text: "aX" has room for y, and z is dropped.
    edit->SetMaxLength(3);
    headless::Type(edit, u"yz");
    EXPECT_EQ(edit->Text(), u"aXy");
    EXPECT_EQ(TPoint(CaretState().X, CaretState().Y),
              TPoint(2 + 8 + 8 + 8, 2)); // after three 8-px characters
    headless::RunPaints();
    const auto& draws = headless::WindowOf(edit)->TextDraws();
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.back().Text, u"aXy");
}

} // namespace
