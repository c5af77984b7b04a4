/*
 * Derives class names from run-time type information and supplies the default Assign path, in
 * which the source is asked to copy itself into the target and a refusal ends in EConvertError.
 */
#include "VelaMemo/toolkit/rtl/Persistent.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace tk {

UnicodeString TObject::ClassName() const {
    return ClassNameOf(typeid(*this));
}

UnicodeString ClassNameOf(const std::type_info& type) {
    const char* mangled = type.name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // Searching back from the first '<' ignores qualifiers inside template arguments: tk::A<tk::B>
    // becomes A<tk::B>.
    const size_t colon = name.rfind("::", name.find('<'));
    if (colon != std::string::npos) name.erase(0, colon + 2);
    return Utf8ToUnicode(name);
}

void TPersistent::Assign(TPersistent* source) {
    if (source) {
        source->AssignTo(this);
        return;
    }
    AssignError(nullptr);
}

// The error is raised on dest, so the message names this as the source and dest as the target.
void TPersistent::AssignTo(TPersistent* dest) {
    dest->AssignError(this);
}

void TPersistent::AssignError(TPersistent* source) {
    const UnicodeString from = source ? source->ClassName() : u"nil";
    throw EConvertError(u"Cannot assign a " + from + u" to a " + ClassName());
}

void TPersistent::DefineProperties(TFiler*) {}

} // namespace tk
