#include "highlighters/ReadyHighlighters.h"

#include "highlighters/EMailHilit.h"
#include "highlighters/HtmlHighlight.h"
#include "highlighters/OOPHilit.h"
#include "highlighters/RegExHilit.h"
#include "highlighters/SQLHilit.h"
#include "highlighters/UrlHighlight.h"

namespace vela {

void RegisterReadyHighlighters() {
    tk::RegisterClass<TSQLHighlighter>();
    tk::RegisterClass<THtmlHighlighter>();
    tk::RegisterClass<TOOPHighlighter>();
    tk::RegisterClass<TEmailHighlighter>();
    tk::RegisterClass<TURLHighlighter>();
    tk::RegisterClass<TRegExHighlighter>();
    tk::RegisterComponents(u"VelaMemo", {tk::ClassOf<TURLHighlighter>(), tk::ClassOf<TRegExHighlighter>()});
}

} // namespace vela
