// The whole library at once: what an application calls at start-up so that every component can be
// created by class name (component streams) and stands on the "VelaMemo" palette page, and every
// action under its category.
#pragma once

namespace vela {

// Registers the control, the highlighters, the folding bar and gutter, the exporters, the printer and
// the edit and search actions; calling it again changes nothing.
void RegisterVelaMemoLibrary();

} // namespace vela
