// Components: named objects in an ownership tree that notify each other of their removal, and the
// registries that create them by class name.
#pragma once

#include "VelaMemo/toolkit/rtl/Persistent.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace tk {

class TReader;
class TWriter;

// Component state flags (bit n = member n of the set).
enum : uint16_t {
    csLoading = 1 << 0,
    csReading = 1 << 1,
    csWriting = 1 << 2,
    csDestroying = 1 << 3,
    csDesigning = 1 << 4,
    csAncestor = 1 << 5,
    csUpdating = 1 << 6,
    csFixups = 1 << 7,
    csFreeNotification = 1 << 8,
    csInline = 1 << 9,
    csDesignInstance = 1 << 10,
};
using TComponentState = uint16_t;

// Component style flags.
enum : uint8_t {
    csInheritable = 1 << 0,
    csCheckPropAvail = 1 << 1,
    csSubComponent = 1 << 2,
    csTransient = 1 << 3,
};
using TComponentStyle = uint8_t;

enum TOperation { opInsert, opRemove };

// A component created with an owner belongs to it: the owner destroys it, and its destruction removes
// it from the owner. Links between components are raw pointers, cleared in Notification(c, opRemove),
// which reaches the owner and every component it owns when c leaves them, and every component that
// asked for FreeNotification(c) when c is destroyed.
//
// C++ runs a subclass's destructor before this one: by the time the owned components are destroyed
// here the subclass part is gone, so a subclass whose children use it calls DestroyComponents() in its
// own destructor (and Destroying() first to be seen in csDestroying).
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return fOwner; }
    int32_t ComponentCount() const { return static_cast<int32_t>(fComponents.size()); }
    // Raises ERangeError for a bad index.
    TComponent* Components(int32_t i) const;
    // Index in the owner's list; -1 without owner.
    int32_t ComponentIndex() const;
    // The owned component with that name (case-insensitive), or null.
    TComponent* FindComponent(const UnicodeString& name) const;
    void InsertComponent(TComponent* c);
    void RemoveComponent(TComponent* c);
    void DestroyComponents();

    const UnicodeString& Name() const { return fName; }
    // An identifier (letters, digits, '_', not starting with a digit) or empty, unique among the
    // owner's components; raises EComponentError "'x' is not a valid component name" or
    // "A component named x already exists".
    virtual void SetName(const UnicodeString& name);
    intptr_t Tag() const { return fTag; }
    void SetTag(intptr_t v) { fTag = v; }

    TComponentState ComponentState() const { return fComponentState; }
    TComponentStyle ComponentStyle() const { return fComponentStyle; }
    // A sub-component is part of its owner and not streamed as a child of it.
    void SetSubComponent(bool v);
    void SetDesigning(bool value, bool setChildren = true);
    // Sets csDestroying here and on the owned components.
    void Destroying();

    // Called once a component and its tree have been read from a stream; clears csLoading.
    virtual void Loaded();
    virtual void Notification(TComponent* c, TOperation operation);
    // Asks to be notified (Notification(c, opRemove)) when c is destroyed; both sides forget each other
    // when either goes.
    void FreeNotification(TComponent* c);
    void RemoveFreeNotification(TComponent* c);

    // Streaming hooks: the components written as children of this one (default: the owned components
    // that are not sub-components), the owner given to children read back, and the stream parent of a
    // component read as a child.
    virtual void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root);
    virtual TComponent* GetChildOwner() { return this; }
    virtual void SetParentComponent(TComponent* parent);
    virtual bool HasParent() const { return false; }

    const TPropertyTable* PublishedProperties() const override;

protected:
    void SetComponentStateFlags(TComponentState set, TComponentState clear);
    friend class TReader;
    friend class TWriter;

private:
    void Insert(TComponent* c);
    void Remove(TComponent* c);
    void ValidateRename(TComponent* c, const UnicodeString& oldName, const UnicodeString& newName) const;
    void ForgetFreeNotification(TComponent* c);

    TComponent* fOwner = nullptr;
    std::vector<TComponent*> fComponents;
    std::vector<TComponent*> fFreeNotifies;
    UnicodeString fName;
    intptr_t fTag = 0;
    TComponentState fComponentState = 0;
    TComponentStyle fComponentStyle = csInheritable;
};

// A registered component class: its name and how to create one with an owner.
struct TComponentClass {
    UnicodeString name;
    std::function<TComponent*(TComponent* owner)> create;
    const std::type_info* type = nullptr;
    explicit operator bool() const { return static_cast<bool>(create); }
};

template <class T> TComponentClass ClassOf() {
    static_assert(std::is_base_of_v<TComponent, T>, "only components can be created by class name");
    return TComponentClass{ClassNameOf(typeid(T)),
                           [](TComponent* owner) -> TComponent* { return new T(owner); }, &typeid(T)};
}

// The class registry: names compare without case; registering a name again replaces it.
void RegisterClass(const TComponentClass& cls);
template <class T> void RegisterClass() {
    RegisterClass(ClassOf<T>());
}
void UnRegisterClass(const UnicodeString& name);
// The class, or an empty one when unknown.
TComponentClass GetClass(const UnicodeString& name);
// Raises EClassNotFound "Class x not found" when unknown.
TComponentClass FindClass(const UnicodeString& name);
// Creates a component of the named class with an owner; raises EClassNotFound when unknown.
TComponent* CreateComponent(const UnicodeString& className, TComponent* owner);

// The component palette: pages of component classes, in registration order. Registering a class on a
// page also registers it by name.
void RegisterComponents(const UnicodeString& page, std::initializer_list<TComponentClass> classes);
std::vector<UnicodeString> PalettePages();
std::vector<TComponentClass> PaletteComponents(const UnicodeString& page);
// The page of a registered class name, empty when it is on none.
UnicodeString PalettePageOf(const UnicodeString& className);

} // namespace tk
