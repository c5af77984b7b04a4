#include "VelaMemo/highlighters/NbHilit.h"

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/highlighters/ExtKeywordIndex.h"
#include "VelaMemo/highlighters/HilitProperties.h"
#include "VelaMemo/highlighting/KeyEngineWork.h"

#include <algorithm>
#include <climits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vela {

using namespace keyengine;

namespace {

bool NumberStart(char16_t c) {
    return (c >= u'0' && c <= u'9') || c == u'$';
}

// The first position from `at` (at least 1) below end where a word begins with a digit or "$": the
// character there is no delimiter and the one before it is one; end when there is none.
int32_t NextNumberWord(const char16_t* text, const uint8_t* table, int32_t at, int32_t end) {
    auto isDel = [&](int32_t x) { return table[text[x] < 255 ? text[x] : 255] != 0; };
    while (at < end) {
#if defined(__SSE2__)
        // Eight characters at a time up to the next digit or "$".
        const __m128i zero = _mm_setzero_si128(), nine = _mm_set1_epi16(9);
        const __m128i digit0 = _mm_set1_epi16(u'0'), dollar = _mm_set1_epi16(u'$');
        while (end - at >= 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
            const __m128i digits = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, digit0), nine), zero);
            const auto bits =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digits, _mm_cmpeq_epi16(v, dollar))));
            if (bits != 0) {
                at += static_cast<int32_t>(__builtin_ctz(bits) >> 1);
                break;
            }
            at += 8;
        }
        if (at >= end) break;
#endif
        if (NumberStart(text[at]) && !isDel(at) && isDel(at - 1)) return at;
        ++at;
    }
    return end;
}

} // namespace

TNumberHighlighter::TNumberHighlighter(tk::TComponent* AOwner) : TCustomExtHighlighter(AOwner) {
    fContext = 3000;
    fForegnd = 255;
}

void TNumberHighlighter::SetCTypeHex(bool v) {
    if (v == fCTypeHex) return;
    fCTypeHex = v;
    DesignChanged();
}

void TNumberHighlighter::SetContextNum(int32_t v) {
    if (v == fContext) return;
    fContext = static_cast<int16_t>(v);
    DesignChanged();
}

bool TNumberHighlighter::OkContext(const DynInfoRec& Dyn) {
    const int32_t scope = !Dyn.Active() ? 0 : !IsKeyed(Dyn) ? -32768 : Dyn.Context;
    bool doHilit = scope == fScope || fPriority > 0;
    if (OnQueryHilit) OnQueryHilit(this, static_cast<int16_t>(scope), doHilit);
    return doHilit;
}

bool TNumberHighlighter::IsNumber(const char16_t* w, int32_t n) const {
    auto hex = [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    };
    auto allOf = [&](int32_t from, auto pred) {
        for (int32_t i = from; i < n; ++i)
            if (!pred(w[i])) return false;
        return true;
    };
    if (n <= 0) return false;
    if (w[0] == u'$') return allOf(1, hex);
    if (fCTypeHex && n >= 2 && w[0] == u'0' && w[1] == u'x') return allOf(2, hex);
    return allOf(0, [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

void TNumberHighlighter::ApplyKeywordsList(TVelaNavigator& Start, TVelaNavigator& Stop, int32_t KeywordBase) {
    IvmTextHost& memo = *Start.fVMemo;
    ParInfo* par = Start.Par();
    const int32_t parNb = Start.ParNumber();
    const int32_t len = GetParLength(*par);
    const char16_t* text = ParChars(*par);
    const uint8_t* table = DelimiterTable();
    auto isDel = [&](int32_t x) { return table[text[x] < 255 ? text[x] : 255] != 0; };
    const int32_t so = Start.ParOffset();
    const int32_t stopOff = Stop.ParNumber() == parNb ? Stop.ParOffset() : len;
    int32_t p = std::max(0, so - 1);
    const int32_t e = stopOff < len ? stopOff + 1 : stopOff;
    while (p > 0 && !isDel(p - 1)) --p;

    // The attribute in effect at p and the offset of the next entry.
    const TDynInfoArray& dyn = GetDynArray(*par);
    const int32_t count = GetDynCount(*par);
    int32_t j = 0;
    while (j < count && dyn[j].DynOffset <= p) ++j;
    auto attrAt = [&](int32_t idx) -> const DynInfoRec& {
        return idx > 0 ? dyn[idx - 1] : *GetStartDynAttrib(*par);
    };
    bool ok = OkContext(attrAt(j));
    auto nextB = [&] { return j < count ? dyn[j].DynOffset : INT_MAX; };

    std::vector<std::pair<int32_t, int32_t>>& found = fFound;
    found.clear();
    while (p < e) {
        while (p < e && isDel(p)) ++p;
        if (p >= e) break;
        if (p >= nextB()) {
            while (j < count && dyn[j].DynOffset <= p) ++j;
            ok = OkContext(attrAt(j));
        }
        if (!ok) {
            // Jump from entry to entry until numbers may be coloured again, then past the word there.
            while (!ok && p < e) {
                if (j >= count) {
                    p = e;
                    break;
                }
                p = dyn[j].DynOffset;
                while (j < count && dyn[j].DynOffset <= p) ++j;
                ok = OkContext(attrAt(j));
            }
            // A word begun before the change is not a number of its own; one beginning there is.
            if (p > 0 && !isDel(p - 1))
                while (p < len && !isDel(p)) ++p;
            continue;
        }
        if (!NumberStart(text[p])) {
            // The words before the next one that begins like a number, the next entry and the stretch
            // end are no numbers, and no word of them meets an attribute change at its start.
            const int32_t lim = std::min(e, nextB());
            const int32_t q = NextNumberWord(text, table, p + 1, lim);
            if (q >= lim) {
                if (lim >= e) break;
                // On from the first word that begins at or after the entry.
                p = lim;
                if (!isDel(p - 1))
                    while (p < len && !isDel(p)) ++p;
                continue;
            }
            p = q;
        }
        const int32_t s = p;
        while (p < len && !isDel(p)) ++p;
        // A word that runs into an attribute change is not a number of its own; a number begins with a
        // digit or "$".
        const bool numberStart = (text[s] >= u'0' && text[s] <= u'9') || text[s] == u'$';
        if (numberStart && p <= nextB() && IsNumber(text + s, p - s)) found.push_back({s, p});
    }
    if (!found.empty()) {
        // Each number adds two entries at most: the paragraph's array grows once.
        SetParExtras(*par);
        TDynInfoArray& d = GetDynArray(*par);
        d.reserve(d.size() + 2 * found.size());
    }
    for (auto [s, end] : found) ApplyNumber(memo, parNb, s, end, KeywordBase);
    if (!found.empty()) InvalidateNavs(memo.INavigators(), par->StartOffset, parNb);
    ForgetDynNb(Start);
    ForgetDynNb(Stop);
}

void TNumberHighlighter::ApplyNumber(IvmTextHost& memo, int32_t parNb, int32_t s, int32_t e,
                                     int32_t KeywordBase) {
    TParagraphsList& pars = *memo.IParList();
    ParInfo* par = pars.Par(parNb);
    const int32_t nb = EntriesUpTo(*par, s);
    const DynInfoRec cur = nb > 0 ? GetDynArray(*par)[nb - 1] : *GetStartDynAttrib(*par);
    const int32_t lvl = DynToLevel(cur);
    if (lvl >= vmMaxKeyLevel) return;
    // The same number marked before stays as it is.
    if (nb > 0 && GetDynArray(*par)[nb - 1].DynOffset == s && IsKeyed(cur) && lvl >= 0 &&
        cur.KeyIndex[lvl] == KeywordBase && cur.Context == fContext && cur.StartKlen == e - s)
        return;
    DynInfoRec d = cur;
    d.Level = static_cast<int8_t>(lvl + 1);
    d.KeyIndex[lvl + 1] = static_cast<int16_t>(KeywordBase);
    d.DynStyle = static_cast<uint8_t>(fStyle.Bits() | (fAltFont ? 0x20 : 0) | vmdsKeyed);
    d.Backgnd = fBackgnd;
    d.Foregnd = fForegnd;
    d.Context = fContext;
    d.Cursor = 0;
    d.CollpsState = dInfoCollpsStates();
    d.StartKlen = d.StopKLen = static_cast<uint16_t>(e - s);
    StyleInParagraph(pars, *par, nb, s, e - s, d);
}

const tk::TPropertyTable* TNumberHighlighter::PublishedProperties() const {
    using H = TNumberHighlighter;
    using hilitprops::Prop;
    static const tk::TPropertyTable table{
        TVelaHighlighter::PublishedProperties(),
        {
            Prop<H, bool>(
                u"AltFont", [](const H& h) { return h.AltFont(); }, [](H& h, bool v) { h.SetAltFont(v); },
                false),
            Prop<H, int32_t>(
                u"Background", [](const H& h) { return h.Background(); },
                [](H& h, int32_t v) { h.SetBackground(v); }, tk::clNone),
            Prop<H, int32_t>(
                u"ContextNum", [](const H& h) { return h.ContextNum(); },
                [](H& h, int32_t v) { h.SetContextNum(v); }, 3000),
            Prop<H, bool>(
                u"CTypeHex", [](const H& h) { return h.CTypeHex(); }, [](H& h, bool v) { h.SetCTypeHex(v); },
                false),
            Prop<H, int32_t>(
                u"Foreground", [](const H& h) { return h.Foreground(); },
                [](H& h, int32_t v) { h.SetForeground(v); }, 255),
            Prop<H, UnicodeString>(
                u"Separators", [](const H& h) { return h.Separators(); },
                [](H& h, UnicodeString v) { h.SetSeparators(v); }, UnicodeString(u" ,.;")),
            Prop<H, int32_t>(
                u"Style", [](const H& h) { return int32_t(h.Style().Bits()); },
                [](H& h, int32_t v) { h.SetStyle(tk::TFontStyles::FromBits(static_cast<uint8_t>(v))); }, 0),
            Prop<H, int32_t>(
                u"Scope", [](const H& h) { return h.Scope(); }, [](H& h, int32_t v) { h.SetScope(v); }, 0),
            Prop<H, int32_t>(
                u"Priority", [](const H& h) { return h.Priority(); },
                [](H& h, int32_t v) { h.SetPriority(v); }, 0),
        }};
    return &table;
}

} // namespace vela
