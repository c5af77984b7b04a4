// The base of every highlighter: a component that adds dynamic attributes of its own to those the
// control's keyword and start/stop lists produce.  The base answers every operation by doing nothing.
#pragma once

#include "VelaMemo/highlighting/VelaNotify.h"
#include "VelaMemo/navigation_layout/Navigator.h"
#include "VelaMemo/toolkit/rtl/Component.h"

#include <vector>

namespace vela {

class TVelaMemo;
class TVelaMemoKeys;

// Key indices: a control passes the number of its own keywords (KeywordBase) and start/stop keys
// (SSBase); a highlighter stores its keys offset by them, so indices at or above a base are its own.
class TVelaHighlighter : public tk::TComponent, public IvmsNotify {
public:
    explicit TVelaHighlighter(tk::TComponent* AOwner);
    // Detaches every control still attached: their Highlighter becomes null.
    ~TVelaHighlighter() override;

    // Marks keywords between Start and Stop (keyword pass, first, whenever a highlighter is attached).
    virtual void ApplyKeywordsList(TVelaNavigator& Start, TVelaNavigator& Stop, int32_t KeywordBase);
    // Searches a start key reaching past Start and beginning no later than Stop; on success inserts
    // the range entry, puts Stop right after the key and returns true.
    virtual bool FindStart(TVelaNavigator& Start, TVelaNavigator& Stop, int32_t SSBase);
    // Searches the end of the range in effect at Start when it is one of this highlighter's ranges.
    virtual bool FindStop(TVelaNavigator& Start, TVelaNavigator& Stop, int32_t SSBase);
    void Notify(tk::TComponent* Sender, TvmEvents Events) override;
    // May widen the stretch that the typing path re-parses; returns whether it changed it.
    virtual bool FixRange(TVelaNavigator& Start, TVelaNavigator& Stop, int32_t KeywordBase, int32_t SSBase);

    // The attached controls, in attachment order; the controls maintain it.
    std::vector<TVelaMemo*> MemoList;

private:
    friend class TVelaMemoKeys;
    // A key face joins (and leaves) with the control it stands for; a bare host has none.
    void Attach(TVelaMemoKeys* keys, TVelaMemo* control);
    void Detach(TVelaMemoKeys* keys, TVelaMemo* control);
    // Every attached key face, the bare hosts' too, in attachment order.
    std::vector<TVelaMemoKeys*> fAttachedKeys;
};

} // namespace vela
