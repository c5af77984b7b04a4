// Actions: commands with a caption, shortcut and enabled state, that run their own handler or act on
// the focused control (the target), and the lists that hold them.
#pragma once

#include "VelaMemo/toolkit/controls/Menus.h"
#include "VelaMemo/toolkit/rtl/Component.h"

#include <functional>
#include <vector>

namespace tk {

class TActionList;

class TBasicAction : public TComponent {
public:
    explicit TBasicAction(TComponent* owner);
    ~TBasicAction() override;

    // Whether the action can act on target (the control being asked, usually the focused one).
    virtual bool HandlesTarget(TObject* target);
    // Sets the action's state (Enabled, Checked, ...) for target.
    virtual void UpdateTarget(TObject* target);
    // Acts on target.
    virtual void ExecuteTarget(TObject* target);
    // Runs OnExecute; answers whether something handled the action.
    virtual bool Execute();
    // Runs OnUpdate; answers whether something handled the update.
    virtual bool Update();

    TComponent* ActionComponent() const { return fActionComponent; }
    void SetActionComponent(TComponent* c) { fActionComponent = c; }

    std::function<void(TObject* sender)> OnExecute;
    std::function<void(TObject* sender)> OnUpdate;

protected:
    TComponent* fActionComponent = nullptr;
};

// An action that belongs to an action list (whose handlers are asked first) and to a category.
class TContainedAction : public TBasicAction {
public:
    explicit TContainedAction(TComponent* owner);
    ~TContainedAction() override;
    TActionList* ActionList() const { return fActionList; }
    void SetActionList(TActionList* list);
    const UnicodeString& Category() const { return fCategory; }
    void SetCategory(const UnicodeString& c) { fCategory = c; }
    int Index() const;
    bool Execute() override;
    bool Update() override;

private:
    friend class TActionList;
    TActionList* fActionList = nullptr;
    UnicodeString fCategory;
};

// An action with the properties menu items and buttons show. Execute and Update that no handler
// takes are offered to the focused control, then to the active form and its controls.
class TCustomAction : public TContainedAction {
public:
    explicit TCustomAction(TComponent* owner);

    const UnicodeString& Caption() const { return fCaption; }
    void SetCaption(const UnicodeString& c) { fCaption = c; }
    bool Enabled() const { return fEnabled; }
    void SetEnabled(bool v) { fEnabled = v; }
    bool Checked() const { return fChecked; }
    void SetChecked(bool v) { fChecked = v; }
    const UnicodeString& Hint() const { return fHint; }
    void SetHint(const UnicodeString& h) { fHint = h; }
    TShortCut ShortCut() const { return fShortCut; }
    void SetShortCut(TShortCut s) { fShortCut = s; }
    int ImageIndex() const { return fImageIndex; }
    void SetImageIndex(int i) { fImageIndex = i; }
    bool Visible() const { return fVisible; }
    void SetVisible(bool v) { fVisible = v; }
    int HelpContext() const { return fHelpContext; }
    void SetHelpContext(int h) { fHelpContext = h; }
    // With no handler of its own and no target, an update disables the action.
    bool DisableIfNoHandler() const { return fDisableIfNoHandler; }
    void SetDisableIfNoHandler(bool v) { fDisableIfNoHandler = v; }

    // Updates first; a disabled action does nothing and answers false.
    bool Execute() override;
    bool Update() override;

protected:
    UnicodeString fCaption, fHint;
    bool fEnabled = true, fChecked = false, fVisible = true, fDisableIfNoHandler = true;
    TShortCut fShortCut = 0;
    int fImageIndex = -1, fHelpContext = 0;
};

class TAction : public TCustomAction {
public:
    using TCustomAction::TCustomAction;
};

// Offers the action to the focused control, the active form and the form's controls in turn;
// answers whether one of them took it (running ExecuteTarget, or UpdateTarget when update).
bool DispatchActionToTargets(TBasicAction* action, bool update);

using TActionEvent = std::function<void(TBasicAction* action, bool& handled)>;

class TActionList : public TComponent {
public:
    explicit TActionList(TComponent* owner);
    ~TActionList() override;
    int ActionCount() const { return static_cast<int>(fActions.size()); }
    TContainedAction* Actions(int i) const { return fActions.at(static_cast<size_t>(i)); }
    void AddAction(TContainedAction* action) { action->SetActionList(this); }
    void RemoveAction(TContainedAction* action);
    int IndexOf(const TContainedAction* action) const;
    // Runs the list's OnExecute / OnUpdate for one of its actions; answers whether it handled it.
    virtual bool ExecuteAction(TBasicAction* action);
    virtual bool UpdateAction(TBasicAction* action);
    // Updates every action of the list.
    void UpdateActions();
    // The enabled action whose shortcut is the key, after updating it; null when none.
    TContainedAction* FindShortCut(TShortCut shortCut);
    // Executes the action of a key press; answers whether one ran.
    bool IsShortCut(WORD key, TShiftState shift);

    TActionEvent OnExecute, OnUpdate;

private:
    friend class TContainedAction;
    std::vector<TContainedAction*> fActions;
};

// A factory for an action class, as registered.
struct TActionClass {
    UnicodeString Name;
    std::function<TBasicAction*(TComponent* owner)> Create;
};
struct TRegisteredActions {
    UnicodeString Category;
    std::vector<TActionClass> Classes;
};
// Registers action classes under a category (for tools that offer actions to add).
void RegisterActions(const UnicodeString& category, const std::vector<TActionClass>& classes);
void UnRegisterActions(const std::vector<TActionClass>& classes);
const std::vector<TRegisteredActions>& RegisteredActions();
// Creates an action of a registered class by name (null when unknown); its category is the one it
// was registered under.
TBasicAction* CreateAction(TComponent* owner, const UnicodeString& className);

// A factory entry for action class T.
template <class T> TActionClass ActionClass(const UnicodeString& name) {
    return TActionClass{name, [](TComponent* owner) -> TBasicAction* { return new T(owner); }};
}

} // namespace tk
