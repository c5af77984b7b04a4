// Settings every control of a form publishes that the platform gives little or no behaviour: they are
// kept with their defaults so that forms that name them read and write them back unchanged.
#pragma once

#include "VelaMemo/toolkit/rtl/Persistent.h"
#include "VelaMemo/toolkit/rtl/Properties.h"

#include <cstdint>

namespace vela {

// Lower and upper bounds of the control's size; 0 is no bound.
class TvmSizeConstraints : public tk::TPersistent {
public:
    int32_t MaxHeight = 0, MaxWidth = 0, MinHeight = 0, MinWidth = 0;
    void Assign(tk::TPersistent* source) override;
    const tk::TPropertyTable* PublishedProperties() const override;
};

// The touch and gesture settings; none are stored.
class TvmTouchManager : public tk::TPersistent {
public:
    void Assign(tk::TPersistent* source) override;
};

// Anchor sides as bits: left, top, right, bottom.
enum : uint8_t { vmAnchorLeft = 1, vmAnchorTop = 2, vmAnchorRight = 4, vmAnchorBottom = 8 };

struct TvmInheritedSettings {
    uint8_t Anchors = vmAnchorLeft | vmAnchorTop;
    int32_t BiDiMode = 0; // left to right
    bool ParentBiDiMode = true;
    int32_t DragCursor = -12; // the drag cursor
    int32_t DragKind = 0;     // drag, not dock
    int32_t DragMode = 0;     // manual
    int32_t ImeMode = 3;      // don't care
    tk::UnicodeString ImeName;
    int32_t TabOrder = -1;
    TvmSizeConstraints Constraints;
    TvmTouchManager Touch;
};

} // namespace vela
