/*
 * Lets edit and search commands act on a target edit control: HandlesTarget decides whether a
 * target fits, UpdateTarget enables the action from the edit's state, and ExecuteTarget does the
 * work. The search actions remember their target and show a dialog, whose events later call Search
 * or Replace. SearchEdit selects the match it finds, so the selection carries the position from
 * one search to the next. Links to other components are cleared in Notification when the component
 * is removed.
 */
#include "VelaMemo/toolkit/controls/Clipbrd.h"
#include "VelaMemo/toolkit/controls/ComponentLinks.h"
#include "VelaMemo/toolkit/controls/StdActns.h"

namespace tk {

// ---- edit actions ----

TEditAction::TEditAction(TComponent* owner) : TAction(owner) {}

TEditAction::~TEditAction() {
    SetControl(nullptr);
}

void TEditAction::SetControl(TCustomEdit* c) {
    SetComponentLink(this, fControl, c);
}

void TEditAction::Notification(TComponent* component, TOperation operation) {
    TAction::Notification(component, operation);
    if (operation == opRemove && component == fControl) fControl = nullptr;
}

// A linked control is accepted whether or not it has the focus, and no other target is; without a
// link the target must be an edit that has the focus.
bool TEditAction::HandlesTarget(TObject* target) {
    if (fControl) return target == fControl;
    TCustomEdit* edit = GetControl(target);
    return edit && edit->Focused();
}

void TEditCut::UpdateTarget(TObject* target) {
    TCustomEdit* e = GetControl(target);
    SetEnabled(e && e->SelLength() > 0 && !e->ReadOnly());
}
void TEditCut::ExecuteTarget(TObject* target) {
    if (TCustomEdit* e = GetControl(target)) e->CutToClipboard();
}

void TEditCopy::UpdateTarget(TObject* target) {
    TCustomEdit* e = GetControl(target);
    SetEnabled(e && e->SelLength() > 0);
}
void TEditCopy::ExecuteTarget(TObject* target) {
    if (TCustomEdit* e = GetControl(target)) e->CopyToClipboard();
}

void TEditPaste::UpdateTarget(TObject* target) {
    TCustomEdit* e = GetControl(target);
    // The checks run left to right, so the clipboard is asked for text only when a backend is
    // installed.
    SetEnabled(e && !e->ReadOnly() && ClipboardBackend() && Clipboard().HasFormat(CF_TEXT));
}
void TEditPaste::ExecuteTarget(TObject* target) {
    if (TCustomEdit* e = GetControl(target)) e->PasteFromClipboard();
}

void TEditSelectAll::UpdateTarget(TObject* target) {
    TCustomEdit* e = GetControl(target);
    SetEnabled(e && !e->Text().empty() && e->SelLength() != static_cast<int>(e->Text().size()));
}
void TEditSelectAll::ExecuteTarget(TObject* target) {
    if (TCustomEdit* e = GetControl(target)) e->SelectAll();
}

void TEditUndo::UpdateTarget(TObject* target) {
    TCustomEdit* e = GetControl(target);
    SetEnabled(e && e->CanUndo() && !e->ReadOnly());
}
void TEditUndo::ExecuteTarget(TObject* target) {
    if (TCustomEdit* e = GetControl(target)) e->Undo();
}

void TEditDelete::UpdateTarget(TObject* target) {
    TCustomEdit* e = GetControl(target);
    SetEnabled(e && e->SelLength() > 0 && !e->ReadOnly());
}
void TEditDelete::ExecuteTarget(TObject* target) {
    if (TCustomEdit* e = GetControl(target)) e->ClearSelection();
}

// ---- searching an edit ----

namespace {

// A letter is recognised by having distinct upper and lower case forms: 'a' and 'A' differ, so it
// counts, while '-' is the same in both and ends a word.
bool IsWordChar(char16_t c) {
    return c == u'_' || (c >= u'0' && c <= u'9') ||
           AnsiUpperCase(UnicodeString(1, c)) != AnsiLowerCase(UnicodeString(1, c));
}

// The whole-word test looks at just the characters on either side, and the ends of the text count
// as boundaries: "cat" matches at 2 in "a cat" but not at 0 in "cats", where 's' follows.
bool MatchAt(const UnicodeString& text, size_t at, const UnicodeString& find, TFindOptions options) {
    if (at + find.size() > text.size()) return false;
    UnicodeString part = text.substr(at, find.size());
    bool equal = options.Contains(frMatchCase) ? part == find : AnsiCompareText(part, find) == 0;
    if (!equal || !options.Contains(frWholeWord)) return equal;
    bool before = at > 0 && IsWordChar(text[at - 1]);
    bool after = at + find.size() < text.size() && IsWordChar(text[at + find.size()]);
    return !before && !after;
}

} // namespace

bool SearchEdit(TCustomEdit* edit, const UnicodeString& find, TFindOptions options, bool fromStart) {
    if (!edit || find.empty()) return false;
    UnicodeString text = edit->Text();
    // Keeps the unsigned subtraction below from wrapping round.
    if (find.size() > text.size()) return false;
    size_t last = text.size() - find.size();
    if (options.Contains(frDown) || fromStart) {
        // Starting past the selection skips the match already selected: in "abcabc" with the first
        // "abc" selected, from and last are both 3 and the second one is found.
        size_t from = fromStart ? 0 : static_cast<size_t>(edit->SelStart() + edit->SelLength());
        for (size_t i = from; i <= last; ++i)
            if (MatchAt(text, i, find, options)) {
                // The start goes first, because SetSelStart collapses the selection and
                // SetSelLength then extends it from there.
                edit->SetSelStart(static_cast<int>(i));
                edit->SetSelLength(static_cast<int>(find.size()));
                return true;
            }
        return false;
    }
    // Backwards, the first candidate starts just before the selection: with SelStart 3 in
    // "abcabc", i runs 2, 1, 0 and matches at 0. With SelStart 0, i is -1 and nothing is searched.
    for (int i = std::min<int>(edit->SelStart() - 1, static_cast<int>(last)); i >= 0; --i)
        if (MatchAt(text, static_cast<size_t>(i), find, options)) {
            edit->SetSelStart(i);
            edit->SetSelLength(static_cast<int>(find.size()));
            return true;
        }
    return false;
}

// ---- search actions ----

TSearchAction::TSearchAction(TComponent* owner) : TCustomAction(owner) {
    fDisableIfNoHandler = false;
}

TSearchAction::~TSearchAction() {
    SetSearchControl(nullptr);
}

std::unique_ptr<TFindDialog> TSearchAction::CreateDialog() {
    return std::make_unique<TFindDialog>(nullptr);
}

TFindDialog* TSearchAction::Dialog() {
    if (!fDialog) {
        // Built on first use; CreateDialog is virtual, so a replace action gets its own dialog
        // type while the find handler is wired here for both.
        fDialog = CreateDialog();
        fDialog->OnFind = [this](TObject* sender) { Search(sender); };
    }
    return fDialog.get();
}

void TSearchAction::SetSearchControl(TWinControl* c) {
    SetComponentLink(this, fSearchControl, c);
}

void TSearchAction::Notification(TComponent* component, TOperation operation) {
    TCustomAction::Notification(component, operation);
    if (operation == opRemove && component == fSearchControl) fSearchControl = nullptr;
}

bool TSearchAction::HandlesTarget(TObject* target) {
    TWinControl* active = Screen().ActiveControl();
    return active && target == active && dynamic_cast<TCustomEdit*>(active);
}

void TSearchAction::UpdateTarget(TObject* target) {
    auto* edit = dynamic_cast<TCustomEdit*>(target);
    SetEnabled(edit && !edit->Text().empty());
}

void TSearchAction::ExecuteTarget(TObject* target) {
    // The dialog's events do not pass the edit along, so it is remembered here for Search and
    // Replace.
    SetSearchControl(dynamic_cast<TWinControl*>(target));
    Dialog()->Execute();
}

void TSearchAction::Search(TObject*) {
    TFindDialog* d = Dialog();
    auto* edit = dynamic_cast<TCustomEdit*>(fSearchControl);
    if (!edit) return;
    if (!SearchEdit(edit, d->FindText(), d->Options(), fFindFirst))
        ShowMessage(Format(STextNotFound, {d->FindText()}));
}

TSearchFind::TSearchFind(TComponent* owner) : TSearchAction(owner) {}

TSearchFindFirst::TSearchFindFirst(TComponent* owner) : TSearchAction(owner) {
    fFindFirst = true;
}

TSearchReplace::TSearchReplace(TComponent* owner) : TSearchAction(owner) {}

// Must return a TReplaceDialog, since ReplaceDialog casts the result of Dialog to it without a
// check.
std::unique_ptr<TFindDialog> TSearchReplace::CreateDialog() {
    auto d = std::make_unique<TReplaceDialog>(nullptr);
    d->OnReplace = [this](TObject* sender) { Replace(sender); };
    return d;
}

void TSearchReplace::ExecuteTarget(TObject* target) {
    TSearchAction::ExecuteTarget(target);
}

void TSearchReplace::Replace(TObject*) {
    auto* edit = dynamic_cast<TCustomEdit*>(fSearchControl);
    if (!edit) return;
    TReplaceDialog* d = ReplaceDialog();
    const UnicodeString& find = d->FindText();
    TFindOptions options = d->Options();
    auto selectionMatches = [&] {
        UnicodeString sel = edit->SelText();
        return options.Contains(frMatchCase) ? sel == find : AnsiCompareText(sel, find) == 0;
    };
    bool all = options.Contains(frReplaceAll);
    int count = 0;
    if (edit->SelLength() > 0 && selectionMatches()) {
        edit->SetSelText(d->ReplaceText());
        ++count;
        // A single replace then selects the next match for the next press.
        if (!all) {
            SearchEdit(edit, find, options, false);
            return;
        }
    }
    // Each search goes on after the text just inserted, so a replacement holding the searched text
    // is not searched again.
    do {
        // With no matching selection, a single replace finds the next match and replaces it in the
        // same press; Replace All ends only when a search misses.
        if (!SearchEdit(edit, find, options, false)) break;
        edit->SetSelText(d->ReplaceText());
        ++count;
    } while (all);
    // A miss after at least one replacement stays silent.
    if (count == 0) ShowMessage(Format(STextNotFound, {find}));
}

TSearchFindNext::TSearchFindNext(TComponent* owner) : TCustomAction(owner) {}

TSearchFindNext::~TSearchFindNext() {
    SetSearchFind(nullptr);
}

void TSearchFindNext::SetSearchFind(TSearchFind* f) {
    SetComponentLink(this, fSearchFind, f);
}

void TSearchFindNext::Notification(TComponent* component, TOperation operation) {
    TCustomAction::Notification(component, operation);
    if (operation == opRemove && component == fSearchFind) fSearchFind = nullptr;
}

bool TSearchFindNext::HandlesTarget(TObject* target) {
    return fSearchFind && fSearchFind->HandlesTarget(target);
}

void TSearchFindNext::UpdateTarget(TObject*) {
    // Asking for the text builds the linked action's dialog if it does not exist yet, but does not
    // show it.
    SetEnabled(fSearchFind && !fSearchFind->Dialog()->FindText().empty());
}

void TSearchFindNext::ExecuteTarget(TObject* target) {
    if (!fSearchFind) return;
    // Without a remembered edit the linked action runs in full, storing the target and showing its
    // dialog; otherwise the search repeats directly.
    if (!fSearchFind->SearchControl())
        fSearchFind->ExecuteTarget(target);
    else
        fSearchFind->Search(this);
}

} // namespace tk
