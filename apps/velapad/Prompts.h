// The questions the editor asks its user, behind one interface: real dialogs in the program, a queue of
// prepared answers in tests.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

class QWidget;

namespace velapad {

enum class TUnsavedAnswer { Save, Discard, Cancel };

class IPrompts {
public:
    virtual ~IPrompts() = default;
    // A document with unsaved changes is about to be closed or replaced.
    virtual TUnsavedAnswer AskUnsaved(const QString& name) = 0;
    // The file changed on disk; modified tells that the window holds unsaved changes too.
    virtual bool AskReload(const QString& name, bool modified) = 0;
    // Empty: cancelled.
    virtual QStringList AskOpenPaths(const QString& folder) = 0;
    virtual QString AskSavePath(const QString& suggestion) = 0;
    // The line to go to, of count lines; while the text is still loading (loading) count is the lines
    // loaded so far and any line may be asked for.
    virtual std::optional<int> AskLine(int current, int count, bool loading) = 0;
    virtual std::optional<QFont> AskFont(const QFont& current) = 0;
    // An error or a notice the user must see.
    virtual void Tell(const QString& message) = 0;
};

// Dialogs over a parent window.
class TDialogPrompts : public IPrompts {
public:
    explicit TDialogPrompts(QWidget* parent) : fParent(parent) {}
    void SetParent(QWidget* parent) { fParent = parent; }
    TUnsavedAnswer AskUnsaved(const QString& name) override;
    bool AskReload(const QString& name, bool modified) override;
    QStringList AskOpenPaths(const QString& folder) override;
    QString AskSavePath(const QString& suggestion) override;
    std::optional<int> AskLine(int current, int count, bool loading) override;
    std::optional<QFont> AskFont(const QFont& current) override;
    void Tell(const QString& message) override;

private:
    QWidget* fParent;
};

// Answers from a queue, in order: "save", "discard" or "cancel" for AskUnsaved; "yes" or "no" for
// AskReload; a path (several separated by '\n'), a line number or a font description otherwise; an
// empty string cancels. Every question is recorded in Asked, every message in Told; a question with the
// queue empty is recorded and cancelled.
class TQueuedPrompts : public IPrompts {
public:
    std::deque<QString> Answers;
    QStringList Asked, Told;

    TUnsavedAnswer AskUnsaved(const QString& name) override;
    bool AskReload(const QString& name, bool modified) override;
    QStringList AskOpenPaths(const QString& folder) override;
    QString AskSavePath(const QString& suggestion) override;
    std::optional<int> AskLine(int current, int count, bool loading) override;
    std::optional<QFont> AskFont(const QFont& current) override;
    void Tell(const QString& message) override;

private:
    QString Next(const QString& question);
};

// No dialogs at all: every question is cancelled and every message is written to standard error
// (a run that must not wait for a user).
class TConsolePrompts : public TQueuedPrompts {
public:
    void Tell(const QString& message) override;
};

} // namespace velapad
