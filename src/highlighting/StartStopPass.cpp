// The start/stop pass: ranges opened by a start key and closed by a stop key or the paragraph end,
// carried across paragraphs through their start attributes.
#include "VelaMemo/highlighting/KeyEngineWork.h"

#include "VelaMemo/highlighting/MemoKeys.h"
#include "VelaMemo/highlighting/StartStopKeyList.h"
#include "VelaMemo/highlighting/VelaHighlighter.h"

#include <algorithm>

namespace vela {

using namespace keyengine;

namespace {

int32_t OwnKeyCount(TVelaMemoKeys& keys) {
    TStartStopKeyList* ss = keys.StartStopKeys();
    return ss ? ss->Count() : 0;
}

// The entry of a start/stop key: its index is stored less 32768.
DynInfoRec KeyEntry(const DynInfoRec& base, int32_t level, int32_t index, const StartStopInfo& key) {
    return KeyedEntry(base, level, index - 32768, key.Attributes);
}

// The keys of a list, reached without index checks in the inner loops.
std::vector<const StartStopInfo*>& KeyPointers(TStartStopKeyList& ss) {
    thread_local std::vector<const StartStopInfo*> items;
    items.resize(static_cast<size_t>(ss.Count()));
    for (int32_t k = 0; k < ss.Count(); ++k) items[k] = ss.Items(k);
    return items;
}

// The next paragraph starts in the attribute of an entry: a private copy, without the opening key's
// length, whose characters lie in the earlier paragraph.
void CarryInto(ParInfo& next, const DynInfoRec& entry) {
    DynInfoRec carried = entry;
    carried.StartKlen = 0;
    SetStartDynAttrib(next, &carried, true);
}

bool OwnFindStart(IvmTextHost& memo, TVelaMemoKeys& keys, TStartStopKeyList& ss, TVelaNavigator& nav1,
                  TVelaNavigator& nav2) {
    TParagraphsList& pars = *memo.IParList();
    const TStartWindow w(nav1, nav2, ss.LongestStartKey());
    if (w.size <= 0) return false;
    ParInfo* par = w.par;
    const int32_t len = w.len, back = w.back, ws = w.ws, size = w.size;

    const char16_t* text = ParChars(*par);
    const char16_t* up = nullptr;
    const TvmCharSet& dels = memo.Delimiters();
    const TDynInfoArray& dyn = GetDynArray(*par);
    const int32_t dynCount = GetDynCount(*par);
    int32_t j = 0;

    const int32_t count = ss.Count();
    std::vector<const StartStopInfo*>& items = KeyPointers(ss);
    // The keys' first characters, as compared: a position whose character (plain or upper-cased) is
    // none of them cannot begin a key.  ASCII upper-casing changes each character on its own and only
    // a..z: the text is then compared as it is, with a..z taken as A..Z, and a..z count for A..Z among
    // the first characters.
    const bool ascii = vmUpperCaseProc(keys.UpperCaseType()) == vmAsciiUpper;
    TCharScan firstPlain, firstUpper;
    bool anyUpper = false;
    for (int32_t k = 0; k < count; ++k) {
        const StartStopInfo& key = *items[k];
        if (key.StartLen <= 0) continue;
        const bool upperCased = !HasWordOpt(key.Attributes.Options, woMatchCase);
        const char16_t c = key.StartKey[0];
        (upperCased && !ascii ? firstUpper : firstPlain).Add(c);
        if (upperCased && ascii && c >= u'A' && c <= u'Z')
            firstPlain.Add(static_cast<char16_t>(c + (u'a' - u'A')));
        anyUpper = anyUpper || upperCased;
    }
    const char16_t* plain = text + ws;
    if (anyUpper && !ascii) up = keys.GetUpText(par, w.parNb, ws, size);
    const int32_t lastQ = size - w.fwd;
    int32_t found = -1, foundKey = -1;
    for (int32_t q = 0; q <= lastQ && found < 0; ++q) {
        q = NextStartCandidate(plain, up, firstPlain, firstUpper, q, lastQ + 1);
        if (q > lastQ) break;
        if (!StartAllowed(GoverningAt(*par, ws + q, j))) {
            if (j >= dynCount) break;
            q = dyn[j].DynOffset - ws - 1; // jump to the next entry
            continue;
        }
        for (int32_t k = 0; k < count; ++k) {
            const StartStopInfo& key = *items[k];
            const int32_t n = key.StartLen;
            if (n <= 0 || q + n + (key.StartRightCheck ? 1 : 0) <= back || q + n > size) continue;
            if (HasWordOpt(key.Attributes.Options, woMatchCase) || !ascii) {
                const char16_t* src = HasWordOpt(key.Attributes.Options, woMatchCase) ? plain : up;
                if (src[q] != key.StartKey[0] || !SameChars(key.StartKey.data() + 1, src + q + 1, n - 1))
                    continue;
            } else if (!SameCharsAsciiUpper(key.StartKey.data(), plain + q, n)) {
                continue;
            }
            const int32_t at = ws + q;
            if (key.StartLeftCheck && at > 0 && !IsDelimiter(dels, text[at - 1])) continue;
            if (key.StartRightCheck && at + n < len && !IsDelimiter(dels, text[at + n])) continue;
            found = at;
            foundKey = k;
            break;
        }
    }
    if (found < 0) return false;
    return OpenRange(pars, nav1, nav2, found, *ss.Items(foundKey), foundKey - 32768, TRangeFold::None);
}

} // namespace

bool FindStart(TVelaNavigator& Nav1, TVelaNavigator& Nav2) {
    IvmTextHost& memo = *Nav1.fVMemo;
    TVelaMemoKeys* keys = memo.HostKeys();
    if (!keys) return false;
    Nav1.RightOfDyn();
    if (DynToLevel(*Nav1.GetpDynInfo()) >= vmMaxKeyLevel) return false;
    bool result = false;
    TStartStopKeyList* ss = keys->StartStopKeys();
    if (keys->ApplyStartStopKeys() && ss && ss->Count() > 0)
        result = OwnFindStart(memo, *keys, *ss, Nav1, Nav2);
    if (!result)
        if (TVelaHighlighter* hl = keys->Highlighter())
            result = hl->FindStart(Nav1, Nav2, OwnKeyCount(*keys));
    return result;
}

bool FindStop(TVelaNavigator& Nav1, TVelaNavigator& Nav2) {
    IvmTextHost& memo = *Nav1.fVMemo;
    TVelaMemoKeys* keys = memo.HostKeys();
    if (!keys) return false;
    TParagraphsList& pars = *memo.IParList();
    DynInfoRec d;
    if (!KeyLevelAt(Nav1, d)) return false;
    const int32_t lvl = d.Level;
    const int32_t k = d.KeyIndex[lvl];
    TStartStopKeyList* ss = keys->StartStopKeys();
    const int32_t count = OwnKeyCount(*keys);
    if (k >= 0 || count == 0 || (k & 32767) >= count) {
        TVelaHighlighter* hl = keys->Highlighter();
        return hl ? hl->FindStop(Nav1, Nav2, count) : false;
    }
    const int32_t ki = k & 32767;
    const StartStopInfo& key = *ss->Items(ki);

    ParInfo* par = Nav1.Par();
    const int32_t parNb = Nav1.ParNumber();
    const int32_t len = GetParLength(*par);
    const int32_t o1 = Nav1.ParOffset();
    const int32_t o2 = std::min(Nav2.ParOffset(), len);
    const int32_t m = key.StopLen;

    // The stop may end at Nav1 at the earliest (it is looked for behind Nav1), may not overlap the
    // range's own start key, and may begin at Nav2 at the latest.  Word checks are made against the
    // paragraph text, so a paragraph edge counts as a delimiter and nothing else is let through.
    int32_t first = std::max(0, o1 - m);
    if (Nav1.DynNb() > 0) first = std::max(first, d.DynOffset + key.StartLen);
    const int32_t last = std::min(o2, len - m);
    int32_t found = -1;
    if (m > 0 && last >= first) {
        const char16_t* text = ParChars(*par);
        const char16_t* src = text + first;
        // ASCII upper-casing is done while comparing (see OwnFindStart).
        const bool upperCased = !HasWordOpt(key.Attributes.Options, woMatchCase);
        const bool ascii = upperCased && vmUpperCaseProc(keys->UpperCaseType()) == vmAsciiUpper;
        if (upperCased && !ascii) src = keys->GetUpText(par, parNb, first, last + m - first);
        found = FindStopKey(key, text, len, src, first, first, last, memo.Delimiters(), ascii);
    }
    if (found < 0 && !(HasSSOpt(key.ssOptions, ssoParStop) && o2 >= len)) return false;

    if (found >= 0) {
        const int32_t e = found + m;
        RemoveKeyStyles(*par, found, e);
        ForgetDynNb(Nav2);
        Nav2.SetPos(par->StartOffset + e);
    }
    ForgetDynNb(Nav1);
    Nav1.RightOfDyn();
    SetStopKLen(pars, Nav1, key.StopLen + (key.StopLeftCheck ? 1 : 0));

    // A chained key sharing the start key continues the range; otherwise the enclosing attribute
    // resumes.
    int32_t next = -1;
    for (int32_t i = ki + 1; i < count && next < 0; ++i)
        if (ss->Items(i)->Previous == ki) next = i;
    DynInfoRec e;
    if (next >= 0) {
        const StartStopInfo& cont = *ss->Items(next);
        e = KeyEntry(d, d.Level, next, cont);
        e.StopKLen = static_cast<uint16_t>(cont.StopLen);
    } else {
        e = EnclosingAttribute(pars, Nav1, d.Level - 1);
    }
    e.StartKlen = 0;
    Nav2.AddDyn(e);
    par->ParState.Exclude(vmpFormatted);
    return true;
}

namespace {

// Inside a range or a keyword the stretch begins where the text was last at top level (or at the
// paragraph start), so the keys are searched as a parse of the whole paragraph would meet them,
// whatever nested keywords lie before Start.
void BackToTopLevel(TVelaNavigator& Start) {
    ParInfo* sp = Start.Par();
    const TDynInfoArray& dyn = GetDynArray(*sp);
    const int32_t off = Start.ParOffset();
    int32_t idx = 0;
    while (idx < GetDynCount(*sp) && dyn[idx].DynOffset < off) ++idx;
    int32_t back = off;
    while (DynToLevel(idx > 0 ? dyn[idx - 1] : *GetStartDynAttrib(*sp)) >= 0) {
        if (idx == 0) {
            back = 0;
            break;
        }
        back = dyn[--idx].DynOffset;
    }
    if (back < off) {
        // Right of the entries there that close what came before, left of the one that opens.
        ForgetDynNb(Start);
        Start.SetPos(sp->StartOffset + back);
        Start.fDynNb = idx;
    } else {
        ForgetDynNb(Start);
    }
}

// A range that closed or a key that began shortly after Stop may have depended on the text before
// Stop (a stop key reaching back over it, a word check of the character before a key): the stretch
// then reaches to that entry, whose attribute becomes the one to meet again.
void ReachEntryAfterStop(TVelaNavigator& Stop, const TStartStopKeyList& ss) {
    Stop.RightOfDyn();
    const int32_t nb = Stop.DynNb();
    ParInfo* sp = Stop.Par();
    if (nb < GetDynCount(*sp) && GetDynArray(*sp)[nb].DynOffset - Stop.ParOffset() <= ss.LongestStopKey() + 1)
        GoToOffset(Stop, GetDynArray(*sp)[nb].DynOffset);
}

// The state of one start/stop pass over a stretch.
struct TStartStopRun {
    TParagraphsList& pars;
    WorkNavs& work; // 0 and 1 walk the stretch of a paragraph, 2 ends a search, 4 is scratch
    DynInfoRec& FinalDyn;
    const int32_t parCount;
    bool modified = false;
    // FinalDyn came from an entry at Stop that opens a key there.
    bool finalOpensAtStop = false;
    // Each paragraph of the stretch hands its end state on as a pass over it alone would: only when it
    // changed, and with the next paragraph's flags and the update range following.
    bool settleEachParagraph = false;

    // Searches the keys of paragraph i of the stretch, from work[0] to the stretch end.
    void ParseParagraph(int32_t i, int32_t firstPar, int32_t lastPar, TVelaNavigator& Stop);
    // Removes the old entries from work[0] to work[1] up to the first hand-set one, where work[2]
    // then stands (else at work[1]).
    void ClearOldEntries(ParInfo* par, int32_t i);
    // After a stretch up to work[1]: false when its end state meets FinalDyn again, or when a changed
    // paragraph end was handed to the next paragraph; true, with the stretch set to the rest of the
    // paragraph, when the state inside the paragraph changed.
    bool WidenOrSettle(TVelaNavigator& Stop, TVelaNavigator& from, int32_t& firstPar, int32_t& lastPar);
    // The end state at work[1], the end of its paragraph, changed: the next paragraph starts with it,
    // is laid out and parsed again, and the update range reaches it.
    void HandOnParagraphEnd();
};

} // namespace

void TStartStopRun::ParseParagraph(int32_t i, int32_t firstPar, int32_t lastPar, TVelaNavigator& Stop) {
    TVelaNavigator& A = work[0];
    TVelaNavigator& B = work[1];
    TVelaNavigator& C = work[2];
    ParInfo* par = pars.Par(i);
    const int32_t len = GetParLength(*par);
    if (i > firstPar) A.SetParNumber(i);
    if (i == lastPar) {
        B.Assign(Stop);
    } else {
        B.SetParNumber(i);
        B.SetParOffset(len);
    }
    B.RightOfDyn();
    if (i == lastPar && B.ParOffset() < len) {
        const int32_t nb = B.DynNb();
        if (nb > 0 && GetDynArray(*par)[nb - 1].DynOffset == B.ParOffset()) {
            FinalDyn = GetDynArray(*par)[nb - 1];
            finalOpensAtStop = FinalDyn.StartKlen > 0;
        }
    }

    bool found;
    // Every round either advances A or changes the attributes; the guard only stops a
    // highlighter that reports finds without progress.
    int32_t guard = 4 * (len + 8);
    do {
        found = false;
        // Hand-set styles are kept as they are.
        while (A.Pos() < B.Pos() && IsHandSet(*A.GetpDynInfo())) {
            const int32_t nb = A.DynNb();
            if (nb < GetDynCount(*par) && GetDynArray(*par)[nb].DynOffset <= B.ParOffset()) {
                GoToOffset(A, GetDynArray(*par)[nb].DynOffset);
            } else {
                A.Assign(B);
            }
        }
        // The old entries of the stretch go, up to the first hand-set one, which limits it.
        ClearOldEntries(par, i);
        if (FindStop(A, C)) modified = found = true;
        if (FindStart(A, C)) modified = found = true;
        A.Assign(C);
        A.RightOfDyn();
        if (C.Pos() > B.Pos()) {
            // A key reached past the stretch end: parse on to the paragraph end.
            ForgetDynNb(B);
            B.SetPos(par->StartOffset + len);
            B.RightOfDyn();
            if (i >= lastPar && i + 1 < parCount) {
                FinalDyn = *GetStartDynAttrib(*pars.Par(i + 1));
                finalOpensAtStop = false;
            }
        } else if (modified) {
            ForgetDynNb(B);
            B.RightOfDyn();
        }
    } while ((A.Pos() < B.Pos() || found) && --guard > 0);

    par->ParState.Include(vmpSSDone);
    if (i < lastPar && settleEachParagraph) {
        B.RightOfDyn();
        if (!SameDynKey(*B.GetpDynInfo(), *GetStartDynAttrib(*pars.Par(i + 1)))) HandOnParagraphEnd();
    } else if (i < lastPar) {
        ParInfo* next = pars.Par(i + 1);
        const int32_t nb = A.DynNb();
        if (nb > 0)
            CarryInto(*next, GetDynArray(*par)[nb - 1]);
        else
            SetStartDynAttrib(*next, GetStartDynAttrib(*par), false);
    }
}

void TStartStopRun::ClearOldEntries(ParInfo* par, int32_t i) {
    TVelaNavigator& A = work[0];
    TVelaNavigator& B = work[1];
    TVelaNavigator& C = work[2];
    C.Assign(B);
    TDynInfoArray& dyn = GetDynArray(*par);
    int32_t idx = A.DynNb();
    while (idx < GetDynCount(*par) && dyn[idx].DynOffset <= B.ParOffset()) {
        if (IsHandSet(dyn[idx])) {
            C.SetPos(par->StartOffset + dyn[idx].DynOffset);
            C.fDynNb = idx;
            break;
        }
        if (dyn[idx].Active() && dyn[idx].CollpsState.Contains(vmdCollapsed)) {
            // A collapsed section that loses its entry is shown again first.
            TVelaNavigator& x = work[4];
            x.SetParNumber(i);
            x.SetPos(par->StartOffset + dyn[idx].DynOffset);
            x.fDynNb = idx + 1;
            x.Expand(false);
        }
        EraseEntries(*par, idx, idx + 1);
        par->ParState.Exclude(vmpFormatted);
        modified = true;
        B.fDynNb = std::max(0, B.fDynNb - 1);
        if (C.fDynNb > idx) C.fDynNb = B.fDynNb;
    }
}

bool TStartStopRun::WidenOrSettle(TVelaNavigator& Stop, TVelaNavigator& from, int32_t& firstPar,
                                  int32_t& lastPar) {
    TVelaNavigator& B = work[1];
    B.RightOfDyn();
    Stop.Assign(B);
    const DynInfoRec atEnd = *B.GetpDynInfo();
    ParInfo* bPar = B.Par();
    const int32_t bParNb = B.ParNumber();
    const int32_t bLen = GetParLength(*bPar);
    // Inside a paragraph the states only agree when both or neither begin with a key right here:
    // the characters of an opening key cannot belong to a stop, those of a continued range can.
    bool same = SameDynKey(atEnd, FinalDyn);
    if (same && B.ParOffset() < bLen) {
        const int32_t nb = B.DynNb();
        const bool opensHere = nb > 0 && GetDynArray(*bPar)[nb - 1].DynOffset == B.ParOffset() &&
                               GetDynArray(*bPar)[nb - 1].StartKlen > 0;
        same = opensHere == finalOpensAtStop;
    }
    if (same) return false;
    if (B.ParOffset() < bLen) {
        // The state after the stretch changed: parse the rest of the paragraph.
        from.Assign(B);
        ForgetDynNb(from);
        B.SetPos(bPar->StartOffset + bLen);
        B.RightOfDyn();
        Stop.Assign(B);
        firstPar = lastPar = bParNb;
        return true;
    }
    HandOnParagraphEnd();
    return false;
}

void TStartStopRun::HandOnParagraphEnd() {
    TVelaNavigator& B = work[1];
    ParInfo* bPar = B.Par();
    const int32_t bParNb = B.ParNumber();
    if (bParNb + 1 < parCount) {
        // The next paragraph starts with the new attribute and is parsed when it is needed.
        ParInfo* next = pars.Par(bParNb + 1);
        next->ParState.Exclude(vmpFormatted);
        next->ParState.Exclude(vmpSSDone);
        next->ParState.Exclude(vmpKeywDone);
        const int32_t nb = B.DynNb();
        if (nb > 0)
            CarryInto(*next, GetDynArray(*bPar)[nb - 1]);
        else
            SetStartDynAttrib(*next, GetStartDynAttrib(*bPar), false);
        pars.fUpdateStopPar = std::max(pars.fUpdateStopPar, bParNb + 1);
        if (pars.fModStopPar >= 0) pars.fModStopPar = std::max(pars.fModStopPar, bParNb + 1);
    }
}

namespace {

void StartStopPass(TVelaNavigator& Start, TVelaNavigator& Stop, DynInfoRec& FinalDyn,
                   bool settleEachParagraph) {
    IvmTextHost& memo = *Start.fVMemo;
    TVelaMemoKeys* keys = memo.HostKeys();
    if (!keys) return;
    TParagraphsList& pars = *memo.IParList();
    if (TStartStopKeyList* ss = keys->StartStopKeys(); ss && !ss->DelChecked()) {
        const TvmCharSet& dels = memo.Delimiters();
        ss->CheckDelimiters([&dels](char16_t c) { return IsDelimiter(dels, c); });
    }
    BackToTopLevel(Start);
    if (TStartStopKeyList* ss = keys->StartStopKeys(); ss && Stop.ParOffset() < GetParLength(*Stop.Par()))
        ReachEntryAfterStop(Stop, *ss);
    WorkNavs work(memo);
    TVelaNavigator& from = work[3];
    from.Assign(Start);
    const int32_t origStart = Start.Pos();
    int32_t firstPar = Start.ParNumber();
    int32_t lastPar = Stop.ParNumber();
    TStartStopRun run{pars, work, FinalDyn, pars.Count()};
    run.settleEachParagraph = settleEachParagraph;
    for (;;) {
        if (Stop.ParOffset() >= GetParLength(*Stop.Par()) && lastPar + 1 < run.parCount) {
            FinalDyn = *GetStartDynAttrib(*pars.Par(lastPar + 1));
            run.finalOpensAtStop = false;
        }
        work[0].Assign(from);
        for (int32_t i = firstPar; i <= lastPar; ++i) run.ParseParagraph(i, firstPar, lastPar, Stop);
        pars.fLastStartStopParsed = lastPar;
        if (!run.WidenOrSettle(Stop, from, firstPar, lastPar)) break;
    }

    if (run.modified) {
        pars.fNoCompleteFormat = false;
        InvalidateNavs(memo.INavigators(), origStart, Stop.ParNumber());
    }
}

} // namespace

void ApplyStartStopKeyListP(TVelaNavigator& Start, TVelaNavigator& Stop, DynInfoRec& FinalDyn) {
    StartStopPass(Start, Stop, FinalDyn, false);
}

void ApplyStartStopKeyListParagraphs(IvmTextHost& Memo, int32_t FirstPar, int32_t LastPar,
                                     DynInfoRec& FinalDyn) {
    TVelaNavigator start(nullptr), stop(nullptr);
    start.fVMemo = stop.fVMemo = &Memo;
    start.SetParNumber(FirstPar);
    stop.SetParNumber(LastPar);
    stop.SetParOffset(GetParLength(*Memo.IParList()->Par(LastPar)));
    StartStopPass(start, stop, FinalDyn, true);
    start.fVMemo = stop.fVMemo = nullptr;
}

} // namespace vela
