// Links between components that clear themselves when the other side goes.
#pragma once

#include "VelaMemo/toolkit/rtl/Component.h"

namespace tk {

// Points field (a link held by self) at value, moving self's free notification from the old
// target to the new one; self's Notification clears the field when the target is destroyed.
template <class T> void SetComponentLink(TComponent* self, T*& field, T* value) {
    if (field == value) return;
    if (field) field->RemoveFreeNotification(self);
    field = value;
    if (value) value->FreeNotification(self);
}

} // namespace tk
