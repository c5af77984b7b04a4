#include "control/VelaMemo.h"

namespace vela {

TVelaMemo::TVelaMemo() : fParagraphs(std::make_unique<TParagraphsList>()) {
    // A new control holds one empty paragraph with its own (empty) buffer.
    ParInfo par{};
    par.ParState.Include(vmpOwnTextBuffer);
    fParagraphs->Add(&par);
    fParagraphs->fTrueLineCount = 1;
    fParagraphs->fVisibleLineCount = 1;
    TvmCharSet dels;
    for (int c : {9, 10, 13, 32, 36, 37, 38, 44, 46, 47, 58, 59, 60, 61, 62}) dels.set(c);
    SetDelimiters(dels);
}

TVelaMemo::~TVelaMemo() {
    fParagraphs->CleanUp();
    // Registered navigators are freed after their link to the control is cleared.
    std::vector<TVelaNavigator*> navs;
    navs.swap(fNavigators);
    for (TVelaNavigator* nav : navs) {
        nav->fVMemo = nullptr;
        delete nav;
    }
}

void TVelaMemo::SetDelimiters(const TvmCharSet& v) {
    fDelimiters = v;
    fDelimiters.set(10);
    fDelimiters.set(13);
}

void TVelaMemo::EndUpdate() {
    if (fLockedCount > 0) --fLockedCount;
    if (fLockedCount == 0) EndModifications();
}

void TVelaMemo::DoDynParse(int32_t, int32_t, bool) {}

} // namespace vela
