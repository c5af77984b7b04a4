// Internals shared by the keyword and start/stop passes.
#pragma once

#include "highlighting/KeyEngine.h"

#include <memory>

namespace vela {

class TVelaMemo;

namespace keyengine {

// A lease of the five work navigators, bound to one control for the time of a pass.  A nested pass
// (a highlighter calling back into the engine) gets navigators of its own.
class WorkNavs {
public:
    explicit WorkNavs(TVelaMemo& memo);
    ~WorkNavs();
    WorkNavs(const WorkNavs&) = delete;
    WorkNavs& operator=(const WorkNavs&) = delete;
    TVelaNavigator& operator[](int i) { return *fNav[i]; }

private:
    bool fShared = false;
    std::unique_ptr<TVelaNavigator> fOwn[5];
    TVelaNavigator* fNav[5] = {};
};

// The last entry at or before the navigator (which has passed the entries at its position), searched
// back across paragraphs; null when there is none.
DynInfoRec* LastEntryAtOrBefore(TParagraphsList& pars, TVelaNavigator& nav);

// Drops the navigator's record index; it is counted again on the next use.
inline void ForgetDynNb(TVelaNavigator& nav) {
    nav.fDynNb = -1;
}

// Moves the navigator to a paragraph offset of the paragraph it stands in, right of the entries there.
void GoToOffset(TVelaNavigator& nav, int32_t offset);

// The text of a paragraph (an empty paragraph may have none).
inline const char16_t* ParChars(const ParInfo& par) {
    return par.ParText ? par.ParText : u"";
}

// Removes entries [from, to) of a paragraph; the caller keeps its navigators in step.
void EraseEntries(ParInfo& par, int32_t from, int32_t to);

} // namespace keyengine
} // namespace vela
