/*
 * Makes the highlighters known to the toolkit by class, so that component streams can create them
 * by name.
 */
#include "VelaMemo/highlighters/ReadyHighlighters.h"

#include "VelaMemo/highlighters/EMailHilit.h"
#include "VelaMemo/highlighters/HtmlHighlight.h"
#include "VelaMemo/highlighters/OOPHilit.h"
#include "VelaMemo/highlighters/RegExHilit.h"
#include "VelaMemo/highlighters/SQLHilit.h"
#include "VelaMemo/highlighters/UrlHighlight.h"

namespace vela {

void RegisterReadyHighlighters() {
    tk::RegisterClass<TSQLHighlighter>();
    tk::RegisterClass<THtmlHighlighter>();
    tk::RegisterClass<TOOPHighlighter>();
    tk::RegisterClass<TEmailHighlighter>();
    tk::RegisterClass<TURLHighlighter>();
    tk::RegisterClass<TRegExHighlighter>();
    // These two are also listed above for streaming; this call adds them to the palette page,
    // which the other four do not join.
    tk::RegisterComponents(u"VelaMemo", {tk::ClassOf<TURLHighlighter>(), tk::ClassOf<TRegExHighlighter>()});
}

} // namespace vela
