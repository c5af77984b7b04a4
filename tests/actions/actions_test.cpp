// The edit and search actions on a focused control and on an ordinary edit beside it, with the find
// and replace dialogs answered from the headless queue.
#include "VelaMemo/actions/vmActions.h"
#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/toolkit/controls/Clipbrd.h"
#include "VelaMemo/toolkit/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <memory>

namespace vela {
namespace {

using namespace tk;

// Counts the requests to bring the caret into view.
class TScrollCountingMemo : public TVelaMemo {
public:
    using TVelaMemo::TVelaMemo;
    void ScrollInView() override {
        ++scrolls;
        TVelaMemo::ScrollInView();
    }
    int scrolls = 0;
};

class VmActions : public ::testing::Test {
protected:
    void SetUp() override {
        UseHeadlessBackend();
        Clipboard().Clear();
        Headless().Dialogs.Clear();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 320, 260);
        memo = new TScrollCountingMemo(form.get());
        memo->SetBounds(0, 0, 300, 160);
        memo->SetParent(form.get());
        edit = new TEdit(form.get());
        edit->SetParent(form.get());
        edit->SetTop(200);
        form->Show();
        memo->SetText(u"one two one");
        memo->ClearUndo();
        edit->SetText(u"alpha beta");
        memo->SetFocus();
    }
    void TearDown() override {
        memo->Finalize();
        form.reset();
    }
    void Select(int32_t start, int32_t length) {
        memo->SetSelStart(start);
        memo->SetSelLength(length);
    }
    bool EnabledAfterUpdate(TCustomAction& a) {
        a.Update();
        return a.Enabled();
    }
    // Queues an answer to the next find or replace dialog: it takes the texts and options, then
    // presses the find button (replace null) or a replace button.
    void AnswerDialog(const UnicodeString& find, TFindOptions options, const char16_t* replace = nullptr) {
        Headless().Dialogs.Push([=](TCommonDialog* d) {
            auto* f = dynamic_cast<TFindDialog*>(d);
            f->SetFindText(find);
            f->SetOptions(options);
            if (!replace) {
                f->Find();
            } else {
                auto* r = dynamic_cast<TReplaceDialog*>(d);
                r->SetReplaceText(replace);
                r->Replace();
            }
            return 1;
        });
    }
    const THeadlessDialogCall& LastCall() { return Headless().Dialogs.Calls().back(); }
    std::unique_ptr<TForm> form;
    TScrollCountingMemo* memo = nullptr;
    TEdit* edit = nullptr;
};

TEST(VmActionRegistry, ActionsAreRegisteredWithTheirCaptionsAndCategories) {
    RegisterVmActions();
    const struct {
        const char16_t* name;
        const char16_t* caption;
        const char16_t* category;
    } cases[] = {
        {u"TvmEditCut", u"Cu&t", u"Edit"},
        {u"TvmEditCopy", u"&Copy", u"Edit"},
        {u"TvmEditPaste", u"&Paste", u"Edit"},
        {u"TvmEditSelectAll", u"Select &all", u"Edit"},
        {u"TvmEditDelete", u"&Delete", u"Edit"},
        {u"TvmEditUndo", u"&Undo", u"Edit"},
        {u"TvmEditRedo", u"&Redo", u"Edit"},
        {u"TvmSearchFind", u"&Find", u"Search"},
        {u"TvmSearchFindFirst", u"Find f&irst", u"Search"},
        {u"TvmSearchFindNext", u"Find &Next", u"Search"},
        {u"TvmSearchReplace", u"&Replace", u"Search"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TBasicAction> a(CreateAction(nullptr, c.name));
        auto* action = dynamic_cast<TCustomAction*>(a.get());
        ASSERT_NE(action, nullptr) << UnicodeToUtf8(c.name);
        EXPECT_EQ(action->Caption(), c.caption);
        EXPECT_EQ(action->Category(), c.category);
    }
    // Each keeps handling what its toolkit base handles.
    std::unique_ptr<TBasicAction> cut(CreateAction(nullptr, u"TvmEditCut"));
    EXPECT_NE(dynamic_cast<TEditCut*>(cut.get()), nullptr);
    std::unique_ptr<TBasicAction> replace(CreateAction(nullptr, u"TvmSearchReplace"));
    EXPECT_NE(dynamic_cast<TSearchReplace*>(replace.get()), nullptr);
}

TEST_F(VmActions, EditActionsUseTheFocusedControlsOwnCommands) {
    TvmEditCut cut(form.get());
    TvmEditCopy copy(form.get());
    TvmEditPaste paste(form.get());
    TvmEditSelectAll selectAll(form.get());
    TvmEditDelete del(form.get());
    TvmEditUndo undo(form.get());
    TvmEditRedo redo(form.get());

    // Nothing selected and nothing done yet.
    EXPECT_FALSE(EnabledAfterUpdate(cut));
    EXPECT_FALSE(EnabledAfterUpdate(copy));
    EXPECT_FALSE(EnabledAfterUpdate(del));
    EXPECT_FALSE(EnabledAfterUpdate(undo));
    EXPECT_FALSE(EnabledAfterUpdate(redo));
    EXPECT_TRUE(EnabledAfterUpdate(paste)); // the clipboard's content is not examined
    EXPECT_TRUE(EnabledAfterUpdate(selectAll));

    Select(4, 3);
    EXPECT_TRUE(copy.Execute());
    EXPECT_EQ(Clipboard().AsText(), u"two");
    EXPECT_TRUE(cut.Execute());
    EXPECT_EQ(memo->Text(), u"one  one");
    EXPECT_TRUE(undo.Execute());
    EXPECT_EQ(memo->Text(), u"one two one");
    EXPECT_TRUE(redo.Execute());
    EXPECT_EQ(memo->Text(), u"one  one");
    EXPECT_FALSE(redo.Execute()); // nothing left to redo
    memo->SetSelStart(0);
    EXPECT_TRUE(paste.Execute());
    EXPECT_EQ(memo->Text(), u"twoone  one");
    EXPECT_TRUE(selectAll.Execute());
    EXPECT_EQ(memo->SelText(), memo->Text());
    EXPECT_TRUE(del.Execute());
    EXPECT_EQ(memo->Text(), u"");
    EXPECT_FALSE(EnabledAfterUpdate(selectAll));

    // A read-only control still copies but neither cuts, deletes nor pastes.
    memo->SetText(u"abc");
    memo->SetReadOnly(true);
    Select(0, 2);
    EXPECT_TRUE(EnabledAfterUpdate(copy));
    EXPECT_FALSE(EnabledAfterUpdate(cut));
    EXPECT_FALSE(EnabledAfterUpdate(del));
    EXPECT_FALSE(EnabledAfterUpdate(paste));
    EXPECT_EQ(edit->Text(), u"alpha beta"); // the edit beside was never a target
}

TEST_F(VmActions, EditActionsKeepWorkingOnAnOrdinaryEdit) {
    TvmEditCut cut(form.get());
    TvmEditUndo undo(form.get());
    TvmEditRedo redo(form.get());
    Select(0, 3);
    edit->SetFocus();
    EXPECT_FALSE(cut.HandlesTarget(memo)); // a control is a target only while it has the focus
    edit->SetSelStart(0);
    edit->SetSelLength(6);
    EXPECT_TRUE(cut.Execute());
    EXPECT_EQ(edit->Text(), u"beta");
    EXPECT_EQ(memo->Text(), u"one two one");
    EXPECT_TRUE(undo.Execute());
    EXPECT_EQ(edit->Text(), u"alpha beta");
    // An ordinary edit has no redo: it is no target of the redo action.
    EXPECT_FALSE(redo.HandlesTarget(edit));
    EXPECT_FALSE(EnabledAfterUpdate(redo));
    EXPECT_FALSE(redo.Execute());
}

TEST_F(VmActions, FindSearchesTheControlFromTheDialogAndReportsAMiss) {
    TvmSearchFind find(form.get());
    EXPECT_TRUE(EnabledAfterUpdate(find));
    Select(1, 0);
    AnswerDialog(u"ONE", {frDown});
    EXPECT_TRUE(find.Execute());
    EXPECT_EQ(LastCall().Kind, u"find");
    EXPECT_EQ(find.SearchControl(), memo);
    EXPECT_EQ(memo->SelStart(), 11);
    EXPECT_EQ(memo->SelLength(), -3);

    find.Dialog()->Find(); // no further match
    EXPECT_EQ(LastCall().Kind, u"message");
    EXPECT_EQ(LastCall().Text, u"Search string 'ONE' not found");
    EXPECT_EQ(memo->SelStart(), 11);
    EXPECT_EQ(memo->SelLength(), -3);

    // Backward, whole words, with case.
    memo->SetText(u"one\r\nOne oneself");
    memo->SetSelStart(17);
    find.Dialog()->SetOptions({frWholeWord});
    find.Dialog()->SetFindText(u"one");
    find.Dialog()->Find();
    EXPECT_EQ(memo->SelStart(), 5);
    find.Dialog()->SetOptions({frWholeWord, frMatchCase});
    memo->SetSelStart(17);
    find.Dialog()->Find();
    EXPECT_EQ(memo->SelStart(), 0);

    // A control without text disables the action.
    memo->SetText(u"");
    EXPECT_FALSE(EnabledAfterUpdate(find));
}

TEST_F(VmActions, FindFirstAndFindNext) {
    TvmSearchFindFirst first(form.get());
    memo->SetSelStart(9);
    first.SetEnabled(false);
    EXPECT_TRUE(first.HandlesTarget(memo)); // takes the active control and enables itself
    EXPECT_TRUE(first.Enabled());
    AnswerDialog(u"one", {frDown});
    EXPECT_TRUE(first.Execute());
    EXPECT_EQ(memo->SelStart(), 3); // from the start whatever the caret
    first.Dialog()->Find();
    EXPECT_EQ(memo->SelStart(), 3); // and again from the start

    TvmSearchFind find(form.get());
    TvmSearchFindNext next(form.get());
    next.Execute(); // unlinked: nothing happens
    EXPECT_EQ(memo->SelStart(), 3);
    next.SetSearchFind(&find);
    find.Dialog()->SetFindText(u"one");
    find.Dialog()->SetOptions({frDown});
    AnswerDialog(u"one", {frDown});
    EXPECT_TRUE(find.Execute());
    EXPECT_EQ(memo->SelStart(), 11);
    memo->SetSelStart(0);
    EXPECT_TRUE(next.Execute()); // repeats the search without the dialog
    EXPECT_EQ(memo->SelStart(), 3);
    EXPECT_EQ(Headless().Dialogs.Calls().size(), 2u);
}

TEST_F(VmActions, SearchActionsKeepWorkingOnAnOrdinaryEdit) {
    edit->SetFocus();
    TvmSearchFind find(form.get());
    AnswerDialog(u"beta", {frDown});
    EXPECT_TRUE(find.Execute());
    EXPECT_EQ(find.SearchControl(), edit);
    EXPECT_EQ(edit->SelStart(), 6);
    EXPECT_EQ(edit->SelLength(), 4);

    TvmSearchReplace replace(form.get());
    edit->SetSelStart(0);
    AnswerDialog(u"a", TFindOptions{frDown, frReplaceAll}, u"A");
    EXPECT_TRUE(replace.Execute());
    EXPECT_EQ(edit->Text(), u"AlphA betA");
    EXPECT_EQ(memo->Text(), u"one two one");
}

TEST_F(VmActions, ChangesAndFoundMatchesAreScrolledIntoView) {
    TvmEditCut cut(form.get());
    TvmEditCopy copy(form.get());
    TvmEditPaste paste(form.get());
    TvmEditSelectAll selectAll(form.get());
    TvmEditDelete del(form.get());
    TvmEditUndo undo(form.get());
    TvmEditRedo redo(form.get());
    const struct {
        TCustomAction* action;
        bool scrolls;
    } cases[] = {{&copy, false}, {&cut, true}, {&undo, true},      {&redo, true},
                 {&paste, true}, {&del, true}, {&selectAll, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(UnicodeToUtf8(c.action->Caption()));
        if (memo->SelLength() == 0) Select(0, 3);
        const int before = memo->scrolls;
        EXPECT_TRUE(c.action->Execute());
        EXPECT_EQ(memo->scrolls - before, c.scrolls ? 1 : 0);
    }

    memo->SetText(u"one two one");
    memo->SetSelStart(0);
    TvmSearchFind find(form.get());
    AnswerDialog(u"o", {frDown});
    find.Execute();
    int before = memo->scrolls;
    find.Dialog()->SetFindText(u"one");
    find.Dialog()->Find();
    EXPECT_EQ(memo->scrolls - before, 1);
    before = memo->scrolls;
    find.Dialog()->SetFindText(u"six");
    find.Dialog()->Find();
    EXPECT_EQ(memo->scrolls, before); // a miss leaves the view
}

TEST_F(VmActions, ReplaceOneOrAll) {
    const struct {
        const char16_t* text;
        int32_t selStart, selLength;
        const char16_t *find, *with;
        TFindOptions options;
        const char16_t* after;
        int32_t caret, length; // the selection afterwards
        bool notFound;
    } cases[] = {
        // A selection equal but for case is replaced, and the next match selected.
        {u"abc abc", 0, 3, u"ABC", u"X", {frDown}, u"X abc", 5, -3, false},
        // Without a matching selection the next match is replaced.
        {u"abc abc", 1, 0, u"abc", u"X", {frDown}, u"abc X", 5, 0, false},
        // Replace all from the caret.
        {u"a a a", 0, 0, u"a", u"b", {frDown, frReplaceAll}, u"b b b", 5, 0, false},
        // Replace all takes a selection equal to the text first.
        {u"a a a", 2, 1, u"a", u"b", {frDown, frReplaceAll}, u"a b b", 5, 0, false},
        // Replace all needs the selection to match exactly.
        {u"A a A", 0, 1, u"a", u"b", {frDown, frReplaceAll, frMatchCase}, u"A b A", 3, 0, false},
        // A replacement holding the text is not searched again.
        {u"a a", 0, 0, u"a", u"aa", {frDown, frReplaceAll}, u"aa aa", 5, 0, false},
        // Backward replace all ends though the replacement holds the text.
        {u"a a", 3, 0, u"a", u"ba", {frReplaceAll}, u"ba ba", 0, 0, false},
        // Whole words only.
        {u"an a ant", 0, 0, u"a", u"the", {frDown, frReplaceAll, frWholeWord}, u"an the ant", 6, 0, false},
        // Nothing found.
        {u"a a", 0, 0, u"z", u"b", {frDown, frReplaceAll}, u"a a", 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(UnicodeToUtf8(c.text) + " / " + UnicodeToUtf8(c.find));
        Headless().Dialogs.Clear();
        memo->SetText(c.text);
        Select(c.selStart, c.selLength);
        TvmSearchReplace replace(form.get());
        AnswerDialog(c.find, c.options, c.with);
        EXPECT_TRUE(replace.Execute());
        EXPECT_EQ(memo->Text(), c.after);
        EXPECT_EQ(memo->SelStart(), c.caret);
        EXPECT_EQ(memo->SelLength(), c.length);
        EXPECT_EQ(LastCall().Kind, c.notFound ? u"message" : u"replace");
        if (c.notFound) {
            EXPECT_EQ(LastCall().Text, u"Search string 'z' not found");
        }
    }
}

TEST_F(VmActions, ReplaceDialogsFindButtonSearchesTheControl) {
    TvmSearchReplace replace(form.get());
    AnswerDialog(u"two", {frDown});
    EXPECT_TRUE(replace.Execute());
    EXPECT_EQ(memo->SelStart(), 7);
    EXPECT_EQ(memo->SelLength(), -3);
    replace.ReplaceDialog()->SetReplaceText(u"2");
    replace.ReplaceDialog()->Replace(); // the selection matches: replaced, then the next searched
    EXPECT_EQ(memo->Text(), u"one 2 one");
    EXPECT_EQ(LastCall().Kind, u"replace"); // a single replace reports no miss of the next search
    memo->SetText(u"");
    EXPECT_FALSE(EnabledAfterUpdate(replace));
    EXPECT_TRUE(replace.HandlesTarget(memo)); // takes the active control and enables itself
    EXPECT_TRUE(replace.Enabled());
}

} // namespace
} // namespace vela
