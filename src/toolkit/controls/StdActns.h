// The standard edit and search actions, acting on the focused edit control.
#pragma once

#include "VelaMemo/toolkit/controls/ActnList.h"
#include "VelaMemo/toolkit/controls/Dialogs.h"
#include "VelaMemo/toolkit/controls/StdCtrls.h"

#include <memory>

namespace tk {

// The text of the not-found message; %s is the searched text.
inline const UnicodeString STextNotFound = u"Search string '%s' not found";

// An action on an edit control: the one set as Control, or else the focused edit.
class TEditAction : public TAction {
public:
    explicit TEditAction(TComponent* owner);
    ~TEditAction() override;
    TCustomEdit* Control() const { return fControl; }
    void SetControl(TCustomEdit* c);
    bool HandlesTarget(TObject* target) override;

protected:
    TCustomEdit* GetControl(TObject* target) const { return dynamic_cast<TCustomEdit*>(target); }
    void Notification(TComponent* component, TOperation operation) override;
    TCustomEdit* fControl = nullptr;
};

class TEditCut : public TEditAction {
public:
    using TEditAction::TEditAction;
    void UpdateTarget(TObject* target) override;
    void ExecuteTarget(TObject* target) override;
};
class TEditCopy : public TEditAction {
public:
    using TEditAction::TEditAction;
    void UpdateTarget(TObject* target) override;
    void ExecuteTarget(TObject* target) override;
};
class TEditPaste : public TEditAction {
public:
    using TEditAction::TEditAction;
    void UpdateTarget(TObject* target) override;
    void ExecuteTarget(TObject* target) override;
};
class TEditSelectAll : public TEditAction {
public:
    using TEditAction::TEditAction;
    void UpdateTarget(TObject* target) override;
    void ExecuteTarget(TObject* target) override;
};
class TEditUndo : public TEditAction {
public:
    using TEditAction::TEditAction;
    void UpdateTarget(TObject* target) override;
    void ExecuteTarget(TObject* target) override;
};
class TEditDelete : public TEditAction {
public:
    using TEditAction::TEditAction;
    void UpdateTarget(TObject* target) override;
    void ExecuteTarget(TObject* target) override;
};

// Searches text in an edit control from its selection (forwards under frDown, else backwards; from
// the start when fromStart) with frMatchCase and frWholeWord; selects the match. Answers whether
// it found one.
bool SearchEdit(TCustomEdit* edit, const UnicodeString& text, TFindOptions options, bool fromStart);

// A search action owns a find (or replace) dialog. Executing it remembers the active control as the
// search target and shows the dialog, whose find button calls Search.
class TSearchAction : public TCustomAction {
public:
    explicit TSearchAction(TComponent* owner);
    ~TSearchAction() override;
    TFindDialog* Dialog();
    // The control that was active when the action ran.
    TWinControl* SearchControl() const { return fSearchControl; }
    bool FindFirst() const { return fFindFirst; }
    bool HandlesTarget(TObject* target) override;
    void UpdateTarget(TObject* target) override;
    void ExecuteTarget(TObject* target) override;
    // The find button: searches the dialog's text in the target; reports a miss in a message box.
    virtual void Search(TObject* sender);

protected:
    virtual std::unique_ptr<TFindDialog> CreateDialog();
    void Notification(TComponent* component, TOperation operation) override;
    void SetSearchControl(TWinControl* c);
    std::unique_ptr<TFindDialog> fDialog;
    TWinControl* fSearchControl = nullptr;
    bool fFindFirst = false;
};

class TSearchFind : public TSearchAction {
public:
    explicit TSearchFind(TComponent* owner);
};

class TSearchFindFirst : public TSearchAction {
public:
    explicit TSearchFindFirst(TComponent* owner);
};

class TSearchReplace : public TSearchAction {
public:
    explicit TSearchReplace(TComponent* owner);
    TReplaceDialog* ReplaceDialog() { return static_cast<TReplaceDialog*>(Dialog()); }
    void ExecuteTarget(TObject* target) override;
    // The replace buttons: replaces the selection when it matches, then the next (or every) match.
    virtual void Replace(TObject* sender);

protected:
    std::unique_ptr<TFindDialog> CreateDialog() override;
};

// Repeats the last search of a linked find action without showing its dialog.
class TSearchFindNext : public TCustomAction {
public:
    explicit TSearchFindNext(TComponent* owner);
    ~TSearchFindNext() override;
    TSearchFind* SearchFind() const { return fSearchFind; }
    void SetSearchFind(TSearchFind* f);
    bool HandlesTarget(TObject* target) override;
    void UpdateTarget(TObject* target) override;
    void ExecuteTarget(TObject* target) override;

protected:
    void Notification(TComponent* component, TOperation operation) override;
    TSearchFind* fSearchFind = nullptr;
};

} // namespace tk
