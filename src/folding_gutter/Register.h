// Registration of the folding bar and the gutter.
#pragma once

namespace vela {

// Puts TvmCollapseHandler and TVelaGutter on the palette page "VelaMemo".
void RegisterFoldingGutter();

} // namespace vela
