// The control's inner state, for tests that set up or observe what no public call reaches.
#pragma once

#include "VelaMemo/control/VelaMemo.h"

namespace vela {

struct TVelaMemoProbe {
    static bool& Focused(TVelaMemo& m) { return m.fFocused; }
    static bool& InComposition(TVelaMemo& m) { return m.fInComposition; }
    static bool& InternalScroll(TVelaMemo& m) { return m.fInternalScroll; }
    static uint32_t& LastScrollTime(TVelaMemo& m) { return m.fLastScrollTime; }
    static int32_t& CaretX(TVelaMemo& m) { return m.fCaretX; }
    static TVelaNavigator* IndependentCaret(TVelaMemo& m) { return m.fIndependantCpNav; }
};

} // namespace vela
