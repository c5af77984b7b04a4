/*
 * Keeps the lists of attached key faces and controls, and supplies the neutral answers of the base
 * class. A false from FindStart or FindStop tells the start/stop pass that nothing was found.
 */
#include "VelaMemo/highlighting/VelaHighlighter.h"

#include "VelaMemo/highlighting/MemoKeys.h"

#include <algorithm>

namespace vela {

TVelaHighlighter::TVelaHighlighter(tk::TComponent* AOwner) : tk::TComponent(AOwner) {}

TVelaHighlighter::~TVelaHighlighter() {
    // The list is moved out and both members emptied before the calls, so a Detach made from
    // HighlighterGone cannot disturb this loop.
    const std::vector<TVelaMemoKeys*> attached = std::move(fAttachedKeys);
    fAttachedKeys.clear();
    MemoList.clear();
    for (TVelaMemoKeys* keys : attached) keys->HighlighterGone(this);
}

void TVelaHighlighter::Attach(TVelaMemoKeys* keys, TVelaMemo* control) {
    fAttachedKeys.push_back(keys);
    if (control) MemoList.push_back(control);
}

void TVelaHighlighter::Detach(TVelaMemoKeys* keys, TVelaMemo* control) {
    // Removes every entry equal to keys; one that was not attached changes nothing.
    fAttachedKeys.erase(std::remove(fAttachedKeys.begin(), fAttachedKeys.end(), keys), fAttachedKeys.end());
    if (control) MemoList.erase(std::remove(MemoList.begin(), MemoList.end(), control), MemoList.end());
}

void TVelaHighlighter::ApplyKeywordsList(TVelaNavigator&, TVelaNavigator&, int32_t) {}
bool TVelaHighlighter::FindStart(TVelaNavigator&, TVelaNavigator&, int32_t) {
    return false;
}
bool TVelaHighlighter::FindStop(TVelaNavigator&, TVelaNavigator&, int32_t) {
    return false;
}
void TVelaHighlighter::Notify(tk::TComponent*, TvmEvents) {}
bool TVelaHighlighter::FixRange(TVelaNavigator&, TVelaNavigator&, int32_t, int32_t) {
    return false;
}

} // namespace vela
