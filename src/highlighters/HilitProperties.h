// Published-property entries of the highlighters, built from small accessor lambdas.
#pragma once

#include "VelaMemo/toolkit/rtl/Properties.h"

namespace vela::hilitprops {

// A value property of class C; the value def is not stored.
template <class C, class T, class G, class S>
tk::TPropertyInfo Prop(const char16_t* name, G get, S set, T def) {
    return tk::TPropertyInfo{
        name, tk::detail::KindOf<T>(),
        [get](const tk::TPersistent* o) { return tk::detail::ToValue<T>(get(*static_cast<const C*>(o))); },
        [set](tk::TPersistent* o, const tk::TPropertyValue& v) {
            set(*static_cast<C*>(o), tk::detail::FromValue<T>(v));
        },
        tk::detail::ToValue<T>(def)};
}

// The same property stored whatever its value.
template <class C, class T, class G, class S>
tk::TPropertyInfo StoredProp(const char16_t* name, G get, S set) {
    tk::TPropertyInfo p = Prop<C, T>(name, get, set, T());
    p.def.reset();
    return p;
}

} // namespace vela::hilitprops
