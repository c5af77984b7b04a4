// Registration of the ready-made language highlighters.
#pragma once

namespace vela {

// Registers the SQL, HTML, Object Pascal and e-mail highlighters by class name for component streams,
// and the URL and regular-expression highlighters on the palette page "VelaMemo" (which registers
// their classes too).
void RegisterReadyHighlighters();

} // namespace vela
