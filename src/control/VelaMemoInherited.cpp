// The size constraints and touch settings a control publishes: kept, copied and streamed.
#include "VelaMemo/control/VelaMemoInherited.h"

namespace vela {

namespace {

// One pair of accessors serves a bound through the captured member pointer. The casts are
// unchecked, so the object handed in must be a TvmSizeConstraints, and the setter narrows the
// 64-bit value to 32 bits.
tk::TPropertyInfo Bound(const char16_t* name, int32_t TvmSizeConstraints::*field) {
    return tk::TPropertyInfo{name, tk::TPropertyKind::pkInteger,
                             [field](const tk::TPersistent* o) {
                                 return tk::TPropertyValue(
                                     static_cast<int64_t>(static_cast<const TvmSizeConstraints*>(o)->*field));
                             },
                             [field](tk::TPersistent* o, const tk::TPropertyValue& v) {
                                 static_cast<TvmSizeConstraints*>(o)->*field =
                                     static_cast<int32_t>(std::get<int64_t>(v));
                             },
                             tk::TPropertyValue(static_cast<int64_t>(0))};
}

} // namespace

// A source of another class, or a null one, fails the cast and is left to the base class.
void TvmSizeConstraints::Assign(tk::TPersistent* source) {
    if (auto* c = dynamic_cast<TvmSizeConstraints*>(source)) {
        MaxHeight = c->MaxHeight;
        MaxWidth = c->MaxWidth;
        MinHeight = c->MinHeight;
        MinWidth = c->MinWidth;
        return;
    }
    tk::TPersistent::Assign(source);
}

const tk::TPropertyTable* TvmSizeConstraints::PublishedProperties() const {
    // Built on the first call and shared by the instances, so it must hold nothing that depends on
    // one object.
    static const tk::TPropertyTable table{nullptr,
                                          {
                                              Bound(u"MaxHeight", &TvmSizeConstraints::MaxHeight),
                                              Bound(u"MaxWidth", &TvmSizeConstraints::MaxWidth),
                                              Bound(u"MinHeight", &TvmSizeConstraints::MinHeight),
                                              Bound(u"MinWidth", &TvmSizeConstraints::MinWidth),
                                          }};
    return &table;
}

void TvmTouchManager::Assign(tk::TPersistent* source) {
    // The class declares no fields, so there is nothing to copy; returning here keeps a source of
    // the same class from reaching the inherited Assign.
    if (dynamic_cast<TvmTouchManager*>(source)) return;
    tk::TPersistent::Assign(source);
}

} // namespace vela
