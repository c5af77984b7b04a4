// The keyword pass: marks the words of the control's keyword list inside paragraphs.
#include "VelaMemo/highlighting/KeyEngineWork.h"

#include "VelaMemo/highlighting/KeywordBuckets.h"
#include "VelaMemo/highlighting/KeywordList.h"
#include "VelaMemo/highlighting/MemoKeys.h"
#include "VelaMemo/highlighting/VelaHighlighter.h"

#include <algorithm>
#include <climits>
#include <string_view>
#include <vector>

namespace vela {

using namespace keyengine;

namespace {

// Replaces characters that no keyword may match.
constexpr char16_t kMask = 5;
constexpr size_t kBatchSize = 16;

struct Match {
    int32_t keyword;
    int32_t offset; // in the paragraph
    int32_t length;
};

// The applicable keywords by the low byte of their first compared character, in list order: those
// compared with case under byPlain, the others under byUpper.  Rebuilt when the list refreshes.
using IndexedKeyword = TKeyCandidate;
using KeywordSet = TKeyBuckets;

// Whole-word keywords compared with case whose characters before the last are no delimiters
// (byWord) can only be taken where a word begins: an occurrence elsewhere is refused, and the next
// occurrence of the same keyword that it hides cannot begin a word either, as the character before
// that one lies inside the first.  Such keywords are only looked for at word starts.  The others
// (byPlain, byUpper) are looked for everywhere.
struct KeywordIndex {
    uint64_t generation = 0;
    TvmCharSet dels;
    uint8_t isDel[256] = {}; // the delimiters by character code, 255 for every code from 255 up
    KeywordSet byPlain, byWord, byUpper;
};

const KeywordIndex& IndexFor(const TKeywordList& list, const TvmCharSet& dels) {
    // One index per thread: controls on different threads keep their own.
    thread_local KeywordIndex index;
    if (index.generation == list.Generation() && index.dels == dels) return index;
    index.generation = list.Generation();
    index.dels = dels;
    for (int c = 0; c < 256; ++c) index.isDel[c] = dels[c] ? 1 : 0;
    index.byPlain.Clear();
    index.byWord.Clear();
    index.byUpper.Clear();
    const auto& entries = list.KeyList();
    for (size_t i = 0; i < entries.size(); ++i) {
        const TKeyInfoLen& k = *entries[i];
        if (k.BasicPart.ContextNumber == 0 || k.KeyLen <= 0) continue;
        const char16_t* t = k.KeywordTrans.data();
        KeywordSet* set = &index.byUpper;
        if (HasWordOpt(k.BasicPart.Options, woMatchCase)) {
            const bool atWordStart =
                HasWordOpt(k.BasicPart.Options, woWholeWordsOnly) &&
                std::none_of(t, t + k.KeyLen - 1, [&](char16_t c) { return IsDelimiter(dels, c); });
            set = atWordStart ? &index.byWord : &index.byPlain;
        }
        set->Add({t[0], k.KeyLen > 1 ? t[1] : char16_t(0), k.KeyLen, t, static_cast<int32_t>(i)});
    }
    return index;
}

// The scan's work buffers, kept between passes so that a pass over one paragraph allocates nothing.
struct KeywordScratch {
    std::vector<char16_t> plain, upper;
    std::vector<Match> batch, accepted;
    std::vector<std::pair<int32_t, int32_t>> hits;
    bool inUse = false;
};

struct KeywordScan {
    IvmTextHost& memo;
    TVelaMemoKeys& keys;
    TParagraphsList& pars;
    TKeywordList& list;
    TVelaNavigator& start;
    TVelaNavigator& stop;
    WorkNavs& work;
    bool reset;
    std::vector<char16_t>&plain, &upper;
    std::vector<Match>&batch, &accepted;
    std::vector<std::pair<int32_t, int32_t>>& hits; // keyword, window position

    void ApplyBatch(int32_t parNb, int32_t pending);
    void ScanParagraph(int32_t p, int32_t so, int32_t eo);
};

// Each match gets an entry one level above the attribute in effect, applied through SetDynStyleP.
// `pending` matches (this batch's included) are still to come in the paragraph: room for their entries
// is made once, so the paragraph's array grows once per paragraph.
void KeywordScan::ApplyBatch(int32_t parNb, int32_t pending) {
    if (batch.empty()) return;
    ParInfo* par = pars.Par(parNb);
    bool roomMade = false;
    TVelaNavigator& n1 = work[3];
    TVelaNavigator& n2 = work[4];
    int32_t minPos = INT_MAX;
    for (const Match& m : batch) {
        const int32_t pos = par->StartOffset + m.offset;
        n1.SetParNumber(parNb);
        n1.SetPos(pos);
        n1.RightOfDyn();
        minPos = std::min(minPos, pos);
        const DynInfoRec cur = *n1.GetpDynInfo();
        const int32_t lvl = DynToLevel(cur);
        if (lvl >= vmMaxKeyLevel) continue;
        if (lvl >= 0) SetStopKLen(pars, n1, 0);
        const TKeyInfoLen& k = *list.KeyList()[m.keyword];
        DynInfoRec e = KeyedEntry(cur, lvl + 1, m.keyword, k.BasicPart);
        e.StartKlen = e.StopKLen = static_cast<uint16_t>(m.length);
        n2.Assign(n1);
        n2.SetPos(pos + m.length);
        if (!roomMade) {
            // The new entry makes the paragraph's array in any case; each match adds two entries at most.
            SetParExtras(*par);
            TDynInfoArray& dyn = GetDynArray(*par);
            dyn.reserve(dyn.size() + 2 * static_cast<size_t>(pending));
            roomMade = true;
        }
        SetDynStyleP(pars, n1, n2, e, true, false);
        // The caller's navigators stay valid: moved past the match when they lay inside it.
        if (start.Pos() < pos + m.length) start.Assign(n2);
        if (stop.Pos() < pos + m.length) stop.Assign(n2);
    }
    ForgetDynNb(start);
    ForgetDynNb(stop);
    InvalidateNavs(memo.INavigators(), minPos, parNb);
    batch.clear();
}

void KeywordScan::ScanParagraph(int32_t p, int32_t so, int32_t eo) {
    ParInfo* par = pars.Par(p);
    const int32_t len = GetParLength(*par);
    const TDynInfoArray& dyn = GetDynArray(*par);
    const int32_t dynCount = GetDynCount(*par);

    const int32_t longest = list.LongestKeyword();
    const int32_t from = so > longest + 1 ? so - longest - 1 : 0;
    const int32_t end = std::min(eo + longest, len);
    const int32_t n = end - from;
    if (n <= 0) return;

    // Nothing to do where no keyword may lie from the window start on and no entry changes that before
    // the range end (a match may end right at the range start, so the window start is what counts).
    int32_t j = 0;
    bool allowed = KeywordAllowed(GoverningAt(*par, from, j), reset);
    if (!allowed && (j >= dynCount || dyn[j].DynOffset > eo)) return;

    const char16_t* text = ParChars(*par);
    plain.assign(text + from, text + end);
    const bool needUpper = !HasWordOpt(list.GlobalWordOptions(), woMatchCase);
    if (needUpper) {
        const char16_t* up = keys.GetUpText(par, p, from, n);
        upper.assign(up, up + n);
    }

    // Mask what the attributes in effect forbid, span by span between the entries (the last of the
    // entries at one offset governs from there on).
    for (int32_t x = 0; x < n;) {
        const int32_t spanEnd = j < dynCount ? std::min(n, dyn[j].DynOffset - from) : n;
        if (!allowed) {
            std::fill(plain.begin() + x, plain.begin() + spanEnd, kMask);
            if (needUpper) std::fill(upper.begin() + x, upper.begin() + spanEnd, kMask);
        }
        x = spanEnd;
        if (x >= n) break;
        while (j < dynCount && dyn[j].DynOffset <= from + x) ++j;
        allowed = KeywordAllowed(dyn[j - 1], reset);
    }

    // Every occurrence of every keyword in the window, found in one sweep through the keywords that
    // begin with each character.  Masking only takes occurrences away, so taking the keywords in list
    // order over these occurrences gives what searching each keyword's text in turn would give.
    const TvmCharSet& dels = memo.Delimiters();
    const KeywordIndex& index = IndexFor(list, dels);
    const auto& entries = list.KeyList();
    hits.clear();
    auto collect = [&](const KeywordSet& set, const std::vector<char16_t>& buf, int32_t x) {
        set.Collect(buf.data(), x, n, hits);
    };
    const bool anyPlain = !index.byPlain.empty, anyWord = !index.byWord.empty;
    const bool anyUpper = needUpper && !index.byUpper.empty;
    // Word-start keywords are looked for in the text itself: an occurrence over a masked character
    // is refused below like one found in the masked copy would never have been.
    if (anyWord)
        index.byWord.CollectAfterDelimiters(text + from, n, from == 0 || IsDelimiter(dels, text[from - 1]),
                                            index.isDel, hits);
    if (anyPlain || anyUpper)
        for (int32_t x = 0; x < n; ++x) {
            if (plain[x] == kMask) continue;
            if (anyPlain) collect(index.byPlain, plain, x);
            if (anyUpper) collect(index.byUpper, upper, x);
        }
    std::sort(hits.begin(), hits.end());

    for (size_t h = 0; h < hits.size();) {
        const int32_t ki = hits[h].first;
        const TKeyInfoLen& k = *entries[ki];
        const bool whole = HasWordOpt(k.BasicPart.Options, woWholeWordsOnly);
        const int32_t L = k.KeyLen;
        // A match must end at or after the range start (unless matches may be repeated) and begin at or
        // before the range end; the search goes on after each hit, accepted or not.
        int32_t next = (!reset && so - from > L) ? so - from - L : 0;
        const int32_t cut = std::min(n, eo - from + L);
        for (; h < hits.size() && hits[h].first == ki; ++h) {
            const int32_t pos = hits[h].second;
            if (pos < next || pos + L > cut) continue;
            if (std::find(plain.begin() + pos, plain.begin() + pos + L, kMask) != plain.begin() + pos + L)
                continue;
            const int32_t at = from + pos;
            // Word boundaries are judged on the paragraph text itself, also beyond the window.
            const bool ok = !whole || ((at == 0 || IsDelimiter(dels, text[at - 1])) &&
                                       (at + L >= len || IsDelimiter(dels, text[at + L])));
            if (ok) {
                accepted.push_back({ki, at, L});
                std::fill(plain.begin() + pos, plain.begin() + pos + L, kMask);
                if (needUpper) std::fill(upper.begin() + pos, upper.begin() + pos + L, kMask);
            }
            next = pos + L;
        }
    }
    // Which matches are taken depends on the text and the masks alone, so they are applied once all are
    // known, in the order found and in batches.
    const auto total = static_cast<int32_t>(accepted.size());
    for (int32_t a = 0; a < total; a += static_cast<int32_t>(kBatchSize)) {
        batch.assign(accepted.begin() + a, accepted.begin() + std::min<int32_t>(total, a + kBatchSize));
        ApplyBatch(p, total - a);
    }
    accepted.clear();
}

} // namespace

void ApplyKeywordsListP(TVelaNavigator& Start, TVelaNavigator& Stop) {
    IvmTextHost& memo = *Start.fVMemo;
    TVelaMemoKeys* keys = memo.HostKeys();
    if (!keys) return;
    TKeywordList* list = keys->Keywords();
    const int32_t base = list ? list->Count() : 0;
    if (TVelaHighlighter* hl = keys->Highlighter()) hl->ApplyKeywordsList(Start, Stop, base);
    if (!keys->ApplyKeyWords() || !list || base == 0) return;

    TParagraphsList& pars = *memo.IParList();
    WorkNavs work(memo);
    // One set of buffers per thread; a pass started while another runs gets its own.
    thread_local KeywordScratch shared;
    KeywordScratch own;
    KeywordScratch& b = shared.inUse ? own : shared;
    struct TLease {
        KeywordScratch& b;
        bool was;
        explicit TLease(KeywordScratch& s) : b(s), was(s.inUse) { b.inUse = true; }
        ~TLease() { b.inUse = was; }
    } lease(b);
    KeywordScan scan{memo,    *keys,   pars,    *list,      Start, Stop, work, list->ResetKeywords(),
                     b.plain, b.upper, b.batch, b.accepted, b.hits};
    b.batch.clear();
    b.accepted.clear();
    const int32_t startPar = Start.ParNumber();
    const int32_t stopPar = Stop.ParNumber();
    const int32_t startOff = Start.ParOffset();
    const int32_t stopOff = Stop.ParOffset();
    for (int32_t p = startPar; p <= stopPar; ++p) {
        const int32_t so = p == startPar ? startOff : 0;
        const int32_t eo = p == stopPar ? stopOff : GetParLength(*pars.Par(p));
        scan.ScanParagraph(p, so, eo);
    }
}

} // namespace vela
