#include "VelaMemo/highlighting/MemoKeys.h"

#include "VelaMemo/highlighting/KeyEngine.h"
#include "VelaMemo/highlighting/VelaHighlighter.h"
#include "VelaMemo/toolkit/rtl/Component.h"

#include <algorithm>

namespace vela {

TVelaMemoKeys::TVelaMemoKeys()
    : fOldFinalDyn(DefaultDynInfo), fKeywords(std::make_unique<TKeywordList>()),
      fStartStopKeys(std::make_unique<TStartStopKeyList>()) {}

TVelaMemoKeys::~TVelaMemoKeys() {
    if (fHighlighter) fHighlighter->Detach(this, fAttachedAs);
}

bool TVelaMemoKeys::KeysDesigning() {
    const tk::TComponent* c = KeysComponent();
    return c && (c->ComponentState() & tk::csDesigning) && !(c->ComponentState() & tk::csLoading);
}

void TVelaMemoKeys::SetKeywords(TKeywordList* value) {
    fKeywords->Assign(value);
    if (KeysDesigning()) ReApplyKeywords();
}

void TVelaMemoKeys::SetApplyKeyWords(bool value) {
    if (value == fApplyKeyWords) return;
    fApplyKeyWords = value;
    if (KeysDesigning()) ReApplyKeywords();
}

void TVelaMemoKeys::SetApplyStartStopKeys(bool value) {
    if (value == fApplyStartStopKeys) return;
    fApplyStartStopKeys = value;
    if (KeysDesigning()) ReApplyKeywords();
}

void TVelaMemoKeys::SetUpperCaseType(TvmUpperCase value) {
    fUpperCaseType = value;
    fKeywords->SetUpperCaseType(value);
    fStartStopKeys->SetUpperCaseType(value);
    DropUpText();
    if (KeysDesigning()) ReApplyKeywords();
}

void TVelaMemoKeys::SetHighlighter(TVelaHighlighter* value) {
    if (value == fHighlighter) return;
    if (fHighlighter) fHighlighter->Detach(this, fAttachedAs);
    fAttachedAs = KeysControl();
    fHighlighter = value;
    if (fHighlighter) fHighlighter->Attach(this, fAttachedAs);
    if (KeysDesigning()) ReApplyKeywords();
}

void TVelaMemoKeys::HighlighterGone(TVelaHighlighter* h) {
    if (fHighlighter == h) fHighlighter = nullptr;
}

// The window grows to the right or to the left as long as requests touch it, so a pass that walks a
// paragraph upper-cases each character once.
const char16_t* TVelaMemoKeys::GetUpText(ParInfo* Par, int32_t ParNb, int32_t Start, int32_t Len) {
    TParagraphsList& pars = *KeysHost().IParList();
    if (!Par) Par = pars.getParPointers(ParNb);
    const char16_t* text = Par->ParText ? Par->ParText : u"";
    const int32_t end = Start + Len;
    // dest has room for the terminating 0 that vmUpperCaseSpan writes: either the buffer's own end or
    // a character that is written afterwards.
    auto upper = [&](int32_t from, int32_t to, char16_t* dest) {
        vmUpperCaseSpan(text + from, static_cast<size_t>(to - from), dest, fUpperCaseType);
    };
    const int32_t wEnd = fUpOffset + fUpLength;
    if (fUpParNb != ParNb || end < fUpOffset || Start > wEnd) {
        fUpText.assign(static_cast<size_t>(Len) + 1, 0);
        upper(Start, end, fUpText.data());
        fUpParNb = ParNb;
        fUpOffset = Start;
        fUpLength = Len;
    } else if (Start >= fUpOffset) {
        if (end > wEnd) {
            fUpText.resize(static_cast<size_t>(end - fUpOffset) + 1);
            upper(wEnd, end, fUpText.data() + fUpLength);
            fUpLength = end - fUpOffset;
            fUpText[fUpLength] = 0;
        }
    } else {
        const int32_t newEnd = std::max(end, wEnd);
        std::vector<char16_t> grown(static_cast<size_t>(newEnd - Start) + 1, 0);
        upper(Start, fUpOffset, grown.data());
        std::copy(fUpText.begin(), fUpText.begin() + fUpLength, grown.begin() + (fUpOffset - Start));
        if (end > wEnd) upper(wEnd, end, grown.data() + (wEnd - Start));
        fUpText.swap(grown);
        fUpOffset = Start;
        fUpLength = newEnd - Start;
    }
    return fUpText.data() + (Start - fUpOffset);
}

// The pass also runs without keys: it clears what the keys of an earlier state left, and the flags it
// sets tell the typing path that an edited paragraph is to be parsed again.
void TVelaMemoKeys::ParseStartStopNow(int32_t ParNb) {
    IvmTextHost& memo = KeysHost();
    TParagraphsList& pars = *memo.IParList();
    ParNb = std::min(ParNb, pars.Count() - 1);
    if (ParNb > pars.fLastStartStopParsed) {
        // A paragraph laid out while the pass runs does not start the pass again.
        struct TRunning {
            bool& flag;
            bool was;
            explicit TRunning(bool& f) : flag(f), was(f) { flag = true; }
            ~TRunning() { flag = was; }
        } running(fInStartStopParse);
        // Each run of paragraphs not parsed yet goes in one pass; a parsed paragraph after it whose start
        // the pass changes loses its mark and is parsed next.
        for (int32_t p = pars.fLastStartStopParsed + 1; p <= ParNb; ++p) {
            if (pars.Par(p)->ParState.Contains(vmpSSDone)) continue;
            int32_t last = p;
            while (last < ParNb && !pars.Par(last + 1)->ParState.Contains(vmpSSDone)) ++last;
            ApplyStartStopKeyListParagraphs(memo, p, last, fOldFinalDyn);
            p = last;
        }
    }
    pars.fLastStartStopParsed = std::max(pars.fLastStartStopParsed, ParNb);
}

void TVelaMemoKeys::DynParseKeys(int32_t StartPar, int32_t StopPar, bool SectionsOnly) {
    IvmTextHost& memo = KeysHost();
    TParagraphsList& pars = *memo.IParList();
    StopPar = std::min(StopPar, pars.Count() - 1);
    ParseStartStopNow(StopPar);
    if (SectionsOnly) return;
    // Every paragraph of the range that lacks its keywords gets them, also one before the first
    // paragraph not yet laid out.
    TVelaNavigator start(nullptr), stop(nullptr);
    start.fVMemo = stop.fVMemo = &memo;
    for (int32_t p = std::max(StartPar, 0); p <= StopPar; ++p) {
        ParInfo* par = pars.Par(p);
        if (par->ParState.Contains(vmpKeywDone)) continue;
        start.SetParNumber(p);
        stop.SetParNumber(p);
        stop.SetParOffset(GetParLength(*par));
        ApplyKeywordsListP(start, stop);
        pars.Par(p)->ParState.Include(vmpKeywDone);
    }
    start.fVMemo = stop.fVMemo = nullptr;
}

// The start/stop pass of a paragraph rewrites its attributes, the keyword marks among them: it runs
// first, up to this paragraph, whatever lays the paragraph out (the caret, a navigator, a painter).
void TVelaMemoKeys::KeywordsBeforeLayout(int32_t ParNb) {
    if (!fApplyKeyWords && !fHighlighter) return;
    IvmTextHost& memo = KeysHost();
    if (!fInStartStopParse && !memo.IParList()->getParPointers(ParNb)->ParState.Contains(vmpSSDone))
        ParseStartStopNow(ParNb);
    ParInfo* par = memo.IParList()->getParPointers(ParNb);
    TVelaNavigator start(nullptr), stop(nullptr);
    start.fVMemo = stop.fVMemo = &memo;
    start.SetParNumber(ParNb);
    stop.SetParNumber(ParNb);
    stop.SetParOffset(GetParLength(*par));
    ApplyKeywordsListP(start, stop);
    start.fVMemo = stop.fVMemo = nullptr;
}

void TVelaMemoKeys::ReApplyKeywords() {
    const tk::TComponent* c = KeysComponent();
    if (c && (c->ComponentState() & tk::csLoading)) return;
    IvmTextHost& memo = KeysHost();
    TParagraphsList& pars = *memo.IParList();
    for (int32_t p = 0; p < pars.Count(); ++p) {
        ParInfo* par = pars.Par(p);
        par->ParState.Exclude(vmpFormatted);
        par->ParState.Exclude(vmpSSDone);
        par->ParState.Exclude(vmpKeywDone);
        if (par->HasExtra()) {
            SetDynCount(*par, 0);
            SetStartDynAttrib(*par, &DefaultDynInfo, false);
        }
    }
    InvalidateNavs(memo.INavigators(), 0, pars.Count());
    pars.fLastStartStopParsed = -1;
    fOldFinalDyn = DefaultDynInfo;
    DropUpText();
    pars.MarkUnformatted();
}

} // namespace vela
