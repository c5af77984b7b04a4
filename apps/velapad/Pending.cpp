// Stand-ins for control operations that are not there yet; each does the nearest thing possible today.
#include "Pending.h"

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

// Stands for TVelaMemo::ScrollInView: the caret moves but the view does not follow yet.
void ScrollInView(vela::TVelaMemo&) {}

// Stands for TVelaMemo::SetTopLeft: the view stays where the new text put it.
void SetTopLeft(vela::TVelaMemo&, int32_t, int32_t) {}

} // namespace velapad::pending
