/*
 * Runs commands by offering them to a chain of takers until one answers true. A TCustomAction asks
 * its list's handler, then its own handler, then the focused control, the active form and the
 * form's visible controls; executing first goes through the same chain as an update, which settles
 * whether the action is enabled. Lists and actions point at each other without owning one another,
 * and SetActionList keeps both sides in step. A separate registry, grouped by category, lets
 * actions be created by class name.
 */
#include "VelaMemo/toolkit/controls/ActnList.h"
#include "VelaMemo/toolkit/controls/Controls.h"

#include <algorithm>

namespace tk {

// ---- TBasicAction ----

TBasicAction::TBasicAction(TComponent* owner) : TComponent(owner) {}
TBasicAction::~TBasicAction() = default;

bool TBasicAction::HandlesTarget(TObject*) {
    return false;
}
void TBasicAction::UpdateTarget(TObject*) {}
void TBasicAction::ExecuteTarget(TObject*) {}

bool TBasicAction::Execute() {
    if (!OnExecute) return false;
    OnExecute(this);
    return true;
}

bool TBasicAction::Update() {
    if (!OnUpdate) return false;
    OnUpdate(this);
    return true;
}

// ---- TContainedAction ----

TContainedAction::TContainedAction(TComponent* owner) : TBasicAction(owner) {}

// Leaves the list first, so the list never keeps a pointer to a destroyed action.
TContainedAction::~TContainedAction() {
    SetActionList(nullptr);
}

// Moves the action out of its old list and to the end of the new one; null only removes it.
// Setting the same list again returns early, which keeps the action's position.
void TContainedAction::SetActionList(TActionList* list) {
    if (list == fActionList) return;
    if (fActionList) {
        auto& v = fActionList->fActions;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    fActionList = list;
    if (list) list->fActions.push_back(this);
}

int TContainedAction::Index() const {
    return fActionList ? fActionList->IndexOf(this) : -1;
}

bool TContainedAction::Execute() {
    return (fActionList && fActionList->ExecuteAction(this)) || TBasicAction::Execute();
}

bool TContainedAction::Update() {
    return (fActionList && fActionList->UpdateAction(this)) || TBasicAction::Update();
}

// ---- TCustomAction ----

TCustomAction::TCustomAction(TComponent* owner) : TContainedAction(owner) {}

// Stops at the first taker, so at most one target acts.
bool DispatchActionToTargets(TBasicAction* action, bool update) {
    auto offer = [&](TControl* c) {
        return c && (update ? c->UpdateAction(action) : c->ExecuteAction(action));
    };
    TWinControl* focus = Screen().ActiveControl();
    if (offer(focus)) return true;
    TCustomForm* form = Screen().ActiveForm();
    if (!form) form = GetParentForm(focus);
    if (!form) return false;
    if (offer(form)) return true;
    // Then every visible control of the form, depth first.
    std::function<bool(TWinControl*)> walk = [&](TWinControl* parent) {
        for (int i = 0; i < parent->ControlCount(); ++i) {
            TControl* c = parent->Controls(i);
            // Skipping a hidden control also skips everything inside it. The focused control has
            // already had its offer.
            if (!c->Visible() || c == focus) continue;
            if (offer(c)) return true;
            if (auto* w = dynamic_cast<TWinControl*>(c); w && walk(w)) return true;
        }
        return false;
    };
    return walk(form);
}

bool TCustomAction::Update() {
    if (TContainedAction::Update()) return true;
    if (DispatchActionToTargets(this, true)) return true;
    // Nothing here sets the flag back to true: a handler, a target or a caller has to do that.
    if (fDisableIfNoHandler && !OnExecute) fEnabled = false;
    return false;
}

// Update's answer is ignored; what counts is the enabled flag it leaves behind.
bool TCustomAction::Execute() {
    Update();
    if (!fEnabled) return false;
    if (TContainedAction::Execute()) return true;
    return DispatchActionToTargets(this, false);
}

// ---- TActionList ----

TActionList::TActionList(TComponent* owner) : TComponent(owner) {}

// The actions outlive the list, so their back pointers are cleared. Calling SetActionList here
// would erase from the vector being looped over.
TActionList::~TActionList() {
    for (TContainedAction* a : fActions) a->fActionList = nullptr;
}

void TActionList::RemoveAction(TContainedAction* action) {
    if (action && action->fActionList == this) action->SetActionList(nullptr);
}

int TActionList::IndexOf(const TContainedAction* action) const {
    auto it = std::find(fActions.begin(), fActions.end(), action);
    return it == fActions.end() ? -1 : static_cast<int>(it - fActions.begin());
}

bool TActionList::ExecuteAction(TBasicAction* action) {
    bool handled = false;
    if (OnExecute) OnExecute(action, handled);
    return handled;
}

bool TActionList::UpdateAction(TBasicAction* action) {
    bool handled = false;
    if (OnUpdate) OnUpdate(action, handled);
    return handled;
}

// Indexing with the size read again on each pass stays valid when a handler adds or removes
// actions.
void TActionList::UpdateActions() {
    for (size_t i = 0; i < fActions.size(); ++i) fActions[i]->Update();
}

TContainedAction* TActionList::FindShortCut(TShortCut shortCut) {
    for (TContainedAction* a : fActions) {
        auto* c = dynamic_cast<TCustomAction*>(a);
        // Zero means no shortcut and is the default, so it must not match.
        if (!c || c->ShortCut() != shortCut || shortCut == 0) continue;
        c->Update();
        // A disabled action lets a later one with the same shortcut answer.
        if (c->Enabled()) return c;
    }
    return nullptr;
}

bool TActionList::IsShortCut(WORD key, TShiftState shift) {
    TContainedAction* a = FindShortCut(ShortCut(key, shift));
    return a && a->Execute();
}

// ---- registration ----

namespace {
std::vector<TRegisteredActions>& Registry() {
    static std::vector<TRegisteredActions> registry;
    return registry;
}
} // namespace

// Unregistering first moves a class that is already known: a name registered under A and then
// under B is left only under B. It must precede the category search, because it can erase entries.
void RegisterActions(const UnicodeString& category, const std::vector<TActionClass>& classes) {
    UnRegisterActions(classes);
    auto& reg = Registry();
    auto it = std::find_if(reg.begin(), reg.end(), [&](auto& r) { return r.Category == category; });
    if (it == reg.end()) it = reg.insert(reg.end(), TRegisteredActions{category, {}});
    it->Classes.insert(it->Classes.end(), classes.begin(), classes.end());
}

// Compares names only, since the factories are std::function objects and cannot be compared.
// Categories left empty are dropped.
void UnRegisterActions(const std::vector<TActionClass>& classes) {
    auto& reg = Registry();
    for (auto& r : reg)
        std::erase_if(r.Classes, [&](const TActionClass& c) {
            return std::any_of(classes.begin(), classes.end(), [&](auto& d) { return d.Name == c.Name; });
        });
    std::erase_if(reg, [](auto& r) { return r.Classes.empty(); });
}

const std::vector<TRegisteredActions>& RegisteredActions() {
    return Registry();
}

TBasicAction* CreateAction(TComponent* owner, const UnicodeString& className) {
    for (auto& r : Registry())
        for (auto& c : r.Classes)
            if (c.Name == className) {
                TBasicAction* a = c.Create(owner);
                // A category set by the action's own constructor is kept.
                if (auto* ca = dynamic_cast<TContainedAction*>(a); ca && ca->Category().empty())
                    ca->SetCategory(r.Category);
                return a;
            }
    return nullptr;
}

} // namespace tk
