// IvmTextHost: what the navigators, the line layout, the display coordinates and the key engine need
// of the control that owns a paragraph store. The control implements it; a test or a batch tool can
// implement it over a bare store.
#pragma once

#include "VelaMemo/text_store/VMSupport.h"
#include "VelaMemo/toolkit/rtl/Alignment.h"

#include <cstdint>
#include <vector>

namespace vela {

using tk::TAlignment;
using enum tk::TAlignment;

class TVelaNavigator;
class TVelaMemoLayout;
class TVelaMemoKeys;

class IvmTextHost {
public:
    virtual ~IvmTextHost() = default;

    // The paragraph store.
    virtual TParagraphsList* IParList() const = 0;
    // The navigators registered with the host; every edit keeps them in step.
    virtual std::vector<TVelaNavigator*>& INavigators() = 0;
    virtual bool WordWrap() const = 0;
    virtual tk::TAlignment Alignment() const = 0;
    // The characters that end words and keys.
    virtual const TvmCharSet& Delimiters() const = 0;
    // Makes the dynamic attributes of a paragraph range complete (sections only when SectionsOnly).
    virtual void DoDynParse(int32_t StartPar, int32_t StopPar, bool SectionsOnly) = 0;
    // The update bracket: while it is open nothing is laid out on demand.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual int32_t LockedCount() const = 0;
    // The layout settings and canvas (null for a host that does not lay out).
    virtual TVelaMemoLayout* HostLayout() = 0;
    // The key lists and highlighter the key engine applies (null for a host without keys).
    virtual TVelaMemoKeys* HostKeys() = 0;
    // Gives paragraph ParNb its keywords before it is measured, when keywords or a highlighter apply.
    virtual void KeywordsBeforeLayout(int32_t ParNb) = 0;
};

} // namespace vela
