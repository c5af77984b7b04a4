#include "library/VelaLibrary.h"

#include "actions/vmActions.h"
#include "control/VelaMemo.h"
#include "export/VelaToFormat.h"
#include "folding_gutter/Register.h"
#include "highlighters/ExtHilit.h"
#include "highlighters/ReadyHighlighters.h"
#include "printing/vmprint.h"

namespace vela {

void RegisterVelaMemoLibrary() {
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
