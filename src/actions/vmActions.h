// Ready-made edit and search actions for action lists that work on a focused TVelaMemo. Each derives
// from the toolkit's standard action of its kind, which goes on handling ordinary edit controls; on a
// control offering IvmEditAction (edit actions) or on a TVelaMemo (search actions) the control's own
// operations run instead.
#pragma once

#include "VelaMemo/control/VelaMemoEdit.h"
#include "VelaMemo/toolkit/controls/StdActns.h"

namespace vela {

class TVelaMemo;

// An edit action over a target's IvmEditAction: Query gives the enabled state, Command runs, and
// ScrollAfter brings the caret into view afterwards. Other targets get Base's behaviour.
template <class Base, bool (IvmEditAction::*Query)(), void (IvmEditAction::*Command)(), bool ScrollAfter>
class TvmEditActionOf : public Base {
public:
    TvmEditActionOf(tk::TComponent* owner, const tk::UnicodeString& caption) : Base(owner) {
        this->SetCaption(caption);
    }
    // A control offering the edit commands is a target exactly while it has the keyboard focus.
    bool HandlesTarget(tk::TObject* target) override {
        if (EditTarget(target)) return HasFocus(target);
        return Base::HandlesTarget(target);
    }
    void UpdateTarget(tk::TObject* target) override {
        if (IvmEditAction* e = EditTarget(target))
            this->SetEnabled((e->*Query)());
        else
            Base::UpdateTarget(target);
    }
    void ExecuteTarget(tk::TObject* target) override {
        if (IvmEditAction* e = EditTarget(target)) {
            (e->*Command)();
            if (ScrollAfter) e->ScrollInView();
        } else {
            Base::ExecuteTarget(target);
        }
    }

protected:
    static IvmEditAction* EditTarget(tk::TObject* target) { return dynamic_cast<IvmEditAction*>(target); }
    static bool HasFocus(tk::TObject* target) {
        auto* c = dynamic_cast<tk::TWinControl*>(target);
        return c && c->Focused();
    }
};

class TvmEditCut
    : public TvmEditActionOf<tk::TEditCut, &IvmEditAction::CanCut, &IvmEditAction::CutToClipboard, true> {
public:
    explicit TvmEditCut(tk::TComponent* owner) : TvmEditActionOf(owner, u"Cu&t") {}
};
class TvmEditCopy
    : public TvmEditActionOf<tk::TEditCopy, &IvmEditAction::CanCopy, &IvmEditAction::CopyToClipboard, false> {
public:
    explicit TvmEditCopy(tk::TComponent* owner) : TvmEditActionOf(owner, u"&Copy") {}
};
class TvmEditPaste : public TvmEditActionOf<tk::TEditPaste, &IvmEditAction::CanPaste,
                                            &IvmEditAction::PasteFromClipboard, true> {
public:
    explicit TvmEditPaste(tk::TComponent* owner) : TvmEditActionOf(owner, u"&Paste") {}
};
class TvmEditSelectAll : public TvmEditActionOf<tk::TEditSelectAll, &IvmEditAction::CanSelectAll,
                                                &IvmEditAction::SelectAll, false> {
public:
    explicit TvmEditSelectAll(tk::TComponent* owner) : TvmEditActionOf(owner, u"Select &all") {}
};
class TvmEditDelete : public TvmEditActionOf<tk::TEditDelete, &IvmEditAction::CanDelete,
                                             &IvmEditAction::ClearSelection, true> {
public:
    explicit TvmEditDelete(tk::TComponent* owner) : TvmEditActionOf(owner, u"&Delete") {}
};
class TvmEditUndo
    : public TvmEditActionOf<tk::TEditUndo, &IvmEditAction::CanUndo, &IvmEditAction::Undo, true> {
public:
    explicit TvmEditUndo(tk::TComponent* owner) : TvmEditActionOf(owner, u"&Undo") {}
};
// Ordinary edits have no redo: on them the action does nothing and is never a target.
class TvmEditRedo
    : public TvmEditActionOf<tk::TEditAction, &IvmEditAction::CanRedo, &IvmEditAction::Redo, true> {
public:
    explicit TvmEditRedo(tk::TComponent* owner) : TvmEditActionOf(owner, u"&Redo") {}
    bool HandlesTarget(tk::TObject* target) override { return EditTarget(target) && HasFocus(target); }
};

// ---- search actions ----

// The search of the find button on a TVelaMemo target: the dialog's text and options, from the caret
// or (Global) from the text's start or end. A miss is reported in a message box.
void vmSearchMemo(TVelaMemo& Memo, const tk::TFindDialog& Dialog, bool Global);

class TvmSearchFind : public tk::TSearchFind {
public:
    explicit TvmSearchFind(tk::TComponent* owner);
    bool HandlesTarget(tk::TObject* target) override;
    void UpdateTarget(tk::TObject* target) override;
    void Search(tk::TObject* sender) override;
};

class TvmSearchFindFirst : public tk::TSearchFindFirst {
public:
    explicit TvmSearchFindFirst(tk::TComponent* owner);
    bool HandlesTarget(tk::TObject* target) override;
    void UpdateTarget(tk::TObject* target) override;
    void Search(tk::TObject* sender) override;
};

// Repeats the search of its linked find action; unlinked it does nothing.
class TvmSearchFindNext : public tk::TSearchFindNext {
public:
    explicit TvmSearchFindNext(tk::TComponent* owner);
    void ExecuteTarget(tk::TObject* target) override;
};

class TvmSearchReplace : public tk::TSearchReplace {
public:
    explicit TvmSearchReplace(tk::TComponent* owner);
    bool HandlesTarget(tk::TObject* target) override;
    void UpdateTarget(tk::TObject* target) override;
    void ExecuteTarget(tk::TObject* target) override;
    void Search(tk::TObject* sender) override;
    void Replace(tk::TObject* sender) override;
};

// Registers the seven edit actions under "Edit" and the four search actions under "Search".
void RegisterVmActions();

} // namespace vela
