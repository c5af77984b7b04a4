// Stand-ins for control operations that are not there yet; each does the nearest thing possible today.
#include "Pending.h"

#include "Search.h"

#include "toolkit/qt/QtConvert.h"

#include <QClipboard>
#include <QGuiApplication>

namespace velapad::pending {

// Stands for TVelaMemo::CanUndo: no undo history yet.
bool CanUndo(vela::TVelaMemo&) {
    return false;
}

// Stands for TVelaMemo::CanRedo: no undo history yet.
bool CanRedo(vela::TVelaMemo&) {
    return false;
}

// Stands for TVelaMemo::Undo: nothing to undo yet.
void Undo(vela::TVelaMemo&) {}

// Stands for TVelaMemo::Redo: nothing to redo yet.
void Redo(vela::TVelaMemo&) {}

// Stands for TVelaMemo::CutToClipboard: the selection as plain text, then removed.
void CutToClipboard(vela::TVelaMemo& memo) {
    if (memo.SelLength() == 0 || memo.ReadOnly()) return;
    CopyToClipboard(memo);
    memo.ClearSelection();
}

// Stands for TVelaMemo::CopyToClipboard: the selection as plain text only.
void CopyToClipboard(vela::TVelaMemo& memo) {
    if (memo.SelLength() == 0) return;
    QGuiApplication::clipboard()->setText(tk::qt::ToQString(memo.SelText()));
}

// Stands for TVelaMemo::PasteFromClipboard: plain text replaces the selection.
void PasteFromClipboard(vela::TVelaMemo& memo) {
    if (memo.ReadOnly()) return;
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty()) memo.SetSelText(tk::qt::FromQString(text));
}

// Stands for TVelaMemo::FindTxt: the same search over the whole text; whole words are bounded by
// characters that are neither letters, digits nor '_'.
bool FindTxt(vela::TVelaMemo& memo, const QString& text, bool goForward, bool matchCase, bool wholeWordsOnly,
             bool global) {
    TTextSearch search;
    search.Prepare(text, {matchCase, wholeWordsOnly, false});
    const tk::UnicodeString all = memo.Text();
    const std::u16string_view view(all);
    const int32_t caret = global ? (goForward ? 0 : int32_t(all.size())) : memo.SelStart();
    TMatch found;
    if (goForward) {
        found = search.Find(view, caret, false);
    } else {
        for (TMatch m = search.Find(view, 0, false); m.Found() && m.Start < caret;
             m = search.Find(view, m.Start + 1, false))
            found = m;
    }
    if (!found.Found()) return false;
    memo.SetSelLength(0);
    if (goForward) {
        memo.SetSelStart(found.Start + found.Length);
        memo.SetSelLength(-found.Length);
    } else {
        memo.SetSelStart(found.Start);
        memo.SetSelLength(found.Length);
    }
    return true;
}

// Stands for TVelaMemo::SaveUndo: there is no history to write yet.
void SaveUndo(vela::TVelaMemo&, tk::TStream&) {}

// Stands for TVelaMemo::LoadUndo: there is no history to read yet.
void LoadUndo(vela::TVelaMemo&, tk::TStream&) {}

// Stands for TVelaMemo::ScrollInView: the caret moves but the view does not follow yet.
void ScrollInView(vela::TVelaMemo&) {}

// Stands for TVelaMemo::SetTopLeft: the view stays where the new text put it.
void SetTopLeft(vela::TVelaMemo&, int32_t, int32_t) {}

} // namespace velapad::pending
