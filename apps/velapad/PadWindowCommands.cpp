// The window's edit commands through the library's edit actions, copying and exporting as HTML and
// RTF, and the gutter and folding bar of the view.
#include "PadWindow.h"

#include "SafeSave.h"
#include "SearchActions.h"

#include "VelaMemo/export/VelaToFormat.h"
#include "VelaMemo/folding_gutter/VelaGutter.h"
#include "VelaMemo/toolkit/controls/ActnList.h"
#include "VelaMemo/toolkit/qt/QtConvert.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStatusBar>

namespace velapad {

namespace {

// Writes the text of memo with its highlighting in the exporter's format, as UTF-8.
QByteArray Exported(vela::TVelaToFormattedText& exporter, vela::TVelaMemo& memo) {
    // The memo is attached just for the write. If SaveToStream throws, the detaching below is
    // skipped, and the exporter dies with Export's try block instead.
    exporter.SetVelaMemo(&memo);
    tk::TMemoryStream stream;
    exporter.SaveToStream(stream, true, false);
    exporter.SetVelaMemo(nullptr);
    // QByteArray copies the bytes here, which it must: the stream's memory goes when the stream
    // does at the end of this function.
    return QByteArray(static_cast<const char*>(stream.Memory()), qsizetype(stream.Size()));
}

} // namespace

// ---- edit commands ----

QAction* TPadWindow::AddEditCommand(QMenu* menu, std::unique_ptr<tk::TCustomAction> action,
                                    const QKeySequence& keys) {
    // The caption is the command's key. It becomes the menu text, the lambda below keeps a copy of
    // it, and RunEditCommand and EditAction compare it with the menu text, so changing the
    // QAction's text later would cut the command off.
    const QString caption = tk::qt::ToQString(action->Caption());
    QAction* a = menu->addAction(caption);
    if (!keys.isEmpty()) a->setShortcut(keys);
    connect(a, &QAction::triggered, this, [this, caption] { RunEditCommand(caption); });
    // The list owns the library's action; the QAction belongs to the menu, and the entry just
    // points to it. The menu must therefore outlive the uses of the list.
    fEditCommands.push_back({std::move(action), a});
    return a;
}

// Compares with the ampersand included: "&Undo" can be found where "Undo" is not. Null when no
// command has the caption.
QAction* TPadWindow::EditAction(const QString& caption) const {
    for (const TEditCommand& c : fEditCommands)
        if (c.Menu->text() == caption) return c.Menu;
    return nullptr;
}

// Finds the command by its menu text and runs it on the current memo. An unknown caption runs
// nothing and gives no message, and the status is still refreshed.
void TPadWindow::RunEditCommand(const QString& caption) {
    TPadDocument* d = Current();
    if (!d) return;
    for (const TEditCommand& c : fEditCommands) {
        if (c.Menu->text() != caption) continue;
        // The current control is the target whether or not it holds the focus: the menus take it.
        c.Action->UpdateTarget(&d->Memo());
        // Enabled is tested right after UpdateTarget, so a call from code such as Cut() goes by
        // the memo's present state and not by what the menu showed last.
        if (c.Action->Enabled()) c.Action->ExecuteTarget(&d->Memo());
    }
    UpdateStatus();
}

// Asks each library action about the current memo and copies its answer to the menu. Without a
// document the menu entries handled here are disabled.
void TPadWindow::UpdateEditActions() {
    TPadDocument* d = Current();
    for (const TEditCommand& c : fEditCommands) {
        if (d) c.Action->UpdateTarget(&d->Memo());
        // With no document the test stops at d, so a state the action kept from an earlier target
        // does not count.
        c.Menu->setEnabled(d && c.Action->Enabled());
    }
    // Find and replace follow the library's search actions (a text to search, one to change).
    for (auto [action, menu] : {std::pair<tk::TCustomAction*, QAction*>{fSearchFind.get(), fFindAct},
                                {fSearchReplace.get(), fReplaceAct}}) {
        // Either pointer may still be null if this runs before the search actions or their menu
        // entries are made.
        if (!action || !menu) continue;
        if (d) action->UpdateTarget(&d->Memo());
        // Replace has one condition more than find: the memo must be writable. ReplaceWithDialog
        // makes the same test before it opens the dialog.
        menu->setEnabled(d && action->Enabled() && (menu != fReplaceAct || !d->Memo().ReadOnly()));
    }
    // The length is signed, negative when the caret stands at the end of the selection, hence the
    // test against zero and not for a positive value.
    const bool selection = d && d->Memo().SelLength() != 0;
    if (fCopyHtmlAct) fCopyHtmlAct->setEnabled(selection);
    if (fCopyRtfAct) fCopyRtfAct->setEnabled(selection);
}

void TPadWindow::Undo() {
    // The caption here and in the methods below must equal the one given to AddEditCommand
    // character for character, ampersand included; a mismatch does nothing, silently.
    RunEditCommand(QStringLiteral("&Undo"));
}

void TPadWindow::Redo() {
    RunEditCommand(QStringLiteral("&Redo"));
}

void TPadWindow::Cut() {
    RunEditCommand(QStringLiteral("Cu&t"));
}

void TPadWindow::Copy() {
    RunEditCommand(QStringLiteral("&Copy"));
}

void TPadWindow::Paste() {
    RunEditCommand(QStringLiteral("&Paste"));
}

void TPadWindow::Delete() {
    RunEditCommand(QStringLiteral("&Delete"));
}

void TPadWindow::SelectAll() {
    RunEditCommand(QStringLiteral("Select &all"));
}

void TPadWindow::CopyAsHtml() {
    TPadDocument* d = Current();
    if (!d) return;
    // The exporter lives for this one copy, and the memo is detached from it before it goes. The
    // HTML title is the document's display name; the RTF copy below sets none.
    vela::TVelaToHTML html(nullptr);
    html.SetTitle(tk::qt::FromQString(d->DisplayName()));
    html.SetVelaMemo(&d->Memo());
    html.CopyToClipboard();
    html.SetVelaMemo(nullptr);
    UpdateEditActions();
}

void TPadWindow::CopyAsRtf() {
    TPadDocument* d = Current();
    if (!d) return;
    vela::TVelaToRTF rtf(nullptr);
    rtf.SetVelaMemo(&d->Memo());
    rtf.CopyToClipboard();
    rtf.SetVelaMemo(nullptr);
    UpdateEditActions();
}

// ---- export ----

bool TPadWindow::ExportHtml(const QString& path) {
    return Export(true, path);
}

bool TPadWindow::ExportRtf(const QString& path) {
    return Export(false, path);
}

// Loading has two stages. While the file itself is still being read the export is refused with a
// message; once it is read, the rest the control has yet to append is brought in on the spot and
// the answer is true.
bool TPadWindow::WholeTextIn(TPadDocument& doc) {
    if (!doc.Loading()) {
        // Text the control still appends is read now: the output needs all of it.
        doc.Memo().FinishLoading();
        return true;
    }
    fPrompts->Tell(
        QStringLiteral("“%1” is still being read; try again once it is open.").arg(doc.DisplayName()));
    return false;
}

// Writes the current document to path, or to a path asked for when it is empty. False means no
// document, a file still being read, a cancelled dialog, or a failed export or write; the last two
// are told to the user, a cancel is not.
bool TPadWindow::Export(bool html, const QString& path) {
    TPadDocument* d = Current();
    if (!d || !WholeTextIn(*d)) return false;
    const QString suffix = html ? QStringLiteral(".html") : QStringLiteral(".rtf");
    QString target = path;
    if (target.isEmpty()) {
        // The suffix is added to the whole name and does not replace the old one: /docs/a.cpp is
        // suggested as /docs/a.cpp.html. An untitled document is suggested in the current
        // directory.
        const QString base =
            d->Path().isEmpty() ? QDir::current().absoluteFilePath(d->DisplayName()) : d->Path();
        target = fPrompts->AskSavePath(base + suffix);
        if (target.isEmpty()) return false;
    }
    // The output is built in memory first, so an exporter that throws leaves the target file
    // untouched.
    QByteArray bytes;
    try {
        if (html) {
            vela::TVelaToHTML exporter(nullptr);
            exporter.SetTitle(tk::qt::FromQString(d->DisplayName()));
            bytes = Exported(exporter, d->Memo());
        } else {
            vela::TVelaToRTF exporter(nullptr);
            bytes = Exported(exporter, d->Memo());
        }
    } catch (const std::exception& e) {
        // Both values go into one arg call, so a "%2" that happens to be in the path is not taken
        // for a placeholder.
        fPrompts->Tell(QStringLiteral("Cannot export “%1”: %2").arg(target, QString::fromUtf8(e.what())));
        return false;
    }
    // The error comes back as text, and an empty string means the file was written.
    const QString error = WriteFileSafely(target, bytes);
    if (!error.isEmpty()) {
        fPrompts->Tell(error);
        return false;
    }
    statusBar()->showMessage(QStringLiteral("Exported “%1”").arg(target), 4000);
    return true;
}

// ---- gutter and folding bar ----

void TPadWindow::SetGutterNumbers(TGutterNumbers numbers) {
    // ApplyView reads this field, so it has to be set before ApplyViewToAll. Each gutter action
    // carries its enum value as an int in data(), which decides the one that gets the check mark.
    fGutterNumbers = numbers;
    for (QAction* a : fGutterActs) a->setChecked(a->data().toInt() == int(numbers));
    ApplyViewToAll();
}

void TPadWindow::SetFoldingBar(bool on) {
    fFoldingBar = on;
    if (fFoldingBarAct) fFoldingBarAct->setChecked(on);
    ApplyViewToAll();
}

// Returns 0 both without a document and when no blocks are found; the status bar shows a count
// just in the second case.
int TPadWindow::FindFoldBlocks() {
    TPadDocument* d = Current();
    if (!d) return 0;
    const int n = d->FindFoldBlocks();
    statusBar()->showMessage(QStringLiteral("%1 fold blocks").arg(n), 3000);
    return n;
}

void TPadWindow::FoldAll() {
    if (TPadDocument* d = Current()) d->Memo().CollapseAll(true, true, true);
    UpdateStatus();
}

void TPadWindow::UnfoldAll() {
    if (TPadDocument* d = Current()) d->Memo().ExpandAll(true, true, true);
    UpdateStatus();
}

} // namespace velapad
