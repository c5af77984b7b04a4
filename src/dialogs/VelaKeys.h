// The keywords editor: edits a keyword list or a start/stop key list in a modal window.
#pragma once

#include "VelaMemo/highlighting/KeywordList.h"
#include "VelaMemo/highlighting/StartStopKeyList.h"

namespace vela {

// The window works on a private copy; the list is rebuilt from it only when the user confirms with OK
// after a change, and then the answer is true.  Extended shows scope, priority and position options;
// without AllowListChanges only the display attributes can change.
bool EditKeywordList(TKeywordList* List, bool Extended, bool AllowListChanges);
// The same for start/stop keys; Extended also offers loading and saving.
bool EditStartStopList(TStartStopKeyList* List, bool Extended);

} // namespace vela
