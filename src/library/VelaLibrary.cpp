/*
 * Runs the registration routines of the library's areas in a fixed order.
 */
#include "VelaMemo/library/VelaLibrary.h"

#include "VelaMemo/actions/vmActions.h"
#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/export/VelaToFormat.h"
#include "VelaMemo/folding_gutter/Register.h"
#include "VelaMemo/highlighters/ExtHilit.h"
#include "VelaMemo/highlighters/ReadyHighlighters.h"
#include "VelaMemo/printing/vmprint.h"

namespace vela {

void RegisterVelaMemoLibrary() {
    // The static's initializer runs on the first call only, and concurrent callers wait for it. If
    // a registration throws, the next call starts over.
    static const bool done = [] {
        RegisterVelaMemo();
        RegisterExtHighlighters();
        RegisterReadyHighlighters();
        RegisterFoldingGutter();
        RegisterVelaToFormat();
        RegisterPrinting();
        RegisterVmActions();
        return true;
    }();
    (void)done;
}

} // namespace vela
