#include "highlighting/VelaHighlighter.h"

#include "control/VelaMemo.h"
#include "highlighting/MemoKeys.h"

namespace vela {

TVelaHighlighter::TVelaHighlighter(tk::TComponent* AOwner) : tk::TComponent(AOwner) {}

TVelaHighlighter::~TVelaHighlighter() {
    const std::vector<TVelaMemo*> attached = std::move(MemoList);
    MemoList.clear();
    for (TVelaMemo* memo : attached)
        if (TVelaMemoKeys* keys = KeysOf(*memo)) keys->HighlighterGone(this);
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
