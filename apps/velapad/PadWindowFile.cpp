// The window's documents and file commands: new, open, save, reload, close, files changed on disk.
#include "PadWindow.h"

#include "VelaMemo/toolkit/qt/QtWindows.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>

namespace velapad {

// The tab widget is the list of documents, and a document's index is that of its tab. Indexes
// therefore shift when a tab is removed.
int TPadWindow::DocumentCount() const {
    return fTabs->count();
}

TPadDocument* TPadWindow::Document(int index) const {
    // Null for an index without a tab, since the tab widget returns null and the cast passes it
    // on.
    return qobject_cast<TPadDocument*>(fTabs->widget(index));
}

TPadDocument* TPadWindow::Current() const {
    // Null when no tab is open; callers have to test for it.
    return qobject_cast<TPadDocument*>(fTabs->currentWidget());
}

void TPadWindow::SetCurrent(int index) {
    fTabs->setCurrentIndex(index);
}

// Finds the tab that holds path, or -1. Untitled documents have no path and are passed over.
int TPadWindow::IndexOfPath(const QString& path) const {
    const QFileInfo wanted(path);
    for (int i = 0; i < DocumentCount(); ++i) {
        const QString p = Document(i)->Path();
        if (p.isEmpty()) continue;
        // The comparison as text also works for a tab bound to a file that does not exist yet. For
        // an existing file QFileInfo's comparison catches another spelling of the same file, such
        // as one with ".." in it.
        if (p == wanted.absoluteFilePath() || (wanted.exists() && QFileInfo(p) == wanted)) return i;
    }
    return -1;
}

// Takes a new document into the window: view settings, key filters and signals first, then the
// tab, which becomes the current one.
void TPadWindow::Attach(TPadDocument* doc) {
    ApplyView(*doc);
    // The control's client area and the window holding it and the gutter claim keys alike.
    if (QWidget* client = tk::qt::ClientWidget(doc->Memo().Handle())) client->installEventFilter(this);
    for (QWidget* w : doc->findChildren<tk::qt::TQtClientWidget*>()) w->installEventFilter(this);
    connect(doc, &TPadDocument::TextChanged, this, [this] {
        UpdateTitle();
        UpdateStatus();
    });
    connect(doc, &TPadDocument::SelectionMoved, this, [this, doc] {
        // A document in the background may report too, while the status bar describes the current
        // one, so its reports are dropped here and for the progress below.
        if (doc == Current()) UpdateStatus();
    });
    connect(doc, &TPadDocument::Progress, this, [this, doc] {
        if (doc == Current()) UpdateProgress();
    });
    connect(doc, &TPadDocument::LoadFinished, this,
            [this, doc](const QString& error, const QString& notice, bool wholeText) {
                LoadFinished(doc, error, notice, wholeText);
            });
    const int i = fTabs->addTab(doc, doc->DisplayName());
    fTabs->setCurrentIndex(i);
    UpdateTitle();
    UpdateStatus();
}

TPadDocument* TPadWindow::NewDocument() {
    // The counter is raised before use and numbers the untitled documents; OpenFile passes 0 for
    // one that is about to get a path.
    auto* doc = new TPadDocument(++fUntitledCount, fTabs);
    Attach(doc);
    return doc;
}

// Opens path in a tab, or switches to the tab that has it already without reading it again. True
// means that reading has begun without an error; a large file may still be loading then, and its
// end comes through LoadFinished.
bool TPadWindow::OpenFile(const QString& path) {
    if (const int open = IndexOfPath(path); open >= 0) {
        SetCurrent(open);
        AddRecent(Document(open)->Path());
        return true;
    }
    // A fresh untitled tab is taken over by the first file opened.
    TPadDocument* reuse = Current();
    // A tab is taken over if it has no path, no changes and no text, so nothing can be lost by
    // loading into it.
    if (reuse && (!reuse->Path().isEmpty() || reuse->Modified() || reuse->Memo().CharCount() > 0))
        reuse = nullptr;
    auto* doc = reuse ? reuse : new TPadDocument(0, fTabs);
    if (!reuse) Attach(doc);
    QString notice;
    const QString error = doc->Load(path, &notice);
    if (!error.isEmpty()) {
        // A tab made for this file goes again when the load fails, while a reused one stays.
        // removeTab just takes the page out of the widget, so the document has to be deleted
        // separately.
        if (!reuse) {
            fTabs->removeTab(fTabs->indexOf(doc));
            delete doc;
        }
        fPrompts->Tell(error);
        ForgetMissingRecent(path);
        UpdateStatus();
        UpdateTitle();
        return false;
    }
    if (!notice.isEmpty()) {
        statusBar()->showMessage(notice, 8000);
        fPrompts->Tell(notice);
    }
    if (doc->Loading()) statusBar()->showMessage(QStringLiteral("Reading “%1”…").arg(doc->Path()));
    Watch(doc->Path());
    AddRecent(doc->Path());
    UpdateProgress();
    UpdateTitle();
    UpdateStatus();
    return true;
}

// Ends a load that went on after OpenFile returned. An error with wholeText set is told and the
// text stays; an error without it closes the tab, since part of a file must not pass for the
// document.
void TPadWindow::LoadFinished(TPadDocument* doc, const QString& error, const QString& notice,
                              bool wholeText) {
    statusBar()->clearMessage();
    if (!error.isEmpty() && wholeText) {
        fPrompts->Tell(error);
    } else if (!error.isEmpty()) {
        // What was shown of the file goes with it; the tab was the file's alone.
        const int index = fTabs->indexOf(doc);
        fWatcher->removePath(doc->Path());
        fTabs->removeTab(index);
        // This runs inside a signal sent by doc itself. Deleting it here would destroy the sender
        // in the middle of its own call, so that is left to the event loop.
        doc->deleteLater();
        fPrompts->Tell(error);
    } else if (!notice.isEmpty()) {
        statusBar()->showMessage(notice, 8000);
        fPrompts->Tell(notice);
    }
    UpdateProgress();
    UpdateTitle();
    UpdateStatus();
}

void TPadWindow::Open() {
    const QString folder = Current() && !Current()->Path().isEmpty()
                               ? QFileInfo(Current()->Path()).absolutePath()
                               : QDir::currentPath();
    for (const QString& path : fPrompts->AskOpenPaths(folder)) OpenFile(path);
}

void TPadWindow::ForgetMissingRecent(const QString& path) {
    // A file that exists but could not be opened keeps its place in the list; just a missing one
    // is dropped.
    if (QFileInfo::exists(path)) return;
    QStringList list = RecentFiles();
    if (list.removeAll(QFileInfo(path).absoluteFilePath()) == 0) return;
    fSettings->setValue(QStringLiteral("recentFiles"), list);
    fSettings->sync();
}

void TPadWindow::OpenUrls(const QList<QUrl>& urls) {
    for (const QUrl& url : urls)
        if (url.isLocalFile()) OpenFile(url.toLocalFile());
}

// Opens the paths of a command line, relative ones taken from folder: "../x.txt" in /home/u
// becomes /home/x.txt. False if one of them could not be opened, though the others are still
// tried.
bool TPadWindow::OpenArguments(const QStringList& paths, const QString& folder) {
    const QDir base(folder);
    bool all = true;
    for (const QString& arg : paths) {
        const QString path = QDir::cleanPath(base.absoluteFilePath(arg));
        const QFileInfo info(path);
        // A missing file in an existing folder becomes an empty document bound to that path. A
        // broken link also counts as not existing, so it is tested for and, like a missing folder,
        // goes on to OpenFile, which reports the error.
        if (!info.exists() && !info.isSymLink() && info.dir().exists()) {
            if (IndexOfPath(path) >= 0) continue;
            TPadDocument* doc = NewDocument();
            doc->BindToNewFile(path);
            statusBar()->showMessage(QStringLiteral("New file “%1”").arg(path), 8000);
            continue;
        }
        // OpenFile stands on the left so that it runs even after an earlier failure; the other way
        // round, the first failure would keep the rest from opening.
        all = OpenFile(path) && all;
    }
    UpdateTitle();
    return all;
}

bool TPadWindow::SaveDocument(TPadDocument& doc, const QString& path) {
    // Taken before SaveTo, which may give the document a new path. On success after a save from
    // a.txt to b.txt, the watch on a.txt is dropped and b.txt is watched; on failure the watch is
    // left as it was.
    const QString oldPath = doc.Path();
    const QString error = doc.SaveTo(path);
    if (!error.isEmpty()) {
        UpdateProgress();
        fPrompts->Tell(error + QStringLiteral(" The text is kept in the window."));
        return false;
    }
    if (!oldPath.isEmpty() && oldPath != doc.Path()) fWatcher->removePath(oldPath);
    Watch(doc.Path());
    AddRecent(doc.Path());
    statusBar()->showMessage(QStringLiteral("Saved “%1”").arg(doc.Path()), 4000);
    UpdateProgress();
    UpdateTitle();
    UpdateStatus();
    return true;
}

bool TPadWindow::SaveDocumentAs(TPadDocument& doc) {
    const QString suggestion =
        doc.Path().isEmpty() ? QDir::current().absoluteFilePath(doc.DisplayName() + QStringLiteral(".txt"))
                             : doc.Path();
    const QString path = fPrompts->AskSavePath(suggestion);
    // An empty path is a cancelled dialog. It returns false without a message, and MayDiscard
    // treats that as a reason not to close.
    if (path.isEmpty()) return false;
    return SaveDocument(doc, path);
}

bool TPadWindow::Save() {
    TPadDocument* d = Current();
    if (!d) return false;
    if (d->Path().isEmpty()) return SaveDocumentAs(*d);
    return SaveDocument(*d, d->Path());
}

bool TPadWindow::SaveAs() {
    TPadDocument* d = Current();
    return d && SaveDocumentAs(*d);
}

bool TPadWindow::SaveAs(const QString& path) {
    TPadDocument* d = Current();
    return d && SaveDocument(*d, path);
}

bool TPadWindow::Reload() {
    TPadDocument* d = Current();
    if (!d || d->Path().isEmpty()) return false;
    // Asks just when there are changes to lose. An unmodified document is read again straight
    // away.
    if (d->Modified() && !fPrompts->AskReload(d->DisplayName(), true)) return false;
    const QString error = d->Reload();
    if (!error.isEmpty()) {
        fPrompts->Tell(error);
        return false;
    }
    Watch(d->Path());
    UpdateTitle();
    UpdateStatus();
    return true;
}

// Tells whether the document may be closed, asking about unsaved changes. With the answer Save the
// result is that of the saving, so a failed write or a cancelled file dialog also stops the close
// and the text is not lost.
bool TPadWindow::MayDiscard(TPadDocument& doc) {
    if (!doc.Modified()) return true;
    switch (fPrompts->AskUnsaved(doc.DisplayName())) {
    case TUnsavedAnswer::Save:
        return doc.Path().isEmpty() ? SaveDocumentAs(doc) : SaveDocument(doc, doc.Path());
    case TUnsavedAnswer::Discard:
        return true;
    case TUnsavedAnswer::Cancel:
        return false;
    }
    return false;
}

bool TPadWindow::CloseDocument(int index) {
    TPadDocument* doc = Document(index);
    if (!doc) return false;
    // Brings the tab to the front first, so the user sees the document the question is about.
    SetCurrent(index);
    if (!MayDiscard(*doc)) return false;
    // The path is read after MayDiscard, as saving there may have changed it, and before
    // removeTab, because IndexOfPath has to see the tabs with this index still valid.
    if (!doc->Path().isEmpty() && IndexOfPath(doc->Path()) == index) fWatcher->removePath(doc->Path());
    fTabs->removeTab(index);
    delete doc;
    UpdateTitle();
    UpdateStatus();
    return true;
}

// Closes from the last tab to the first and stops at the first refusal. The tabs closed until then
// stay closed.
bool TPadWindow::CloseAll() {
    while (DocumentCount() > 0)
        if (!CloseDocument(DocumentCount() - 1)) return false;
    return true;
}

void TPadWindow::Watch(const QString& path) {
    // A file replaced by a rename drops out of the watch list; adding it again is harmless.
    if (!path.isEmpty() && QFileInfo::exists(path)) fWatcher->addPath(path);
}

// Looks through the tabs for files changed outside the editor. A removed file is reported and its
// text kept; a changed one is offered for reloading, with a note of whether the document has
// changes of its own.
void TPadWindow::CheckDiskChanges() {
    for (int i = 0; i < DocumentCount(); ++i) {
        TPadDocument* doc = Document(i);
        if (!doc->ChangedOnDisk()) continue;
        if (!QFileInfo::exists(doc->Path())) {
            statusBar()->showMessage(
                QStringLiteral("“%1” was removed from disk; saving writes it again.").arg(doc->Path()), 8000);
            // Accepted here too, so that the next check does not report the same removal again.
            doc->AcceptDiskState();
            continue;
        }
        // Asked once per change: a refusal keeps the text and takes the new disk state as known.
        doc->AcceptDiskState();
        if (!fPrompts->AskReload(doc->DisplayName(), doc->Modified())) continue;
        const QString error = doc->Reload();
        if (!error.isEmpty()) fPrompts->Tell(error);
        // Reached after a reload, whether it worked or not, because a file replaced by a rename
        // has dropped out of the watch.
        Watch(doc->Path());
    }
    UpdateTitle();
    UpdateStatus();
}

} // namespace velapad
