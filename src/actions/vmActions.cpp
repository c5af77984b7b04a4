/*
 * Runs find, find first, find next and replace on a TVelaMemo with the memo's own search, and
 * hands other targets to the toolkit's base actions. Updating and searching cast their target or
 * SearchControl() first and fall back when the cast fails. The dialog's text and options reach the
 * memo through vmSearchMemo, which find, find first and the Find button of replace share; they
 * differ in where the search starts. Replace works through the memo's selection, which a
 * successful search leaves on the match.
 */
#include "VelaMemo/actions/vmActions.h"

#include "VelaMemo/control/VelaMemo.h"

namespace vela {

namespace {

// Gives null when another kind of control is active or none is, since dynamic_cast passes null
// through.
TVelaMemo* ActiveMemo() {
    return dynamic_cast<TVelaMemo*>(tk::Screen().ActiveControl());
}

void ReportNotFound(const tk::UnicodeString& text) {
    tk::ShowMessage(tk::Format(tk::STextNotFound, {text}));
}

// A search action is enabled on a control with text.
void UpdateOnMemo(tk::TCustomAction& action, TVelaMemo& memo) {
    action.SetEnabled(memo.CharCount() > 0);
}

// Find first and replace take the active control as theirs, enabled whatever their state was.
bool TakeActiveMemo(tk::TCustomAction& action) {
    if (!ActiveMemo()) return false;
    // UpdateTarget can still disable the action afterwards, when the memo it gets is empty.
    action.SetEnabled(true);
    return true;
}

} // namespace

void vmSearchMemo(TVelaMemo& Memo, const tk::TFindDialog& Dialog, bool Global) {
    const tk::TFindOptions o = Dialog.Options();
    // The view scrolls only on a hit; a miss leads to the message alone.
    if (Memo.FindTxt(Dialog.FindText(), o.Contains(tk::frDown), o.Contains(tk::frMatchCase),
                     o.Contains(tk::frWholeWord), Global))
        Memo.ScrollInView();
    else
        ReportNotFound(Dialog.FindText());
}

// ---- find ----

TvmSearchFind::TvmSearchFind(tk::TComponent* owner) : tk::TSearchFind(owner) {
    SetCaption(u"&Find");
}

// An active memo is enough, whatever target was offered, and unlike find first the enabled state
// is left as it is.
bool TvmSearchFind::HandlesTarget(tk::TObject* target) {
    return ActiveMemo() || tk::TSearchFind::HandlesTarget(target);
}

void TvmSearchFind::UpdateTarget(tk::TObject* target) {
    if (auto* memo = dynamic_cast<TVelaMemo*>(target))
        UpdateOnMemo(*this, *memo);
    else
        tk::TSearchFind::UpdateTarget(target);
}

void TvmSearchFind::Search(tk::TObject* sender) {
    // The false below makes the search go on from the caret; find first passes true.
    if (auto* memo = dynamic_cast<TVelaMemo*>(SearchControl()))
        vmSearchMemo(*memo, *Dialog(), false);
    else
        tk::TSearchFind::Search(sender);
}

// ---- find first ----

TvmSearchFindFirst::TvmSearchFindFirst(tk::TComponent* owner) : tk::TSearchFindFirst(owner) {
    SetCaption(u"Find f&irst");
}

bool TvmSearchFindFirst::HandlesTarget(tk::TObject* target) {
    return TakeActiveMemo(*this) || tk::TSearchFindFirst::HandlesTarget(target);
}

void TvmSearchFindFirst::UpdateTarget(tk::TObject* target) {
    if (auto* memo = dynamic_cast<TVelaMemo*>(target))
        UpdateOnMemo(*this, *memo);
    else
        tk::TSearchFindFirst::UpdateTarget(target);
}

void TvmSearchFindFirst::Search(tk::TObject* sender) {
    if (auto* memo = dynamic_cast<TVelaMemo*>(SearchControl()))
        vmSearchMemo(*memo, *Dialog(), true);
    else
        tk::TSearchFindFirst::Search(sender);
}

// ---- find next ----

TvmSearchFindNext::TvmSearchFindNext(tk::TComponent* owner) : tk::TSearchFindNext(owner) {
    SetCaption(u"Find &Next");
}

void TvmSearchFindNext::ExecuteTarget(tk::TObject* target) {
    if (SearchFind()) tk::TSearchFindNext::ExecuteTarget(target);
}

// ---- replace ----

TvmSearchReplace::TvmSearchReplace(tk::TComponent* owner) : tk::TSearchReplace(owner) {
    SetCaption(u"&Replace");
}

bool TvmSearchReplace::HandlesTarget(tk::TObject* target) {
    return TakeActiveMemo(*this) || tk::TSearchReplace::HandlesTarget(target);
}

void TvmSearchReplace::UpdateTarget(tk::TObject* target) {
    if (auto* memo = dynamic_cast<TVelaMemo*>(target))
        UpdateOnMemo(*this, *memo);
    else
        tk::TSearchReplace::UpdateTarget(target);
}

void TvmSearchReplace::ExecuteTarget(tk::TObject* target) {
    // The base call comes first, so the two handlers set below are the ones that stay on the
    // dialog. They capture this action, which therefore has to outlive their use.
    tk::TSearchReplace::ExecuteTarget(target);
    if (dynamic_cast<TVelaMemo*>(target)) {
        tk::TReplaceDialog* d = ReplaceDialog();
        d->OnReplace = [this](tk::TObject* sender) { Replace(sender); };
        d->OnFind = [this](tk::TObject* sender) { Search(sender); };
    }
}

void TvmSearchReplace::Search(tk::TObject* sender) {
    if (auto* memo = dynamic_cast<TVelaMemo*>(SearchControl()))
        vmSearchMemo(*memo, *Dialog(), FindFirst());
    else
        tk::TSearchReplace::Search(sender);
}

// Handles both the single replace and replace-all. A matching selection is dealt with first, then
// the loop searches and replaces, once or until nothing more is found.
void TvmSearchReplace::Replace(tk::TObject* sender) {
    auto* memo = dynamic_cast<TVelaMemo*>(SearchControl());
    if (!memo) return tk::TSearchReplace::Replace(sender);
    tk::TReplaceDialog& d = *ReplaceDialog();
    const tk::UnicodeString& find = d.FindText();
    const tk::UnicodeString& with = d.ReplaceText();
    const tk::TFindOptions o = d.Options();
    const bool down = o.Contains(tk::frDown), matchCase = o.Contains(tk::frMatchCase),
               wholeWord = o.Contains(tk::frWholeWord), all = o.Contains(tk::frReplaceAll);

    // Replaces the selection. Going backward the next search starts before the inserted text, so a
    // replacement that holds the searched text is never found again (which would not end).
    auto replaceSelection = [&] {
        // SelLength is negative when the selection was made backward: a start of 8 with length -3
        // covers 5 to 8, so the lower end is 5.
        const int32_t start = std::min(memo->SelStart(), memo->SelStart() + memo->SelLength());
        memo->SetSelText(with);
        if (!down) memo->SetSelStart(start);
    };

    // Decides only whether a miss is reported at the end: a replace-all that replaced something
    // finishes silently.
    int count = 0;
    if (memo->SelLength() != 0) {
        const tk::UnicodeString sel = memo->SelText();
        if (!all) {
            // A single replace of a selection that matches (in any case) then shows the next match.
            if (tk::AnsiCompareText(sel, find) == 0) {
                // A search without a further hit ends quietly here, as the replacement itself has
                // succeeded. A selection that does not match falls through to the loop, which
                // replaces the next match at once.
                replaceSelection();
                if (memo->FindTxt(find, down, matchCase, wholeWord, false)) memo->ScrollInView();
                return;
            }
        } else if (sel == find) {
            // Replace-all takes the selection up front only when it equals the searched text
            // exactly, case included; any other selection is left to the loop.
            replaceSelection();
            ++count;
        }
    }
    // Only the first search may start from an end of the text: later ones go on from the
    // replacement just made.
    bool global = FindFirst();
    // A single replace makes one pass. Replacing all in a text with two matches makes three: two
    // replace, and the third finds nothing and leaves the loop.
    do {
        if (!memo->FindTxt(find, down, matchCase, wholeWord, global)) break;
        global = false;
        replaceSelection();
        ++count;
    } while (all);
    if (count == 0) ReportNotFound(find);
}

// ---- registration ----

void RegisterVmActions() {
    using tk::ActionClass;
    tk::RegisterActions(u"Edit",
                        {ActionClass<TvmEditCut>(u"TvmEditCut"), ActionClass<TvmEditCopy>(u"TvmEditCopy"),
                         ActionClass<TvmEditPaste>(u"TvmEditPaste"),
                         ActionClass<TvmEditSelectAll>(u"TvmEditSelectAll"),
                         ActionClass<TvmEditDelete>(u"TvmEditDelete"),
                         ActionClass<TvmEditUndo>(u"TvmEditUndo"), ActionClass<TvmEditRedo>(u"TvmEditRedo")});
    tk::RegisterActions(u"Search", {ActionClass<TvmSearchFind>(u"TvmSearchFind"),
                                    ActionClass<TvmSearchFindFirst>(u"TvmSearchFindFirst"),
                                    ActionClass<TvmSearchFindNext>(u"TvmSearchFindNext"),
                                    ActionClass<TvmSearchReplace>(u"TvmSearchReplace")});
}

} // namespace vela
