// The root of the class tree: objects with a class name, and persistent objects that can be assigned
// to each other and stream extra properties of their own.
#pragma once

#include "VelaMemo/toolkit/rtl/SysUtils.h"

#include <functional>
#include <typeinfo>

namespace tk {

class TFiler;
struct TPropertyTable;

// The C++ name of a type without namespaces ("TStringList").
UnicodeString ClassNameOf(const std::type_info& type);

class TObject {
public:
    TObject() = default;
    virtual ~TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
    // The C++ class name without namespaces ("TStringList"); class registries key on it.
    virtual UnicodeString ClassName() const;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

class TPersistent : public TObject {
public:
    // Copies source into this object. The default asks the source (AssignTo); when neither side knows
    // the other it raises EConvertError "Cannot assign a TSource to a TDest" ("nil" for no source).
    virtual void Assign(TPersistent* source);
    // Lets the object store data that no published property describes (filer->DefineProperty).
    virtual void DefineProperties(TFiler* filer);
    // The published properties that component streams store (see Properties.h); null: none.
    virtual const TPropertyTable* PublishedProperties() const { return nullptr; }

protected:
    virtual void AssignTo(TPersistent* dest);
    [[noreturn]] void AssignError(TPersistent* source);
};

} // namespace tk
