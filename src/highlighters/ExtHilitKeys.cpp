// The extended highlighter's passes: keywords and start/stop keys admitted by scope and priority, judged
// against the highlighter's own delimiters, with positional options, vetoes and a chained highlighter.
#include "VelaMemo/highlighters/ExtHilit.h"
#include "VelaMemo/highlighters/ExtKeywordIndex.h"

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/highlighting/KeyEngineWork.h"
#include "VelaMemo/highlighting/MemoKeys.h"

#include <algorithm>
#include <bitset>
#include <climits>

namespace vela {

using namespace keyengine;

namespace {

// A key of ASCII characters other than letters reads the same in upper-cased text as in plain text: no
// other character upper-cases to one of them.
bool CaseFree(const UnicodeString& key) {
    // An empty key passes too, so a key without a stop text asks for no upper-cased text.
    return std::all_of(key.begin(), key.end(), [](char16_t c) {
        return c < 128 && !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'));
    });
}

// Plain text counts as context 0, which is why a keyword of scope 0 matches it whatever its
// priority.
int32_t ContextOf(const DynInfoRec& d) {
    return d.Active() ? d.Context : 0;
}

// An upper-cased copy of a window of paragraph text.
void UpperWindow(IvmTextHost& memo, ParInfo* par, int32_t parNb, int32_t from, int32_t n,
                 std::vector<char16_t>& out) {
    const char16_t* up = memo.HostKeys()->GetUpText(par, parNb, from, n);
    out.assign(up, up + n);
}

} // namespace

// The table is rebuilt only when the delimiters differ from the copy it was made from. It has 256
// entries, so callers cap a character code at 255 before indexing it.
const uint8_t* TCustomExtHighlighter::DelimiterTable() {
    if (!fIndex) fIndex = std::make_unique<ExtKeywordIndex>();
    ExtKeywordIndex& index = *fIndex;
    if (!index.delsValid || index.dels != fDelimiters) {
        index.dels = fDelimiters;
        for (int c = 0; c < 256; ++c) index.isDel[c] = fDelimiters[c];
        index.delsValid = true;
    }
    return index.isDel;
}

// Counts the entries at or before the offset, relying on the array being sorted by DynOffset. The
// entry in effect there is the one at the result minus 1; with entries at 0, 4, 4 and 9, offset 4
// gives 3. A result of 0 means that the paragraph's start attribute governs.
int32_t EntriesUpTo(ParInfo& par, int32_t offset) {
    const int32_t count = GetDynCount(par);
    if (count == 0) return 0;
    const TDynInfoArray& dyn = GetDynArray(par);
    return static_cast<int32_t>(
        std::upper_bound(dyn.begin(), dyn.end(), offset,
                         [](int32_t o, const DynInfoRec& d) { return o < d.DynOffset; }) -
        dyn.begin());
}

// Zeroes StopKLen on the attribute in effect after the first nb entries of the paragraph. With nb
// above 0 that is a single entry; otherwise the same attribute is held twice, in the paragraph's
// start record and in an earlier paragraph's entry, and both have to change to stay in step.
void ClearStopKLen(TParagraphsList& pars, int32_t parNb, int32_t nb) {
    if (nb > 0) {
        GetDynArray(*pars.Par(parNb))[nb - 1].StopKLen = 0;
        return;
    }
    // The attribute in effect comes from an earlier paragraph: its start record and the entry it copies.
    const DynInfoRec* start = GetStartDynAttrib(*pars.Par(parNb));
    // DefaultDynInfo is one shared record, so it must not be written through this pointer.
    if (start != &DefaultDynInfo && start->Active()) const_cast<DynInfoRec*>(start)->StopKLen = 0;
    // The nearest earlier paragraph that has entries supplies the attribute, so the walk ends at
    // its last entry and leaves older paragraphs alone.
    for (int32_t q = parNb - 1; q >= 0; --q) {
        ParInfo* par = pars.Par(q);
        if (GetDynCount(*par) > 0) {
            GetDynArray(*par).back().StopKLen = 0;
            return;
        }
    }
}

// As the styling primitive does for a stretch inside one paragraph: the entries over the stretch go, the
// new one stands at its start and the attribute in effect at its end comes back there.
void StyleInParagraph(TParagraphsList& pars, ParInfo& par, int32_t nb, int32_t p, int32_t n, DynInfoRec nw) {
    SetParExtras(par);
    TDynInfoArray& dyn = GetDynArray(par);
    // Taken by value, because the array is rearranged below while this attribute is still needed
    // for the restoring entry.
    DynInfoRec old = nb > 0 ? dyn[nb - 1] : *GetStartDynAttrib(par);
    int32_t oldOffset = nb > 0 ? dyn[nb - 1].DynOffset : 0;
    // The collapse level carries on from the surrounding attribute and grows by one only when the
    // new entry is itself collapsible. The new entry always starts out expanded.
    nw.CollpsLevel = static_cast<int8_t>(DynToCollapseLevel(old));
    nw.DynStyle |= vmdsActive;
    if (nw.CollpsState.Contains(vmdCollapsible)) ++nw.CollpsLevel;
    nw.CollpsState.Exclude(vmdCollapsed);
    nw.DynOffset = p;
    const int32_t end = p + n;
    int32_t j = nb;
    // Entries up to and including the stretch's end are consumed. The last of them is what the
    // text after the stretch had, so it becomes the attribute that is restored.
    while (j < static_cast<int32_t>(dyn.size()) && dyn[j].DynOffset <= end) {
        old = dyn[j];
        oldOffset = dyn[j].DynOffset;
        ++j;
    }
    // The restored entry begins later than the original, so only the part of its start key beyond
    // the stretch still counts. An entry at 10 with StartKlen 6 and a stretch ending at 13 leaves
    // 3; an entry at 2 with StartKlen 3 leaves 0.
    old.StartKlen = static_cast<uint16_t>(std::max(0, old.StartKlen - (end - oldOffset)));
    old.DynOffset = end;
    // A stretch that reaches the end of the whole text has nothing after it to restore.
    const bool restore = par.StartOffset + end < pars.fTextLen;
    // The stretch's entries are replaced in place: the new one, then the restoring one.
    const int32_t removed = j - nb;
    // Only the difference in size moves the array's tail. With one entry removed and two added,
    // one slot is inserted; with three removed and two added, one is erased. The kept slots are
    // then overwritten.
    const int32_t added = restore ? 2 : 1;
    if (removed < added)
        dyn.insert(dyn.begin() + nb, static_cast<size_t>(added - removed), nw);
    else if (removed > added)
        dyn.erase(dyn.begin() + nb + added, dyn.begin() + j);
    dyn[nb] = nw;
    if (restore) dyn[nb + 1] = old;
    par.ParState.Exclude(vmpFormatted);
}

// Must run before StartKeys is used, since that cache relies on being dropped here when the word
// checks are derived anew.
void TCustomExtHighlighter::CheckKeys() {
    TExtStartStopList& ss = *fStartStopKeys;
    if (ss.DelChecked()) return;
    ss.CheckDelimiters([this](char16_t c) { return IsDelimiter(fDelimiters, c); });
    if (fIndex) fIndex->starts.valid = false;
}

const ExtStartKeys& TCustomExtHighlighter::StartKeys() {
    if (!fIndex) fIndex = std::make_unique<ExtKeywordIndex>();
    ExtStartKeys& c = fIndex->starts;
    TExtStartStopList& ss = *fStartStopKeys;
    const int32_t count = ss.Count();
    // Every change of the keys' texts or options goes with a new delimiter check (which drops this
    // cache) or a new count.
    if (c.valid && static_cast<int32_t>(c.items.size()) == count && c.upperCaseType == ss.UpperCaseType())
        return c;
    c = ExtStartKeys();
    c.valid = true;
    c.upperCaseType = ss.UpperCaseType();
    // Each key gets a slot, even one without a start text, so that an index into these vectors is
    // also the index in the start/stop list. Keys with an empty start are merely left out of the
    // first-character filters.
    for (int32_t k = 0; k < count; ++k) {
        const StartStopInfo* key = ss.Items(k);
        const bool up = !HasWordOpt(key->Attributes.Options, woMatchCase) && !CaseFree(key->StartKey);
        c.items.push_back(key);
        c.upper.push_back(up);
        c.stopUpper.push_back(!HasWordOpt(key->Attributes.Options, woMatchCase) && !CaseFree(key->StopKey));
        if (key->StartLen <= 0) continue;
        (up ? c.firstUpper : c.firstPlain).Add(key->StartKey[0]);
        // While this stays false, the start search does without an upper-cased copy of the
        // paragraph.
        c.anyUpper = c.anyUpper || up;
    }
    return c;
}

// Keywords are stored as non-negative numbers and start/stop keys as their index minus 32768, so
// the sign tells them apart and masking with 32767 gives the index back. With SSBase 3, own key 2
// is stored as 5 - 32768 = -32763; the mask yields 5, and 5 - 3 is 2 again.
int32_t TCustomExtHighlighter::PriorityOf(const DynInfoRec& d, int32_t SSBase) const {
    if (!IsKeyed(d) || d.Level < 0) return 0;
    const int32_t k = d.KeyIndex[std::min<int>(d.Level, vmMaxKeyLevel)];
    if (k >= 0) return vmPriorityEverywhere;
    const int32_t c = (k & 32767) - SSBase;
    // A range opened by the control's own keys or by another highlighter in the chain falls
    // outside this list and counts as priority 0.
    if (c < 0 || c >= fStartStopKeys->Count()) return 0;
    return fStartStopKeys->Items(c)->Priority;
}

// The options are tested in a fixed order and the first one present decides alone. At p = 0 each
// test passes, as nothing stands before the key. With "(" as a delimiter, the word in "(if" at
// offset 1 is a first paragraph word but not the first non-blank.
bool TCustomExtHighlighter::PositionAllowed(TWordOptions options, const char16_t* text, int32_t p) const {
    if (HasWordOpt(options, woStartPar)) return p == 0;
    if (HasWordOpt(options, woFirstNonBlank))
        return std::all_of(text, text + p, [](char16_t c) { return c == u' ' || c == u'\t'; });
    if (HasWordOpt(options, woFirstParWord))
        return std::all_of(text, text + p, [this](char16_t c) { return IsDelimiter(fDelimiters, c); });
    return true;
}

// ---- keywords ----

void TCustomExtHighlighter::ApplyKeywordsList(TVelaNavigator& Start, TVelaNavigator& Stop,
                                              int32_t KeywordBase) {
    // Needed even when this highlighter is inactive, because the chained highlighter's keyword
    // numbers begin after these.
    const int32_t own = fKeywords->Count();
    if (fActive && own > 0) {
        IvmTextHost& memo = *Start.fVMemo;
        TParagraphsList& pars = *memo.IParList();
        const auto& entries = fKeywords->KeyList();
        if (!fIndex) fIndex = std::make_unique<ExtKeywordIndex>();
        ExtKeywordIndex& index = *fIndex;
        // The index holds pointers to the keywords' texts, so it has to be rebuilt whenever the
        // list's generation changes. Keywords with context number 0 or no text are not indexed and
        // therefore never match.
        if (index.generation != fKeywords->Generation()) {
            index.word = index.wordUpper = index.any = index.anyUpper = KeyGroup();
            for (int32_t i = 0; i < own; ++i) {
                const TKeyInfoLen& k = *entries[i];
                if (k.BasicPart.ContextNumber == 0 || k.KeyLen <= 0) continue;
                const bool whole = HasWordOpt(k.BasicPart.Options, woWholeWordsOnly);
                const bool upper = !HasWordOpt(k.BasicPart.Options, woMatchCase);
                // Four groups, by whole word or not and by case or not, let the scan below skip
                // the kinds of look-up that no keyword needs.
                KeyGroup& g =
                    whole ? (upper ? index.wordUpper : index.word) : (upper ? index.anyUpper : index.any);
                const char16_t* t = k.KeywordTrans.data();
                // A one-character keyword has no second character to compare, so 0 takes its
                // place.
                g.Add({t[0], k.KeyLen > 1 ? t[1] : char16_t(0), k.KeyLen, t, i});
            }
            index.generation = fKeywords->Generation();
        }
        const uint8_t* isDel = DelimiterTable();
        const bool needUpper = !HasWordOpt(fKeywords->GlobalWordOptions(), woMatchCase);
        const int32_t longest = fKeywords->LongestKeyword();
        const int32_t startPar = Start.ParNumber(), stopPar = Stop.ParNumber();
        const int32_t startOff = Start.ParOffset(), stopOff = Stop.ParOffset();
        const int32_t ssBase = SSBaseIn(memo);
        std::vector<char16_t>& upper = fUpper;
        std::vector<std::pair<int32_t, int32_t>>& hits = index.hits;
        std::vector<ExtMatch>& matches = index.matches;
        int32_t minPos = INT_MAX;
        for (int32_t p = startPar; p <= stopPar; ++p) {
            ParInfo* par = pars.Par(p);
            const int32_t len = GetParLength(*par);
            const int32_t so = p == startPar ? startOff : 0;
            const int32_t eo = p == stopPar ? stopOff : len;
            // The window reaches beyond the range on both sides, because a keyword touching the
            // range may begin before it or end after it. With a longest keyword of 6 and a range
            // from 20 to 25, it runs from 13 to 31, or to the paragraph's end if that comes first.
            const int32_t from = so > longest + 1 ? so - longest - 1 : 0;
            const int32_t end = std::min(eo + longest, len);
            const int32_t n = end - from;
            if (n <= 0) continue;
            const char16_t* text = ParChars(*par);
            const char16_t* plain = text + from;
            if (needUpper) UpperWindow(memo, par, p, from, n, upper);
            hits.clear();
            const char16_t* up = needUpper ? upper.data() : nullptr;
            const bool anyWord = !index.word.empty, anyWordUpper = up && !index.wordUpper.empty;
            const bool anyPlain = !index.any.empty, anyUpper = up && !index.anyUpper.empty;
            // The window may begin in the middle of a word, so the character before it decides
            // whether a whole word can start at its first position.
            bool prevDel = from == 0 || isDel[std::min<char16_t>(text[from - 1], 255)];
            if (!anyPlain && !anyUpper && !anyWordUpper) {
                // Only whole words compared with case: one look-up at each position after a delimiter.
                if (anyWord) index.word.CollectAfterDelimiters(plain, n, prevDel, isDel, hits);
            } else {
                for (int32_t x = 0; x < n; ++x) {
                    if (prevDel) {
                        if (anyWord && index.word.MayBegin(plain[x], x + 1 < n ? plain[x + 1] : 0))
                            index.word.Collect(plain, x, n, hits);
                        if (anyWordUpper) index.wordUpper.Collect(up, x, n, hits);
                    }
                    // Delimiters are looked up in the plain text, not in the upper-cased copy,
                    // whichever group is searched.
                    prevDel = isDel[std::min<char16_t>(plain[x], 255)];
                    if (anyPlain) index.any.Collect(plain, x, n, hits);
                    if (anyUpper) index.anyUpper.Collect(up, x, n, hits);
                }
            }
            // Sorting by keyword index, then by position, brings each keyword's hits together in
            // text order. Matches are therefore applied in list order, not in the order of the
            // text.
            std::sort(hits.begin(), hits.end());
            matches.clear();
            for (size_t h = 0; h < hits.size();) {
                const int32_t ki = hits[h].first;
                const TKeyInfoLen& k = *entries[ki];
                const int32_t L = k.KeyLen;
                const bool whole = HasWordOpt(k.BasicPart.Options, woWholeWordsOnly);
                // The earliest hit that still touches the range's start. With the range at 20, the
                // window from 13 and a length of 4, this is window position 3, a match from 16 to
                // 20. After each match it moves past it, so that occurrences of one keyword do not
                // overlap.
                int32_t next = so - from - L > 0 ? so - from - L : 0;
                for (; h < hits.size() && hits[h].first == ki; ++h) {
                    const int32_t pos = hits[h].second;
                    const int32_t at = from + pos;
                    if (pos < next || at > eo) continue;
                    // Word boundaries are judged on the paragraph text itself, also beyond the window.
                    if (whole && !((at == 0 || IsDelimiter(fDelimiters, text[at - 1])) &&
                                   (at + L >= len || IsDelimiter(fDelimiters, text[at + L]))))
                        continue;
                    matches.push_back({ki, at, L});
                    next = pos + L;
                }
            }
            if (!matches.empty()) {
                // Each match adds two entries at most: the paragraph's array grows once.
                SetParExtras(*par);
                TDynInfoArray& dyn = GetDynArray(*par);
                dyn.reserve(dyn.size() + 2 * matches.size());
            }
            for (const ExtMatch& m : matches)
                if (ApplyKeyword(memo, p, m.keyword, m.offset, m.length, KeywordBase, ssBase))
                    minPos = std::min(minPos, par->StartOffset + m.offset);
        }
        // Navigators from the first changed position on are invalidated once, after all
        // paragraphs. Start and Stop also forget their entry counts, which the inserted entries
        // have made stale.
        if (minPos != INT_MAX) InvalidateNavs(memo.INavigators(), minPos, stopPar);
        ForgetDynNb(Start);
        ForgetDynNb(Stop);
    }
    // The chained highlighter runs last over the same range, so it meets the entries just made
    // here. Its numbers are shifted by the full keyword count so that both lists stay distinct.
    if (fSubHighlighter) fSubHighlighter->ApplyKeywordsList(Start, Stop, KeywordBase + own);
}

// Adds up the control's own start/stop keys and those of the extended highlighters ahead of this
// one. With 4 keys in the control and 3 in the highlighter before it, the first key here has index
// 7. The walk stops at a highlighter of another class, whose chain cannot be followed.
int32_t TCustomExtHighlighter::SSBaseIn(IvmTextHost& memo) const {
    int32_t base = memo.HostKeys()->StartStopKeys()->Count();
    for (TVelaHighlighter* h = memo.HostKeys()->Highlighter(); h && h != this;) {
        auto* ext = dynamic_cast<TCustomExtHighlighter*>(h);
        if (!ext) break;
        base += ext->fStartStopKeys->Count();
        h = ext->fSubHighlighter;
    }
    return base;
}

// Here pos counts from the start of the whole text, unlike the paragraph offsets used around it.
// The handler is asked before any entry changes, so it sees the attributes as they were before the
// match.
bool TCustomExtHighlighter::KeywordAccepted(IvmTextHost& memo, int32_t parNb, int32_t pos, int32_t n,
                                            int32_t k) {
    if (!OnKeyword) return true;
    TVelaNavigator& n1 = *fNav1;
    TVelaNavigator& n2 = *fNav2;
    n1.fVMemo = n2.fVMemo = &memo;
    n1.SetParNumber(parNb);
    n1.SetPos(pos);
    n1.RightOfDyn();
    n2.Assign(n1);
    n2.SetPos(n1.Pos() + n);
    bool accept = true;
    OnKeyword(this, &n1, &n2, k, accept);
    return accept;
}

// The navigator is moved even when there is no handler, because the start search reads the
// attribute at the key from it afterwards. The handler gets no end navigator, since the range's
// stop is not yet known.
bool TCustomExtHighlighter::StartAccepted(TVelaNavigator& w, int32_t parNb, int32_t at, int32_t k) {
    w.SetParNumber(parNb);
    GoToOffset(w, at);
    if (!OnStart) return true;
    bool accept = true;
    OnStart(this, &w, nullptr, k, accept);
    return accept;
}

// Applies one match in two stages: every test first, leaving the entries untouched, then the
// change. A refusal thus leaves the paragraph as it was.
bool TCustomExtHighlighter::ApplyKeyword(IvmTextHost& memo, int32_t parNb, int32_t k, int32_t p, int32_t n,
                                         int32_t KeywordBase, int32_t SSBase) {
    TParagraphsList& pars = *memo.IParList();
    ParInfo* par = pars.Par(parNb);
    const TKeyInfoLen& key = *fKeywords->KeyList()[k];
    const TDynInfoArray& dyn = GetDynArray(*par);
    int32_t nb = EntriesUpTo(*par, p);
    // Kept as a copy, since the entry it comes from may move or be erased before the new entry is
    // built from it.
    DynInfoRec cur = nb > 0 ? dyn[nb - 1] : *GetStartDynAttrib(*par);
    int32_t lvl = DynToLevel(cur);
    // StartKlen of a keyword entry is the length of its match, as set at the end of this method,
    // so this picks out a strictly shorter keyword beginning at the same offset.
    const bool keywordHere = nb > 0 && dyn[nb - 1].DynOffset == p && IsKeyed(cur) && lvl >= 0 &&
                             cur.KeyIndex[lvl] >= 0 && cur.StartKlen < n;
    // Entries inside the match: complete nested keywords give way to it, anything else refuses it.  A
    // shorter keyword beginning right here counts as nested, so the outcome does not depend on which keywords
    // an earlier pass left around the stretch.  An entry right at the match end takes part only while a
    // nested keyword is open, so a longer keyword replaces a shorter one ending at the same place.
    int32_t open = 0;
    // The shorter keyword is looked through: the tests use the attribute beneath it, and its
    // closing entry is still expected, hence one open keyword.
    if (keywordHere) {
        cur = nb > 1 ? dyn[nb - 2] : *GetStartDynAttrib(*par);
        lvl = DynToLevel(cur);
        open = 1;
    }
    if (lvl >= vmMaxKeyLevel) return false;
    const int32_t ctx = ContextOf(cur);
    // The comparison with the priority in effect is strict. Inside a range of priority 5 and
    // context 2, a keyword of scope 0 needs priority 6 or more, while one of scope 2 applies at
    // any priority.
    const int32_t inEffect = PriorityOf(cur, SSBase);
    if (!(key.Priority == vmPriorityEverywhere || (key.Scope == 0 && inEffect < key.Priority) ||
          key.Scope == ctx))
        return false;
    // A keyword entry above the preceding level opens, and a drop in level closes. For a match
    // from 10 to 16 over a keyword from 12 to 14, the count goes to 1 and back to 0, and the match
    // may take over. An entry that does neither, such as the start of a range, refuses it.
    for (int32_t i = nb; i < GetDynCount(*par) && dyn[i].DynOffset <= p + n; ++i) {
        const DynInfoRec& e = dyn[i];
        if (e.DynOffset == p + n && open == 0) break;
        const int32_t el = DynToLevel(e);
        const int32_t before = DynToLevel(i > 0 ? dyn[i - 1] : cur);
        if (IsKeyed(e) && el >= 0 && e.KeyIndex[el] >= 0 && el >= lvl && el > before) {
            ++open;
        } else if (open > 0 && el < before) {
            --open;
        } else {
            return false;
        }
    }
    // A nested keyword still open here runs past the end of the match, and replacing it would cut
    // it in two.
    if (open > 0) return false;
    if (!PositionAllowed(key.BasicPart.Options, ParChars(*par), p)) return false;
    // Asked last, so the handler is consulted only about matches that have passed all the other
    // tests.
    if (!KeywordAccepted(memo, parNb, par->StartOffset + p, n, k)) return false;
    if (keywordHere) {
        // The keyword it replaces goes; the new entry takes its place.
        GetDynArray(*par).erase(GetDynArray(*par).begin() + (nb - 1));
        --nb;
    }
    // Done after the erasure, so that the count leads to the enclosing attribute and not to the
    // keyword just replaced.
    if (lvl >= 0) ClearStopKLen(pars, parNb, nb);
    DynInfoRec e = KeyedEntry(cur, lvl + 1, KeywordBase + k, key.BasicPart);
    e.StartKlen = e.StopKLen = static_cast<uint16_t>(n);
    StyleInParagraph(pars, *par, nb, p, n, e);
    return true;
}

// ---- start/stop keys ----

bool TCustomExtHighlighter::FindStart(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase) {
    // Attributes standing at Nav1 itself have to be passed first, so that the level tested next is
    // the one in effect for the text that follows.
    Nav1.RightOfDyn();
    if (DynToLevel(*Nav1.GetpDynInfo()) >= vmMaxKeyLevel) return false;
    const int32_t own = fStartStopKeys->Count();
    if (fActive && own > 0) {
        if (!fSubHighlighter) return OwnFindStart(Nav1, Nav2, SSBase);
        // The chained highlighter gets the text before this one's first start.
        int32_t at = -1;
        // The probe only finds out where an own start would be. Opening the range at once would
        // leave the chained highlighter no chance at the text before it.
        if (OwnFindStart(Nav1, Nav2, SSBase, &at)) {
            if (at > Nav1.ParOffset()) {
                TVelaNavigator& limit = Work(1, Nav1);
                limit.SetParNumber(Nav1.ParNumber());
                // With Nav1 at 0 and an own start at 10, the chained highlighter searches up to 9,
                // so at the same place the own key wins.
                GoToOffset(limit, at - 1);
                if (fSubHighlighter->FindStart(Nav1, limit, SSBase + own)) {
                    Nav2.Assign(limit);
                    return true;
                }
            }
            // This repeats the search to open the range, so OnStart is asked again about the same
            // start.
            return OwnFindStart(Nav1, Nav2, SSBase);
        }
    }
    // Reached when this highlighter is inactive, has no keys or finds no start; the chained one
    // then gets the whole stretch.
    return fSubHighlighter ? fSubHighlighter->FindStart(Nav1, Nav2, SSBase + own) : false;
}

// Looks for the leftmost admitted start key; at one position the first key in list order wins.
// Without probe the range is opened through OpenRange, while with it the offset is stored and the
// entries stay as they are.
bool TCustomExtHighlighter::OwnFindStart(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase,
                                         int32_t* probe) {
    IvmTextHost& memo = *Nav1.fVMemo;
    TExtStartStopList& ss = *fStartStopKeys;
    CheckKeys();
    TParagraphsList& pars = *memo.IParList();
    const TStartWindow w(Nav1, Nav2, ss.LongestStartKey());
    if (w.size <= 0) return false;
    ParInfo* par = w.par;
    const int32_t parNb = w.parNb, len = w.len, back = w.back, ws = w.ws, fwd = w.fwd, size = w.size;

    const char16_t* text = ParChars(*par);
    const char16_t* plain = text + ws;
    const ExtStartKeys& keys = StartKeys();
    const int32_t count = static_cast<int32_t>(keys.items.size());
    const bool anyUpper = keys.anyUpper;
    const TCharScan& firstPlain = keys.firstPlain;
    const TCharScan& firstUpper = keys.firstUpper;
    std::vector<char16_t>& upper = fUpper;
    // The copy begins at the same offset as the plain window, so one position q serves both.
    if (anyUpper) UpperWindow(memo, par, parNb, ws, size, upper);

    const TDynInfoArray& dyn = GetDynArray(*par);
    // The range's own start key is not found again in the look-back: the last entry Nav1 has passed, when
    // it opens a deeper level than the one before it.
    int32_t ownStartAt = INT_MAX;
    {
        const int32_t nb = Nav1.DynNb();
        if (nb > 0 && DynToLevel(dyn[nb - 1]) > DynToLevel(nb > 1 ? dyn[nb - 2] : *GetStartDynAttrib(*par)))
            ownStartAt = dyn[nb - 1].DynOffset;
    }
    // A key begins inside the window: with no look-ahead the window's end is not a candidate.
    const int32_t lastQ = std::min(size - fwd, size - 1);
    int32_t j = 0;
    int32_t found = -1, foundKey = -1;
    for (int32_t q = 0; q <= lastQ && found < 0; ++q) {
        // Positions where no key can begin are skipped by first character; a result past lastQ
        // means that no candidate remains.
        q = NextStartCandidate(plain, anyUpper ? upper.data() : nullptr, firstPlain, firstUpper, q,
                               lastQ + 1);
        if (q > lastQ) break;
        const int32_t at = ws + q;
        const DynInfoRec& d = GoverningAt(*par, at, j);
        const int32_t g = PriorityOf(d, SSBase);
        const int32_t h = ContextOf(d);
        if (h != 0 && ownStartAt >= at && ownStartAt != INT_MAX) continue;
        for (int32_t k = 0; k < count; ++k) {
            const StartStopInfo& key = *keys.items[k];
            const int32_t n = key.StartLen;
            // A key lying wholly in the look-back part is skipped, except that a right check
            // counts one character more. With back at 4, a three-character key at position 1 ends
            // at 4 and is passed over; with a right check it reaches 5 and is tried.
            if (n <= 0 || q + n + (key.StartRightCheck ? 1 : 0) <= back || q + n > size) continue;
            if (!(key.Priority == vmPriorityEverywhere ||
                  (key.Scope == 0 && (g < key.Priority || !d.Active())) ||
                  (key.Scope != 0 && key.Scope == h)))
                continue;
            const char16_t* src = keys.upper[k] ? upper.data() : plain;
            if (!SameChars(key.StartKey.data(), src + q, n)) continue;
            // Neighbours are read from the paragraph text, since they may lie outside the window.
            // The paragraph's two ends count as word boundaries.
            if (key.StartLeftCheck && at > 0 && !IsDelimiter(fDelimiters, text[at - 1])) continue;
            if (key.StartRightCheck && at + n < len && !IsDelimiter(fDelimiters, text[at + n])) continue;
            if (!PositionAllowed(key.Attributes.Options, text, at)) continue;
            // Slot 1 may be serving as the search limit of the caller, so the candidate's
            // navigator takes slot 2.
            TVelaNavigator& nav = Work(2, Nav1);
            if (!StartAccepted(nav, parNb, at, k)) continue;
            const DynInfoRec cur = *nav.GetpDynInfo();
            const int32_t lvl = DynToLevel(cur) + 1;
            // A key whose start and stop are the same text closes the range it opened instead of nesting.
            if (lvl > 0 && cur.KeyIndex[lvl - 1] == SSBase + k - 32768 && key.StartKey == key.StopKey) break;
            found = at;
            foundKey = k;
            break;
        }
    }
    if (probe) *probe = found;
    if (found < 0 || probe) return found >= 0;

    const StartStopInfo& key = *ss.Items(foundKey);
    return OpenRange(pars, Nav1, Nav2, found, key, SSBase + foundKey - 32768,
                     HasSSOpt(key.ssOptions, ssoCollapsible) ? TRangeFold::Open : TRangeFold::Inherit);
}

// Closes the innermost range between Nav1 and Nav2 when its key belongs to this highlighter;
// otherwise the request goes down the chain. On success Nav2 stands after the stop, and a new
// entry there holds the attribute that follows.
bool TCustomExtHighlighter::FindStop(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase) {
    IvmTextHost& memo = *Nav1.fVMemo;
    TParagraphsList& pars = *memo.IParList();
    DynInfoRec d;
    if (!KeyLevelAt(Nav1, d)) return false;
    const int32_t lvl = d.Level;
    const int32_t k = d.KeyIndex[lvl];
    const int32_t c = (k & 32767) - SSBase;
    // Such an index belongs to keys that come before this highlighter in the numbering, so the
    // chain below cannot own it either.
    if (c < 0) return false;
    TExtStartStopList& ss = *fStartStopKeys;
    const int32_t own = ss.Count();
    if (!fActive || k >= 0 || own == 0 || c >= own)
        return fSubHighlighter ? fSubHighlighter->FindStop(Nav1, Nav2, SSBase + own) : false;
    CheckKeys();
    const ExtStartKeys& keys = StartKeys();
    const std::vector<const StartStopInfo*>& items = keys.items;
    const StartStopInfo& key = *items[c];
    const bool delStop = HasSSOpt(key.ssOptions, ssoDelStop);

    ParInfo* par = Nav1.Par();
    const int32_t parNb = Nav1.ParNumber();
    const int32_t len = GetParLength(*par);
    const int32_t o1 = Nav1.ParOffset();
    const int32_t o2 = std::min(Nav2.ParOffset(), len);
    // A range ending at a delimiter consumes no characters: the delimiter stays outside it.
    const int32_t m = delStop ? 0 : key.StopLen;
    // The stop may end at Nav1 at the earliest, may not overlap the characters of the range's own opening
    // key and may begin at Nav2 at the latest.
    int32_t first = std::max(0, o1 - m);
    // With the start key at 5 and two characters long, the stop is looked for from 7 on. This
    // applies only when Nav1 has passed an entry in this paragraph.
    if (Nav1.DynNb() > 0) first = std::max(first, d.DynOffset + d.StartKlen);
    const int32_t last = delStop ? o2 : std::min(o2, len - m);
    const char16_t* text = ParChars(*par);
    std::vector<char16_t>& upper = fUpper;
    const bool upperCased = keys.stopUpper[c];
    if (!delStop && m > 0 && last >= first && upperCased)
        UpperWindow(memo, par, parNb, first, last + m - first, upper);
    const int32_t savedPos = Nav2.Pos();
    // Whether any own start key is admitted inside this range.
    bool nestable = false;
    // Settled once beforehand, so that ranges which admit no own start key are spared the probe
    // for nested starts at every hit.
    for (int32_t i = 0; i < own && !nestable; ++i) {
        const StartStopInfo& o = *items[i];
        nestable = o.StartLen > 0 &&
                   (o.Priority == vmPriorityEverywhere || (o.Scope == 0 && key.Priority < o.Priority) ||
                    (o.Scope != 0 && o.Scope == ContextOf(d)));
    }

    for (int32_t at = first;; ++at) {
        int32_t hit = -1;
        if (delStop) {
            // The paragraph's end counts as a delimiter. The loop leaves at one past the hit,
            // which is put right below so that a refused hit is followed by the very next
            // character.
            for (; at <= last && hit < 0; ++at)
                if (at >= len || IsDelimiter(fDelimiters, text[at])) hit = at;
        } else if (m > 0) {
            hit = FindStopKey(key, text, len, upperCased ? upper.data() : text + first, first, at, last,
                              fDelimiters, false);
        }
        if (hit >= 0) at = hit;
        // The end of the paragraph closes the range only if no stop key was found and the searched
        // stretch reaches that end.
        const bool parStop = hit < 0 && HasSSOpt(key.ssOptions, ssoParStop) && o2 >= len;
        if (hit < 0 && !parStop) return false;
        // A range nested before the stop opens first: the stop is then looked for inside it.
        if (nestable && NestedStartBefore(Nav1, hit >= 0 ? hit : len, SSBase)) return false;
        if (hit >= 0 && m > 0) {
            // Entries inside the stop key are removed so that its characters keep one attribute.
            // Nav2 must then forget its entry count before it is moved.
            RemoveKeyStyles(*par, hit + 1, hit + m);
            ForgetDynNb(Nav2);
            Nav2.SetParNumber(parNb);
            GoToOffset(Nav2, hit + m);
        } else {
            ForgetDynNb(Nav2);
            Nav2.SetParNumber(parNb);
            GoToOffset(Nav2, hit >= 0 ? hit : len);
        }
        if (OnStop) {
            bool accept = true;
            ForgetDynNb(Nav1);
            Nav1.RightOfDyn();
            OnStop(this, &Nav1, &Nav2, c, accept);
            if (!accept) {
                ForgetDynNb(Nav2);
                Nav2.SetPos(savedPos);
                // The paragraph's end was the last possible place, so a refusal there leaves
                // nothing to go on with.
                if (hit < 0) return false;
                continue; // the search resumes one character after the refused hit
            }
        }
        break;
    }
    ForgetDynNb(Nav1);
    Nav1.RightOfDyn();
    // The left word check depends on the character before the stop key, so the recorded length
    // includes it.
    SetStopKLen(pars, Nav1, m + (m > 0 && key.StopLeftCheck ? 1 : 0));

    // A chained key sharing the start key, scope and priority continues the range; otherwise the
    // enclosing attribute resumes.
    int32_t next = -1;
    // The first later key that names this one as its predecessor continues the range.
    for (int32_t i = c + 1; i < own && next < 0; ++i) {
        const StartStopInfo& o = *items[i];
        if (o.Previous == c && o.Scope == key.Scope && o.Priority == key.Priority) next = i;
    }
    DynInfoRec e;
    if (next >= 0) {
        const StartStopInfo& cont = *items[next];
        // The continuing key takes over at the same level and inherits the collapse state, so the
        // nesting depth stays unchanged.
        e = KeyedEntry(d, d.Level, SSBase + next - 32768, cont.Attributes);
        e.CollpsLevel = d.CollpsLevel;
        e.CollpsState = d.CollpsState;
        e.StopKLen = static_cast<uint16_t>(cont.StopLen);
    } else {
        e = EnclosingAttribute(pars, Nav1, d.Level - 1);
    }
    // No start key stands at this entry, so a later stop search in a continued range may begin
    // right at it.
    e.StartKlen = 0;
    Nav2.RightOfDyn();
    Nav2.AddDyn(e);
    par->ParState.Exclude(vmpFormatted);
    return true;
}

// Probes the own keys up to the offset. The comparison is strict: at the same position the stop
// wins over a nested start.
bool TCustomExtHighlighter::NestedStartBefore(TVelaNavigator& Nav1, int32_t offset, int32_t SSBase) {
    TVelaNavigator& limit = Work(1, Nav1);
    limit.SetParNumber(Nav1.ParNumber());
    GoToOffset(limit, offset);
    int32_t at = -1;
    return OwnFindStart(Nav1, limit, SSBase, &at) && at < offset;
}

// ---- the typing path ----

bool TCustomExtHighlighter::FixRange(TVelaNavigator& /*Start*/, TVelaNavigator& Stop, int32_t KeywordBase,
                                     int32_t SSBase) {
    // Whether a key is the first word depends on all the text before it. An edit ahead of that
    // word can change the answer for text beyond the range, so Stop may have to move forward.
    const TWordOptions positional = WordOpt(woFirstParWord) | WordOpt(woFirstNonBlank);
    const TWordOptions used = fKeywords->GlobalWordOptions() | fStartStopKeys->GlobalWordOptions();
    ParInfo* par = Stop.Par();
    const int32_t len = GetParLength(*par);
    if (!fActive || (used & positional) == 0 || Stop.ParOffset() >= len) return false;
    bool changed = false;
    const TDynInfoArray& dyn = GetDynArray(*par);
    // If the paragraph's first entry lies beyond Stop and was opened by an own key with such an
    // option, the range is stretched to it so that the key is judged again.
    if (GetDynCount(*par) > 0 && Stop.ParOffset() < dyn[0].DynOffset) {
        Stop.RightOfDyn();
        const DynInfoRec& e = dyn[0];
        const int32_t el = DynToLevel(e);
        if (el > DynToLevel(*Stop.GetpDynInfo()) && IsKeyed(e)) {
            const int32_t k = e.KeyIndex[el];
            TWordOptions opts = 0;
            if (k >= 0 && k - KeywordBase >= 0 && k - KeywordBase < fKeywords->Count())
                opts = fKeywords->KeyEntry(k - KeywordBase)->BasicPart.Options;
            else if (k < 0 && (k & 32767) - SSBase >= 0 && (k & 32767) - SSBase < fStartStopKeys->Count())
                opts = fStartStopKeys->Items((k & 32767) - SSBase)->Attributes.Options;
            if (opts & positional) {
                GoToOffset(Stop, e.DynOffset);
                changed = true;
            }
        }
    }
    const char16_t* text = ParChars(*par);
    // If any key uses woFirstParWord, the first non-delimiter is the target, otherwise the first
    // character that is neither space nor tab.
    const bool byWord = HasWordOpt(used, woFirstParWord);
    int32_t f = -1;
    for (int32_t x = 0; x < len && f < 0; ++x)
        if (byWord ? !IsDelimiter(fDelimiters, text[x]) : (text[x] != u' ' && text[x] != u'\t')) f = x;
    // In "   if" with Stop at 1, the target is 3 and Stop moves there. A paragraph without such a
    // character leaves f at -1, and Stop stays where it is.
    if (Stop.ParOffset() < f) {
        GoToOffset(Stop, f);
        return true;
    }
    return changed;
}

} // namespace vela
