// Notifications a control sends to the components that follow it.
#pragma once

#include "VelaMemo/text_store/VMSupport.h"
#include "VelaMemo/toolkit/rtl/Component.h"

namespace vela {

enum TvmEvent : uint8_t {
    vmeChange,
    vmeSelMove,
    vmeStyleChange,
    vmeContext,
    vmeRightContext,
    vmeMessage,
    vmeAfterMessage,
    vmeVScroll,
    vmeHScroll,
    vmeFontChanged,
    vmeBeforeChange,
    vmeNewContent,
};
using TvmEvents = TSmallSet<TvmEvent, uint16_t>;

// A listener in a control's notification list.
class IvmsNotify {
public:
    virtual ~IvmsNotify() = default;
    virtual void Notify(tk::TComponent* Sender, TvmEvents Events) = 0;
};

} // namespace vela
