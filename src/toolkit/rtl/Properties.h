// Published properties: a small table per class naming the properties a component stream stores,
// with their kind, accessors and default. A class declares it once:
//
//   const TPropertyTable* PublishedProperties() const override {
//       static const TPropertyTable table{TBase::PublishedProperties(), {
//           Property(u"Width", &TThing::Width, &TThing::SetWidth, 100),
//           Property(u"Caption", &TThing::Caption, &TThing::SetCaption, UnicodeString()),
//           ComponentProperty(u"Link", &TThing::Link, &TThing::SetLink),
//           PersistentProperty(u"Font", &TThing::Font),
//       }};
//       return &table;
//   }
#pragma once

#include "VelaMemo/toolkit/rtl/Component.h"

#include <optional>
#include <variant>
#include <vector>

namespace tk {

enum class TPropertyKind { pkInteger, pkBoolean, pkString, pkComponent, pkPersistent };

// Integers (and enumerations, stored by ordinal), Booleans, strings, links to components (stored by
// name) and owned persistent objects (their own properties stored under "Prop.Sub" names).
using TPropertyValue = std::variant<int64_t, bool, UnicodeString, TComponent*, TPersistent*>;

struct TPropertyInfo {
    UnicodeString name;
    TPropertyKind kind;
    std::function<TPropertyValue(const TPersistent*)> get;
    std::function<void(TPersistent*, const TPropertyValue&)> set; // empty for persistent objects
    std::optional<TPropertyValue> def;                            // none: always stored
};

struct TPropertyTable {
    const TPropertyTable* parent = nullptr; // the base class's table, listed before this one
    std::vector<TPropertyInfo> properties;

    // Searches this class, then the base classes; null when absent. Names compare without case.
    const TPropertyInfo* Find(const UnicodeString& name) const;
    // Every property, base classes first.
    std::vector<const TPropertyInfo*> All() const;
};

namespace detail {

template <class T> constexpr TPropertyKind KindOf() {
    if constexpr (std::is_same_v<T, bool>)
        return TPropertyKind::pkBoolean;
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return TPropertyKind::pkInteger;
    else
        return TPropertyKind::pkString;
}

template <class T> TPropertyValue ToValue(const T& v) {
    if constexpr (std::is_same_v<T, bool>)
        return v;
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return static_cast<int64_t>(v);
    else
        return UnicodeString(v);
}

template <class T> T FromValue(const TPropertyValue& v) {
    if constexpr (std::is_same_v<T, bool>)
        return std::get<bool>(v);
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return static_cast<T>(std::get<int64_t>(v));
    else
        return std::get<UnicodeString>(v);
}

} // namespace detail

// A property of an integral, enumeration, bool or string type; the value equal to def is not stored.
template <class C, class G, class S, class D>
TPropertyInfo Property(const char16_t* name, G (C::*getter)() const, void (C::*setter)(S), const D& def) {
    using T = std::decay_t<G>;
    TPropertyInfo p{
        name, detail::KindOf<T>(),
        [getter](const TPersistent* o) { return detail::ToValue<T>((static_cast<const C*>(o)->*getter)()); },
        [setter](TPersistent* o, const TPropertyValue& v) {
            (static_cast<C*>(o)->*setter)(detail::FromValue<T>(v));
        },
        detail::ToValue<T>(T(def))};
    return p;
}

// The same property stored whatever its value.
template <class C, class G, class S>
TPropertyInfo StoredProperty(const char16_t* name, G (C::*getter)() const, void (C::*setter)(S)) {
    TPropertyInfo p = Property(name, getter, setter, std::decay_t<G>());
    p.def.reset();
    return p;
}

// A link to another component, stored by name when set; a stream that names a component of another
// class raises EReadError on reading.
template <class C, class T>
TPropertyInfo ComponentProperty(const char16_t* name, T* (C::*getter)() const, void (C::*setter)(T*)) {
    static_assert(std::is_base_of_v<TComponent, T>);
    return TPropertyInfo{name, TPropertyKind::pkComponent,
                         [getter](const TPersistent* o) {
                             return TPropertyValue(
                                 static_cast<TComponent*>((static_cast<const C*>(o)->*getter)()));
                         },
                         [setter](TPersistent* o, const TPropertyValue& v) {
                             TComponent* c = std::get<TComponent*>(v);
                             T* t = dynamic_cast<T*>(c);
                             if (c && !t) throw EConvertError(u"Invalid property value");
                             (static_cast<C*>(o)->*setter)(t);
                         },
                         TPropertyValue(static_cast<TComponent*>(nullptr))};
}

// An object owned by the instance whose own published and defined properties are stored as
// "name.Sub".
template <class C, class T> TPropertyInfo PersistentProperty(const char16_t* name, T* (C::*getter)() const) {
    static_assert(std::is_base_of_v<TPersistent, T>);
    return TPropertyInfo{name,
                         TPropertyKind::pkPersistent,
                         [getter](const TPersistent* o) {
                             return TPropertyValue(
                                 static_cast<TPersistent*>((static_cast<const C*>(o)->*getter)()));
                         },
                         {},
                         std::nullopt};
}

// The same for a getter that is not const.
template <class C, class T> TPropertyInfo PersistentProperty(const char16_t* name, T* (C::*getter)()) {
    static_assert(std::is_base_of_v<TPersistent, T>);
    return TPropertyInfo{name,
                         TPropertyKind::pkPersistent,
                         [getter](const TPersistent* o) {
                             auto* self = const_cast<C*>(static_cast<const C*>(o));
                             return TPropertyValue(static_cast<TPersistent*>((self->*getter)()));
                         },
                         {},
                         std::nullopt};
}

} // namespace tk
