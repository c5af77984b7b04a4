/*
 * Keeps the ownership tree of components and the registry that creates them by name. An owner
 * lists its components in fComponents and each points back through fOwner; Insert and Remove
 * change both sides together. Links between components outside that relation are held in
 * fFreeNotifies on both ends, so whichever goes first tells the other through Notification.
 * Property tables form chains through their parent pointers, and the registry keeps classes and
 * palette pages under one lock.
 */
#include "VelaMemo/toolkit/rtl/Component.h"

#include "VelaMemo/toolkit/rtl/Properties.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace tk {

// ---- Property tables ----

const TPropertyInfo* TPropertyTable::Find(const UnicodeString& name) const {
    // The search goes from this table up through its parents, so a property declared again under
    // the same name hides the inherited one. Case is ignored.
    for (const TPropertyTable* t = this; t; t = t->parent)
        for (const auto& p : t->properties)
            if (AnsiSameText(p.name, name)) return &p;
    return nullptr;
}

std::vector<const TPropertyInfo*> TPropertyTable::All() const {
    std::vector<const TPropertyTable*> chain;
    for (const TPropertyTable* t = this; t; t = t->parent) chain.push_back(t);
    std::vector<const TPropertyInfo*> out;
    // Walks the chain backwards so that inherited properties come first. A redeclared property is
    // listed once for each table that has it, unlike in Find.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const auto& p : (*it)->properties) out.push_back(&p);
    return out;
}

// ---- TComponent ----

TComponent::TComponent(TComponent* owner) {
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
    // The flag goes up through the whole owned tree before anything is taken apart, so components
    // notified below can see that it is going. Linked components come next, then the owned ones,
    // and the owner last. Overrides in derived classes no longer run for this object here, as
    // those parts are already destroyed.
    Destroying();
    // Each client forgets this component before it hears of its removal, so no list keeps a dangling
    // pointer even when an override of Notification does not call the inherited one.
    while (!fFreeNotifies.empty()) {
        TComponent* client = fFreeNotifies.back();
        fFreeNotifies.pop_back();
        client->ForgetFreeNotification(this);
        client->Notification(this, opRemove);
    }
    DestroyComponents();
    if (fOwner) fOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int32_t i) const {
    if (i < 0 || i >= ComponentCount()) throw ERangeError();
    return fComponents[static_cast<size_t>(i)];
}

int32_t TComponent::ComponentIndex() const {
    // Returns -1 without an owner; otherwise the position in the owner's list, which shifts when
    // an earlier component is removed.
    if (!fOwner) return -1;
    const auto& list = fOwner->fComponents;
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int32_t>(it - list.begin());
}

TComponent* TComponent::FindComponent(const UnicodeString& name) const {
    // Unnamed components are allowed in any number, so an empty name must not match one of them.
    if (name.empty()) return nullptr;
    for (TComponent* c : fComponents)
        if (AnsiSameText(c->fName, name)) return c;
    return nullptr;
}

void TComponent::Insert(TComponent* c) {
    fComponents.push_back(c);
    c->fOwner = this;
}

void TComponent::Remove(TComponent* c) {
    fComponents.erase(std::remove(fComponents.begin(), fComponents.end(), c), fComponents.end());
    c->fOwner = nullptr;
}

void TComponent::InsertComponent(TComponent* c) {
    if (!c || c->fOwner == this) return;
    // Checked before the component leaves its old owner: on a name clash the exception leaves both
    // owners unchanged. The empty old name makes any non-empty name count as new.
    ValidateRename(c, UnicodeString(), c->fName);
    if (c->fOwner) c->fOwner->RemoveComponent(c);
    Insert(c);
    if (fComponentState & csDesigning) c->SetDesigning(true);
    Notification(c, opInsert);
}

void TComponent::RemoveComponent(TComponent* c) {
    if (!c || c->fOwner != this) return;
    // Sent while c is still in the list, so c itself and its siblings hear of the removal.
    Notification(c, opRemove);
    Remove(c);
}

void TComponent::DestroyComponents() {
    // Takes the last component and tests the list again on each turn, because a notification or
    // destructor may remove others. RemoveComponent clears fOwner, so the destructor run by delete
    // does not come back here to remove itself a second time.
    while (!fComponents.empty()) {
        TComponent* c = fComponents.back();
        RemoveComponent(c); // siblings hear of it while it still exists
        delete c;
    }
}

void TComponent::Destroying() {
    // Ends the recursion at a component already marked, so repeated calls cost nothing.
    if (fComponentState & csDestroying) return;
    fComponentState |= csDestroying;
    for (TComponent* c : fComponents) c->Destroying();
}

namespace {

// Accepts ASCII letters, digits and underscores, with no digit in front: Edit1 passes, 1Edit and
// an empty string do not.
bool IsValidIdent(const UnicodeString& s) {
    if (s.empty()) return false;
    auto alpha = [](char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!alpha(s[0])) return false;
    return std::all_of(s.begin(), s.end(), [&](char16_t c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

} // namespace

void TComponent::ValidateRename(TComponent* c, const UnicodeString& oldName,
                                const UnicodeString& newName) const {
    // A change of case alone is no clash, so renaming edit1 to Edit1 passes.
    if (newName.empty() || AnsiSameText(oldName, newName)) return;
    TComponent* other = FindComponent(newName);
    if (other && other != c) throw EComponentError(u"A component named " + newName + u" already exists");
}

void TComponent::SetName(const UnicodeString& name) {
    // An exact comparison, so a change of case still gets through to be stored. Both checks below
    // come before the assignment and leave the old name in place when they throw.
    if (fName == name) return;
    if (!name.empty() && !IsValidIdent(name))
        throw EComponentError(u"'" + name + u"' is not a valid component name");
    if (fOwner) fOwner->ValidateRename(this, fName, name);
    fName = name;
}

void TComponent::SetSubComponent(bool v) {
    if (v)
        fComponentStyle |= csSubComponent;
    else
        fComponentStyle &= static_cast<TComponentStyle>(~csSubComponent);
}

void TComponent::SetDesigning(bool value, bool setChildren) {
    SetComponentStateFlags(value ? csDesigning : 0, value ? 0 : csDesigning);
    if (setChildren)
        for (TComponent* c : fComponents) c->SetDesigning(value, true);
}

void TComponent::SetComponentStateFlags(TComponentState set, TComponentState clear) {
    // Clears first and sets afterwards, so a flag given in both arguments ends up set.
    fComponentState = static_cast<TComponentState>((fComponentState & ~clear) | set);
}

void TComponent::Loaded() {
    SetComponentStateFlags(0, csLoading);
}

void TComponent::Notification(TComponent* c, TOperation operation) {
    // Drops the link on both sides, so neither component notifies the other later. An override
    // that skips the inherited method also skips this and the forwarding to owned components.
    if (operation == opRemove && c) RemoveFreeNotification(c);
    // Copy: a handler may free or add components.
    const std::vector<TComponent*> owned = fComponents;
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        if (std::find(fComponents.begin(), fComponents.end(), *it) != fComponents.end())
            (*it)->Notification(c, operation);
}

void TComponent::FreeNotification(TComponent* c) {
    if (!c || c == this) return;
    // Entered on both sides and once at most, so the order in which the two are destroyed does not
    // matter and a repeated call adds nothing.
    if (std::find(fFreeNotifies.begin(), fFreeNotifies.end(), c) == fFreeNotifies.end())
        fFreeNotifies.push_back(c);
    if (std::find(c->fFreeNotifies.begin(), c->fFreeNotifies.end(), this) == c->fFreeNotifies.end())
        c->fFreeNotifies.push_back(this);
    fComponentState |= csFreeNotification;
}

void TComponent::ForgetFreeNotification(TComponent* c) {
    fFreeNotifies.erase(std::remove(fFreeNotifies.begin(), fFreeNotifies.end(), c), fFreeNotifies.end());
}

void TComponent::RemoveFreeNotification(TComponent* c) {
    if (!c) return;
    ForgetFreeNotification(c);
    c->ForgetFreeNotification(this);
}

void TComponent::GetChildren(const std::function<void(TComponent*)>& proc, TComponent*) {
    for (TComponent* c : fComponents)
        if (!(c->fComponentStyle & csSubComponent)) proc(c);
}

void TComponent::SetParentComponent(TComponent*) {}

const TPropertyTable* TComponent::PublishedProperties() const {
    static const TPropertyTable table{nullptr, {Property(u"Tag", &TComponent::Tag, &TComponent::SetTag, 0)}};
    return &table;
}

// ---- Registries ----

namespace {

struct Registry {
    std::mutex lock;
    // Upper-cased keys make lookups ignore case, and registering a name again replaces the earlier
    // entry.
    std::map<UnicodeString, TComponentClass> classes; // keyed by the upper-cased name
    std::vector<std::pair<UnicodeString, std::vector<TComponentClass>>> pages;
};

Registry& TheRegistry() {
    // Created on first use, so classes can be registered from static initializers in other source
    // files whatever order those run in.
    static Registry r;
    return r;
}

} // namespace

void RegisterClass(const TComponentClass& cls) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    r.classes[AnsiUpperCase(cls.name)] = cls;
}

void UnRegisterClass(const UnicodeString& name) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    r.classes.erase(AnsiUpperCase(name));
}

TComponentClass GetClass(const UnicodeString& name) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    const auto it = r.classes.find(AnsiUpperCase(name));
    // Returns a copy, which stays valid after the lock is released; an unknown name gives an empty
    // class that tests false.
    return it == r.classes.end() ? TComponentClass{} : it->second;
}

TComponentClass FindClass(const UnicodeString& name) {
    TComponentClass c = GetClass(name);
    // The throwing counterpart of GetClass, so CreateComponent can call create without a test of
    // its own.
    if (!c) throw EClassNotFound(u"Class " + name + u" not found");
    return c;
}

TComponent* CreateComponent(const UnicodeString& className, TComponent* owner) {
    return FindClass(className).create(owner);
}

void RegisterComponents(const UnicodeString& page, std::initializer_list<TComponentClass> classes) {
    // Done before the lock is taken: RegisterClass locks the same mutex, which is not recursive,
    // and would block forever inside it.
    for (const auto& c : classes) RegisterClass(c);
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    // Page names are compared exactly, class names without regard to case. Pages keep the order in
    // which they were first registered.
    auto it = std::find_if(r.pages.begin(), r.pages.end(), [&](const auto& p) { return p.first == page; });
    if (it == r.pages.end()) {
        r.pages.emplace_back(page, std::vector<TComponentClass>{});
        it = r.pages.end() - 1;
    }
    for (const auto& c : classes) {
        auto& list = it->second;
        const auto same = [&](const TComponentClass& x) { return AnsiSameText(x.name, c.name); };
        // A class already on the page is skipped, so registering it twice does not show it twice.
        if (std::none_of(list.begin(), list.end(), same)) list.push_back(c);
    }
}

std::vector<UnicodeString> PalettePages() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    std::vector<UnicodeString> out;
    for (const auto& p : r.pages) out.push_back(p.first);
    return out;
}

std::vector<TComponentClass> PaletteComponents(const UnicodeString& page) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    for (const auto& p : r.pages)
        if (p.first == page) return p.second;
    return {};
}

UnicodeString PalettePageOf(const UnicodeString& className) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    // The first page listing the class wins when several do; the answer is empty when none does.
    for (const auto& p : r.pages)
        for (const auto& c : p.second)
            if (AnsiSameText(c.name, className)) return p.first;
    return UnicodeString();
}

} // namespace tk
