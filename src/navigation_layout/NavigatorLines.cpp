// The line records a navigator reads. Line layout replaces this with a real layout of the paragraph;
// until then every paragraph keeps the single line record covering it that loading and editing give
// it, which is what an unwrapped store holds.
#include "navigation_layout/Navigator.h"

#include "control/VelaMemo.h"

namespace vela {

void PrepareNavLines(TVelaMemo& memo, int32_t parNb) {
    ParInfo& par = *memo.fParagraphs->getParPointers(parNb);
    if (!par.HasExtra() || !par.ParExtra->Lines.empty()) return;
    // A single line always covers the whole paragraph.
    LineInfo& line = par.ParExtra->FirstLine;
    line.Start = 0;
    line.Stop = par.ParExtra->ParLength;
}

} // namespace vela
