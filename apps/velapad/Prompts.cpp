// The editor's questions as Qt dialogs, and as a queue of prepared answers.
#include "Prompts.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>

#include <cstdio>
#include <limits>

namespace velapad {

namespace {

// Puts the editor's questions to the user through modal Qt dialogs over fParent, or answers them
// from the front of a queue without waiting. Both ways give the caller the same results, so a
// dismissed dialog and an empty queue look alike: Cancel, false, an empty list or string, or no
// value. The queued questions all go through Next, so answers must be queued in the order in which
// the questions will come. Tell takes nothing from the queue.
const QString kFilters = QStringLiteral("All files (*);;Text files (*.txt *.md *.log);;"
                                        "C and C++ files (*.c *.cc *.cpp *.cxx *.h *.hh *.hpp *.hxx)");

} // namespace

// ---- dialogs ----

TUnsavedAnswer TDialogPrompts::AskUnsaved(const QString& name) {
    const auto b = QMessageBox::warning(fParent, QStringLiteral("Unsaved changes"),
                                        QStringLiteral("Save the changes to “%1” before closing?").arg(name),
                                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                        QMessageBox::Save);
    if (b == QMessageBox::Save) return TUnsavedAnswer::Save;
    if (b == QMessageBox::Discard) return TUnsavedAnswer::Discard;
    // Escape and the window's close button end here too, because Qt maps them to the Cancel
    // button; so a dismissed question never discards changes.
    return TUnsavedAnswer::Cancel;
}

bool TDialogPrompts::AskReload(const QString& name, bool modified) {
    const QString text = modified ? QStringLiteral("“%1” has changed on disk. Reload it and lose the "
                                                   "changes made here?")
                                        .arg(name)
                                  : QStringLiteral("“%1” has changed on disk. Reload it?").arg(name);
    return QMessageBox::question(fParent, QStringLiteral("File changed"), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QStringList TDialogPrompts::AskOpenPaths(const QString& folder) {
    return QFileDialog::getOpenFileNames(fParent, QStringLiteral("Open"), folder, kFilters);
}

QString TDialogPrompts::AskSavePath(const QString& suggestion) {
    return QFileDialog::getSaveFileName(fParent, QStringLiteral("Save As"), suggestion, kFilters);
}

std::optional<int> TDialogPrompts::AskLine(int current, int count, bool loading) {
    bool ok = false;
    const QString label = loading ? QStringLiteral("Line (%1 loaded so far):").arg(count)
                                  : QStringLiteral("Line (1 - %1):").arg(count);
    const int line = QInputDialog::getInt(fParent, QStringLiteral("Go to Line"), label, current, 1,
                                          loading ? std::numeric_limits<int>::max() : count, 1, &ok);
    // getInt answers a number on cancel as well, so only ok tells the two apart.
    if (!ok) return std::nullopt;
    return line;
}

std::optional<QFont> TDialogPrompts::AskFont(const QFont& current) {
    bool ok = false;
    const QFont f =
        QFontDialog::getFont(&ok, current, fParent, QStringLiteral("Font"), QFontDialog::MonospacedFonts);
    if (!ok) return std::nullopt;
    return f;
}

void TDialogPrompts::Tell(const QString& message) {
    QMessageBox::warning(fParent, QStringLiteral("velapad"), message);
}

// ---- queue ----

QString TQueuedPrompts::Next(const QString& question) {
    // Recorded before the queue is looked at, so that a question nobody prepared an answer for
    // still shows up in Asked.
    Asked << question;
    if (Answers.empty()) return {};
    QString a = Answers.front();
    Answers.pop_front();
    return a;
}

TUnsavedAnswer TQueuedPrompts::AskUnsaved(const QString& name) {
    const QString a = Next(QStringLiteral("unsaved ") + name);
    // The comparison is exact: any other text, even "Save", falls through to Cancel.
    if (a == QLatin1String("save")) return TUnsavedAnswer::Save;
    if (a == QLatin1String("discard")) return TUnsavedAnswer::Discard;
    return TUnsavedAnswer::Cancel;
}

bool TQueuedPrompts::AskReload(const QString& name, bool modified) {
    return Next((modified ? QStringLiteral("reload modified ") : QStringLiteral("reload ")) + name) ==
           QLatin1String("yes");
}

QStringList TQueuedPrompts::AskOpenPaths(const QString&) {
    const QString a = Next(QStringLiteral("open"));
    // Splitting an empty string would give a list holding one empty path, which is not the empty
    // list that means cancelled.
    return a.isEmpty() ? QStringList{} : a.split(QLatin1Char('\n'));
}

QString TQueuedPrompts::AskSavePath(const QString& suggestion) {
    return Next(QStringLiteral("save as ") + suggestion);
}

std::optional<int> TQueuedPrompts::AskLine(int, int count, bool) {
    bool ok = false;
    const int n = Next(QStringLiteral("line of %1").arg(count)).toInt(&ok);
    // An empty answer fails in toInt just as "12a" does, so both cancel.
    if (!ok) return std::nullopt;
    return n;
}

std::optional<QFont> TQueuedPrompts::AskFont(const QFont&) {
    const QString a = Next(QStringLiteral("font"));
    QFont f;
    // The answer must be in the form that QFont::toString writes; text that does not parse counts
    // as cancelled.
    if (a.isEmpty() || !f.fromString(a)) return std::nullopt;
    return f;
}

void TQueuedPrompts::Tell(const QString& message) {
    Told << message;
}

// ---- console ----

void TConsolePrompts::Tell(const QString& message) {
    // Keeps the message in Told as well as printing it.
    TQueuedPrompts::Tell(message);
    std::fprintf(stderr, "velapad: %s\n", qPrintable(message));
}

} // namespace velapad
