#include "highlighting/KeyEngineWork.h"

#include <algorithm>

namespace vela {

bool StartAllowed(const DynInfoRec& d) {
    return !IsKeyed(d) || d.Level < 0 || d.KeyIndex[std::min<int>(d.Level, vmMaxKeyLevel)] >= -1;
}

bool KeywordAllowed(const DynInfoRec& d, bool resetKeywords) {
    if (!d.Active() || d.Context == 0) return true;
    return resetKeywords && IsKeyed(d) && d.Level >= 0 &&
           d.KeyIndex[std::min<int>(d.Level, vmMaxKeyLevel)] >= 0;
}

bool SameDynKey(const DynInfoRec& a, const DynInfoRec& b) {
    if ((a.DynStyle & vmdsKeyed) != (b.DynStyle & vmdsKeyed)) return false;
    if (!a.Active()) return true;
    if (a.Level != b.Level || a.Context != b.Context) return false;
    const int top = std::min<int>(a.Level, vmMaxKeyLevel);
    for (int i = 0; i <= top; ++i)
        if (a.KeyIndex[i] != b.KeyIndex[i]) return false;
    return true;
}

namespace keyengine {

namespace {
// Each thread leases its own set, so controls on different threads never share one.
thread_local std::unique_ptr<TVelaNavigator> gWork[5];
thread_local bool gWorkInUse = false;

void Bind(TVelaNavigator& nav, IvmTextHost* memo) {
    nav.fVMemo = memo;
    nav.fPos = 0;
    nav.Invalidate();
}
} // namespace

WorkNavs::WorkNavs(IvmTextHost& memo) {
    fShared = !gWorkInUse;
    for (int i = 0; i < 5; ++i) {
        std::unique_ptr<TVelaNavigator>& slot = fShared ? gWork[i] : fOwn[i];
        if (!slot) slot = std::make_unique<TVelaNavigator>(nullptr);
        fNav[i] = slot.get();
        Bind(*fNav[i], &memo);
    }
    if (fShared) gWorkInUse = true;
}

WorkNavs::~WorkNavs() {
    for (TVelaNavigator* n : fNav) Bind(*n, nullptr);
    if (fShared) gWorkInUse = false;
}

void SetStopKLen(TParagraphsList& pars, TVelaNavigator& nav, int32_t value) {
    const auto v = static_cast<uint16_t>(value);
    int32_t p = nav.ParNumber();
    const int32_t nb = nav.DynNb();
    if (nb > 0) {
        GetDynArray(*pars.Par(p))[nb - 1].StopKLen = v;
        return;
    }
    // Shared start records are allocated mutable; the default record is never active.
    const DynInfoRec* start = GetStartDynAttrib(*pars.Par(p));
    if (start != &DefaultDynInfo && start->Active()) const_cast<DynInfoRec*>(start)->StopKLen = v;
    for (--p; p >= 0; --p) {
        ParInfo* par = pars.Par(p);
        if (GetDynCount(*par) > 0) {
            GetDynArray(*par).back().StopKLen = v;
            return;
        }
    }
}

DynInfoRec KeyedEntry(const DynInfoRec& base, int32_t level, int32_t keyIndex,
                      const TKeywordInfo& attributes) {
    DynInfoRec e = base;
    e.Level = static_cast<int8_t>(level);
    e.KeyIndex[level] = static_cast<int16_t>(keyIndex);
    e.DynStyle = static_cast<uint8_t>((attributes.Style & 0x3F) | vmdsKeyed);
    e.CollpsLevel = 0;
    e.CollpsState = dInfoCollpsStates();
    e.Cursor = attributes.Cursor;
    e.Backgnd = attributes.Backgnd;
    e.Foregnd = attributes.Foregnd;
    e.Context = attributes.ContextNumber;
    return e;
}

void GoToOffset(TVelaNavigator& nav, int32_t offset) {
    ParInfo* par = nav.Par();
    const int32_t target = par->StartOffset + offset;
    if (target < nav.Pos()) ForgetDynNb(nav);
    nav.SetPos(target);
    nav.RightOfDyn();
}

void EraseEntries(ParInfo& par, int32_t from, int32_t to) {
    if (to <= from) return;
    TDynInfoArray& dyn = GetDynArray(par);
    dyn.erase(dyn.begin() + from, dyn.begin() + to);
}

} // namespace keyengine

void FreeWorkNavigators() {
    if (keyengine::gWorkInUse) return;
    for (auto& n : keyengine::gWork) n.reset();
}

// The removal walks the stretch paragraph by paragraph, so Old ends as the attribute that was in effect
// at the stretch end, which the restoring entry brings back.
void SetDynStyleP(TParagraphsList& Paragraphs, TVelaNavigator& StartNav, TVelaNavigator& StopNav,
                  const DynInfoRec& Dyn, bool On, bool ExtendMods) {
    TVelaNavigator* start = &StartNav;
    TVelaNavigator* stop = &StopNav;
    if (start->Pos() > stop->Pos()) std::swap(start, stop);
    const int32_t startPar = start->ParNumber();
    const int32_t stopPar = stop->ParNumber();
    const int32_t stopPos = stop->Pos();
    if (ExtendMods) Paragraphs.ExtendMods(startPar, start->ParLine(), stopPar);

    DynInfoRec old = *start->GetpDynInfo();
    // Where the removal last stood: the stretch start, the start of a later paragraph, or a removed
    // entry. The old attribute's opening key is shortened by the distance from there to the end.
    int32_t oldPos = start->Pos();
    DynInfoRec nw = Dyn;
    nw.CollpsLevel = static_cast<int8_t>(DynToCollapseLevel(old));
    if (On)
        nw.DynStyle |= vmdsActive;
    else
        nw.DynStyle = 0;
    if (nw.Active() && nw.CollpsState.Contains(vmdCollapsible)) ++nw.CollpsLevel;
    nw.CollpsState.Exclude(vmdCollapsed);
    if (On || old.Active()) start->AddDyn(nw);

    stop->Assign(*start);
    DynInfoRec* shared = nullptr;
    for (int32_t i = startPar; i <= stopPar; ++i) {
        ParInfo* par = Paragraphs.Par(i);
        par->ParState.Exclude(vmpFormatted);
        if (i > startPar) {
            stop->SetParNumber(i);
            oldPos = stop->Pos();
        }
        const int32_t limit = i == stopPar ? stopPos : par->StartOffset + GetParLength(*par);
        while (stop->DynNb() < GetDynCount(*par)) {
            const DynInfoRec& next = GetDynArray(*par)[stop->DynNb()];
            if (par->StartOffset + next.DynOffset > limit) break;
            stop->SetPos(par->StartOffset + next.DynOffset);
            old = next;
            oldPos = stop->Pos();
            stop->RemoveDyn();
        }
        if (i > startPar) {
            if (nw.Active()) {
                if (!shared) shared = NewSharedDynAttrib(nw);
                SetStartDynAttrib(*par, shared, false);
            } else {
                SetStartDynAttrib(*par, &DefaultDynInfo, false);
            }
        }
    }
    // The part of the old attribute's opening key that still lies after the stretch.
    old.StartKlen = static_cast<uint16_t>(std::max(0, old.StartKlen - (stopPos - oldPos)));
    stop->SetPos(stopPos);
    if (stopPos < Paragraphs.fTextLen && (On || old.Active())) stop->AddDyn(old);
}

} // namespace vela
