/*
 * Hands the class objects of both components to the toolkit's registration in a single call.
 */
#include "VelaMemo/folding_gutter/Register.h"

#include "VelaMemo/folding_gutter/VelaGutter.h"
#include "VelaMemo/folding_gutter/vmCollapseHandler.h"

namespace vela {

void RegisterFoldingGutter() {
    tk::RegisterComponents(u"VelaMemo", {tk::ClassOf<TvmCollapseHandler>(), tk::ClassOf<TVelaGutter>()});
}

} // namespace vela
