// The keyword pass: marks the words of the control's keyword list inside paragraphs.
#include "highlighting/KeyEngineWork.h"

#include "control/VelaMemo.h"
#include "highlighting/KeywordList.h"
#include "highlighting/MemoKeys.h"
#include "highlighting/VelaHighlighter.h"

#include <algorithm>
#include <bitset>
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

struct KeywordScan {
    TVelaMemo& memo;
    TVelaMemoKeys& keys;
    TParagraphsList& pars;
    TKeywordList& list;
    TVelaNavigator& start;
    TVelaNavigator& stop;
    WorkNavs& work;
    bool reset;
    std::vector<char16_t> plain, upper;
    std::vector<Match> batch;

    void ApplyBatch(int32_t parNb);
    void ScanParagraph(int32_t p, int32_t so, int32_t eo);
};

// Each match gets an entry one level above the attribute in effect, applied through SetDynStyleP.
void KeywordScan::ApplyBatch(int32_t parNb) {
    if (batch.empty()) return;
    ParInfo* par = pars.Par(parNb);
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
        if (lvl >= 0)
            if (DynInfoRec* last = LastEntryAtOrBefore(pars, n1)) last->StopKLen = 0;
        const TKeyInfoLen& k = *list.KeyList()[m.keyword];
        DynInfoRec e = cur;
        e.Level = static_cast<int8_t>(lvl + 1);
        e.KeyIndex[e.Level] = static_cast<int16_t>(m.keyword);
        e.DynStyle = static_cast<uint8_t>((k.BasicPart.Style & 0x3F) | vmdsKeyed);
        e.CollpsLevel = 0;
        e.CollpsState = dInfoCollpsStates();
        e.Backgnd = k.BasicPart.Backgnd;
        e.Foregnd = k.BasicPart.Foregnd;
        e.Context = k.BasicPart.ContextNumber;
        e.Cursor = k.BasicPart.Cursor;
        e.StartKlen = e.StopKLen = static_cast<uint16_t>(m.length);
        n2.Assign(n1);
        n2.SetPos(pos + m.length);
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
    const DynInfoRec& startAttr = *GetStartDynAttrib(*par);
    const int32_t dynCount = GetDynCount(*par);

    // Nothing to do where no keyword may lie and no entry changes that before the range end.
    int32_t j = 0;
    while (j < dynCount && dyn[j].DynOffset <= so) ++j;
    const DynInfoRec& atStart = j > 0 ? dyn[j - 1] : startAttr;
    if (!KeywordAllowed(atStart, reset) && (j >= dynCount || dyn[j].DynOffset > eo)) return;

    const int32_t longest = list.LongestKeyword();
    const int32_t from = so > longest + 1 ? so - longest - 1 : 0;
    const int32_t end = std::min(eo + longest, len);
    const int32_t n = end - from;
    if (n <= 0) return;

    const char16_t* text = ParChars(*par);
    plain.assign(text + from, text + end);
    const bool needUpper = !HasWordOpt(list.GlobalWordOptions(), woMatchCase);
    if (needUpper) {
        const char16_t* up = keys.GetUpText(par, p, from, n);
        upper.assign(up, up + n);
    }

    // Mask what the attributes in effect forbid, and note which characters occur.
    std::bitset<256> present;
    j = 0;
    while (j < dynCount && dyn[j].DynOffset <= from) ++j;
    const DynInfoRec* cur = j > 0 ? &dyn[j - 1] : &startAttr;
    bool allowed = KeywordAllowed(*cur, reset);
    for (int32_t x = 0; x < n; ++x) {
        bool changed = false;
        while (j < dynCount && dyn[j].DynOffset <= from + x) {
            cur = &dyn[j++];
            changed = true;
        }
        if (changed) allowed = KeywordAllowed(*cur, reset);
        if (!allowed) {
            plain[x] = kMask;
            if (needUpper) upper[x] = kMask;
            continue;
        }
        present.set(plain[x] & 255);
        if (needUpper) present.set(upper[x] & 255);
    }

    const TvmCharSet& dels = memo.Delimiters();
    const auto& entries = list.KeyList();
    for (size_t ki = 0; ki < entries.size(); ++ki) {
        const TKeyInfoLen& k = *entries[ki];
        if (k.BasicPart.ContextNumber == 0 || k.KeyLen <= 0) continue;
        if (!present[k.KeywordTrans[0] & 255]) continue;
        const bool matchCase = HasWordOpt(k.BasicPart.Options, woMatchCase);
        const bool whole = HasWordOpt(k.BasicPart.Options, woWholeWordsOnly);
        const int32_t L = k.KeyLen;
        // A match must end at or after the range start (unless matches may be repeated) and begin at or
        // before the range end.
        const int32_t s = (!reset && so - from > L) ? so - from - L : 0;
        const int32_t cut = std::min(n, eo - from + L);
        std::vector<char16_t>& buf = matchCase ? plain : upper;
        std::u16string_view key(k.KeywordTrans);
        for (int32_t pos = s; pos + L <= cut;) {
            std::u16string_view hay(buf.data() + pos, cut - pos);
            const size_t hit = hay.find(key);
            if (hit == std::u16string_view::npos) break;
            pos += static_cast<int32_t>(hit);
            const int32_t at = from + pos;
            // Word boundaries are judged on the paragraph text itself, also beyond the window.
            const bool ok = !whole || ((at == 0 || IsDelimiter(dels, text[at - 1])) &&
                                       (at + L >= len || IsDelimiter(dels, text[at + L])));
            if (ok) {
                if (batch.size() >= kBatchSize) ApplyBatch(p);
                batch.push_back({static_cast<int32_t>(ki), at, L});
                std::fill(plain.begin() + pos, plain.begin() + pos + L, kMask);
                if (needUpper) std::fill(upper.begin() + pos, upper.begin() + pos + L, kMask);
            }
            pos += L;
        }
    }
    ApplyBatch(p);
}

} // namespace

void ApplyKeywordsListP(TVelaNavigator& Start, TVelaNavigator& Stop) {
    TVelaMemo& memo = *Start.fVMemo;
    TVelaMemoKeys* keys = KeysOf(memo);
    if (!keys) return;
    TKeywordList* list = keys->Keywords();
    const int32_t base = list ? list->Count() : 0;
    if (TVelaHighlighter* hl = keys->Highlighter()) hl->ApplyKeywordsList(Start, Stop, base);
    if (!keys->ApplyKeyWords() || !list || base == 0) return;

    TParagraphsList& pars = *memo.IParList();
    WorkNavs work(memo);
    KeywordScan scan{memo, *keys, pars, *list, Start, Stop, work, list->ResetKeywords(), {}, {}, {}};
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
