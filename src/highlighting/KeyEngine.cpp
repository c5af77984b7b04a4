/*
 * Maintains the attribute entries that paragraphs carry for highlighted text, and supplies the
 * text searches that lead to them. TCharScan proposes positions by first character and FindStopKey
 * checks the whole key there. OpenRange turns a start key that was found into an entry built by
 * KeyedEntry on top of the attribute in effect, while SetDynStyleP restyles an arbitrary stretch
 * directly. Navigators cache how many entries lie to their left, so code that inserts or erases
 * entries behind a navigator's back has to drop that count. Work navigators are kept per thread
 * and leased through WorkNavs.
 */
#include "VelaMemo/highlighting/KeyEngineWork.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vela {

// The index on the current level tells the kinds apart: below -1 it stands for a start/stop range,
// which blocks a new start key, and from 0 up for a keyword, which does not.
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
    // The masks matched and include the active bit, so b is inactive as well and its remaining
    // fields carry no meaning.
    if (!a.Active()) return true;
    if (a.Level != b.Level || a.Context != b.Context) return false;
    // Slots above the current level may hold leftovers of deeper keys and are not compared. A
    // negative level compares none.
    const int top = std::min<int>(a.Level, vmMaxKeyLevel);
    for (int i = 0; i <= top; ++i)
        if (a.KeyIndex[i] != b.KeyIndex[i]) return false;
    return true;
}

namespace keyengine {

namespace {
// Each thread leases its own set, so controls on different threads never share one.
thread_local std::unique_ptr<TVelaNavigator> gWork[5];
// True while a lease holds gWork; a lease made meanwhile falls back on its own fOwn set.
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
    // Set only once every navigator exists: if an allocation throws, the destructor does not run
    // and the flag would stay set for the thread.
    if (fShared) gWorkInUse = true;
}

WorkNavs::~WorkNavs() {
    // The shared navigators outlive the lease, so they must not keep pointing at a control that
    // may be destroyed before the next one.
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
    // DefaultDynInfo serves all unstyled paragraphs and must never be written. Any other record
    // may be shared by several paragraphs, which then all see the new length.
    if (start != &DefaultDynInfo && start->Active()) const_cast<DynInfoRec*>(start)->StopKLen = v;
    for (--p; p >= 0; --p) {
        ParInfo* par = pars.Par(p);
        if (GetDynCount(*par) > 0) {
            GetDynArray(*par).back().StopKLen = v;
            return;
        }
    }
}

// The level must lie between 0 and vmMaxKeyLevel, as it indexes the key stack. Offset and key
// lengths are still those of base, so the caller has to set what differs.
DynInfoRec KeyedEntry(const DynInfoRec& base, int32_t level, int32_t keyIndex,
                      const TKeywordInfo& attributes) {
    DynInfoRec e = base;
    e.Level = static_cast<int8_t>(level);
    e.KeyIndex[level] = static_cast<int16_t>(keyIndex);
    // Only the low six style bits come from the key; bits 6 and 7 are forced on. A Style of 0x05
    // becomes 0xC5.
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
    // Going left, the cached count would include entries that now lie to the right, so it is
    // dropped before the move.
    if (target < nav.Pos()) ForgetDynNb(nav);
    nav.SetPos(target);
    nav.RightOfDyn();
}

void EraseEntries(ParInfo& par, int32_t from, int32_t to) {
    if (to <= from) return;
    TDynInfoArray& dyn = GetDynArray(par);
    dyn.erase(dyn.begin() + from, dyn.begin() + to);
}

// Entries to the right of the navigator are not considered. Each paragraph's start attribute is
// tried after its entries, and if even the first paragraph's is too deep, the default attribute is
// returned.
DynInfoRec EnclosingAttribute(TParagraphsList& pars, TVelaNavigator& nav, int32_t maxLevel) {
    int32_t p = nav.ParNumber();
    int32_t idx = nav.DynNb();
    for (;;) {
        ParInfo* par = pars.Par(p);
        const TDynInfoArray& dyn = GetDynArray(*par);
        while (idx > 0)
            if (DynToLevel(dyn[--idx]) <= maxLevel) return dyn[idx];
        const DynInfoRec* sa = GetStartDynAttrib(*par);
        if (DynToLevel(*sa) <= maxLevel || p == 0) return DynToLevel(*sa) <= maxLevel ? *sa : DefaultDynInfo;
        --p;
        idx = GetDynCount(*pars.Par(p));
    }
}

void TCharScan::AddWide(char16_t c) {
    if (!fWide) {
        fBytes = std::make_unique<uint8_t[]>(256);
        // On the ninth distinct character the eight stored ones move into the table, which alone
        // is consulted from then on.
        for (int32_t i = 0; i < fCount; ++i) fBytes[fChars[i] & 255] = 1;
        fWide = true;
    }
    fBytes[c & 255] = 1;
}

#if defined(__SSE2__)
namespace {
// The first position in [at, end) (at least eight characters apart) holding one of the N characters
// of want, else end.
template <int N> int32_t NextOfWanted(const char16_t* p, int32_t at, int32_t end, const char16_t* chars) {
    __m128i want[N];
    for (int32_t i = 0; i < N; ++i) want[i] = _mm_set1_epi16(static_cast<short>(chars[i]));
    // The bits of the positions in the eight characters at q that hold one of the characters.
    auto hits = [&](int32_t q) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + q));
        __m128i hit = _mm_cmpeq_epi16(v, want[0]);
        for (int32_t i = 1; i < N; ++i) hit = _mm_or_si128(hit, _mm_cmpeq_epi16(v, want[i]));
        // The mask has two bits per character, hence the halving of the bit index: a match in the
        // third character sets bits 4 and 5, and 4 >> 1 gives 2.
        return static_cast<unsigned>(_mm_movemask_epi8(hit));
    };
    for (; at + 8 <= end; at += 8)
        if (const unsigned bits = hits(at)) return at + (__builtin_ctz(bits) >> 1);
    if (at == end) return end;
    // The last eight characters, of which those before `at` were looked at already.
    const int32_t q = end - 8;
    // Clears two bits for each character already tested. With end 20 and at 16, q is 12 and the
    // low eight bits go. The block stays inside the range only because it began with at least
    // eight characters.
    const unsigned bits = hits(q) & (~0u << (2 * (at - q)));
    return bits ? q + (__builtin_ctz(bits) >> 1) : end;
}
} // namespace
#endif

int32_t TCharScan::Next(const char16_t* p, int32_t at, int32_t end) const {
    // With nothing to look for, the answer is end, meaning not found; a start already past end is
    // returned unchanged.
    if (at >= end || (fCount == 0 && !fWide)) return std::max(at, end);
    if (fWide) {
        while (at < end && !fBytes[p[at] & 255]) ++at;
        return at;
    }
#if defined(__SSE2__)
    if (end - at >= 8) {
        // The characters, the last one repeated up to a fixed count, so that the compares unroll.
        char16_t chars[8];
        // Three characters a, b, c become a, b, c, c and so on, so the four-way compare can serve
        // them without a false match.
        for (int32_t i = 0; i < 8; ++i) chars[i] = fChars[i < fCount ? i : fCount - 1];
        if (fCount == 1) return NextOfWanted<1>(p, at, end, chars);
        if (fCount == 2) return NextOfWanted<2>(p, at, end, chars);
        if (fCount <= 4) return NextOfWanted<4>(p, at, end, chars);
        return NextOfWanted<8>(p, at, end, chars);
    }
#endif
    for (; at < end; ++at)
        for (int32_t i = 0; i < fCount; ++i)
            if (p[at] == fChars[i]) return at;
    return end;
}

TStartWindow::TStartWindow(TVelaNavigator& nav1, TVelaNavigator& nav2, int32_t longestStartKey)
    : par(nav1.Par()), parNb(nav1.ParNumber()), len(GetParLength(*par)), o1(nav1.ParOffset()),
      o2(std::min(nav2.ParOffset(), len)) {
    // With a longest key of 4, o1 10, o2 12 and len 14, w is 5: back is 5, ws 5, fwd is cut to 2
    // and size is 9, covering offsets 5 to 13.
    const int32_t w = longestStartKey + 1;
    back = std::min(w, o1);
    ws = o1 - back;
    fwd = std::min(w, len - o2);
    size = o2 - o1 + back + fwd;
}

int32_t FindStopKey(const StartStopInfo& key, const char16_t* text, int32_t len, const char16_t* src,
                    int32_t from, int32_t at, int32_t last, const TvmCharSet& dels, bool asciiUpper) {
    // The key is compared without a bounds check, so `last` must leave room for the whole stop key
    // in src. An empty stop key is never found.
    const int32_t m = key.StopLen;
    if (m <= 0) return -1;
    const char16_t* stop = key.StopKey.data();
    TCharScan first;
    first.Add(stop[0]);
    if (asciiUpper && stop[0] >= u'A' && stop[0] <= u'Z')
        first.Add(static_cast<char16_t>(stop[0] + (u'a' - u'A')));
    for (; at <= last; ++at) {
        // The scan counts from the start of src, hence the shift by `from` both ways. Its end is
        // exclusive, so a result past `last` means no candidate is left.
        at = from + first.Next(src, at - from, last + 1 - from);
        if (at > last) break;
        const char16_t* s = src + (at - from);
        if (asciiUpper ? !SameCharsAsciiUpper(stop, s, m) : !SameChars(stop, s, m)) continue;
        // Word checks read the plain text by paragraph offset, not src. The paragraph's start and
        // end count as delimiters.
        if (key.StopLeftCheck && at > 0 && !IsDelimiter(dels, text[at - 1])) continue;
        if (key.StopRightCheck && at + m < len && !IsDelimiter(dels, text[at + m])) continue;
        return at;
    }
    return -1;
}

bool OpenRange(TParagraphsList& pars, TVelaNavigator& nav1, TVelaNavigator& nav2, int32_t found,
               const StartStopInfo& key, int32_t keyIndex, TRangeFold fold) {
    ParInfo* par = nav1.Par();
    const int32_t n = key.StartLen;
    GoToOffset(nav2, found);
    // A copy, because the entries it comes from are changed and moved below.
    const DynInfoRec cur = *nav2.GetpDynInfo();
    const int32_t lvl = DynToLevel(cur) + 1;
    // Plain text at level -1 opens level 0; inside level 15 the key is refused. No entry has
    // changed by then, but nav2 has already moved to `found`.
    if (lvl > vmMaxKeyLevel) return false;
    // The enclosing attribute's piece now ends where the nested range starts, not with its own
    // closing key.
    if (lvl > 0) SetStopKLen(pars, nav2, 0);
    // Stays valid across the removal below, which touches only offsets after `found`.
    const int32_t idx = nav2.DynNb();
    RemoveKeyStyles(*par, found + 1, found + n);
    DynInfoRec e = KeyedEntry(cur, lvl, keyIndex, key.Attributes);
    e.StartKlen = static_cast<uint16_t>(key.StartCheckLen + (key.StartRightCheck ? 1 : 0));
    e.StopKLen = static_cast<uint16_t>(key.StopLen);
    if (fold != TRangeFold::None) {
        // Inside collapse level 1, Open gives 2 and Inherit gives 1; None keeps the 0 set by
        // KeyedEntry.
        const int32_t cl = DynToCollapseLevel(cur);
        e.CollpsLevel = static_cast<int8_t>(fold == TRangeFold::Open ? cl + 1 : cl);
        if (fold == TRangeFold::Open) e.CollpsState.Include(vmdCollapsible);
    }
    TDynInfoArray& d = GetDynArray(*par);
    if (idx > 0 && d[idx - 1].DynOffset == found && !IsHandSet(d[idx - 1])) {
        e.DynOffset = found;
        d[idx - 1] = e; // a closing entry at the same place gives way to the new range
    } else {
        nav2.AddDyn(e);
    }
    par->ParState.Exclude(vmpFormatted);
    // Entries were removed and possibly added, so both cached counts may be wrong.
    ForgetDynNb(nav1);
    ForgetDynNb(nav2);
    GoToOffset(nav2, found + n);
    return true;
}

} // namespace keyengine

// Both bounds are inclusive and the remaining entries keep their order. Navigators are not told,
// so callers must drop their cached counts.
void RemoveKeyStyles(ParInfo& par, int32_t lo, int32_t hi) {
    if (GetDynCount(par) == 0 || hi < lo) return;
    TDynInfoArray& dyn = GetDynArray(par);
    const auto end = std::remove_if(dyn.begin(), dyn.end(), [&](const DynInfoRec& d) {
        return d.DynOffset >= lo && d.DynOffset <= hi && !IsHandSet(d);
    });
    if (end == dyn.end()) return;
    dyn.erase(end, dyn.end());
    par.ParState.Exclude(vmpFormatted);
}

void FreeWorkNavigators() {
    // A live lease holds plain pointers to these navigators, so they cannot be freed under it.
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
    // Read now, because stop is soon reassigned to walk the stretch from its start.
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
    // Taking attributes away where none is in effect needs no entry.
    if (On || old.Active()) start->AddDyn(nw);

    // Continues from just past the new entry, so the loop below does not remove it.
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
            // An entry exactly at the limit goes too; at the stretch end it becomes the attribute
            // to restore.
            if (par->StartOffset + next.DynOffset > limit) break;
            stop->SetPos(par->StartOffset + next.DynOffset);
            // Copied before RemoveDyn, which invalidates the reference. The following entry then
            // takes the same index, so the loop does not advance it.
            old = next;
            // If this entry has an opening key of 5 characters, stands at 10 and the stretch ends
            // at 12, the restored entry keeps 5 - 2 = 3 of them.
            oldPos = stop->Pos();
            stop->RemoveDyn();
        }
        if (i > startPar) {
            if (nw.Active()) {
                // One record is allocated on first need and serves every later paragraph of the
                // stretch.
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
    // At the very end of the text nothing follows that could need the old attribute back.
    if (stopPos < Paragraphs.fTextLen && (On || old.Active())) stop->AddDyn(old);
}

} // namespace vela
