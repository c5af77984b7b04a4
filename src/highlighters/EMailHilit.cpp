#include "VelaMemo/highlighters/EMailHilit.h"

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/highlighters/ExtKeywordIndex.h"
#include "VelaMemo/highlighters/HilitProperties.h"
#include "VelaMemo/highlighting/KeyEngineWork.h"

#include <algorithm>

namespace vela {

using namespace keyengine;

namespace {

// Whether the attribute is one of the highlighter's quote ranges.
bool IsQuote(const DynInfoRec& d, int32_t SSBase) {
    const int32_t lvl = DynToLevel(d);
    if (lvl < 0 || lvl > vmMaxKeyLevel) return false;
    const int32_t k = d.KeyIndex[lvl];
    return k < 0 && (k & 32767) - SSBase >= 0 && (k & 32767) - SSBase < TEmailHighlighter::kLevels;
}

// Moves the navigator to a paragraph offset, right of the entries there (counted by halving); the line
// is counted when it is asked for.
void PlaceAt(TVelaNavigator& nav, int32_t parNb, int32_t offset) {
    if (nav.ParNumber() != parNb) nav.SetParNumber(parNb);
    nav.PlaceInPar(offset, EntriesUpTo(*nav.Par(), offset));
}

} // namespace

TEmailHighlighter::TEmailHighlighter(tk::TComponent* AOwner) : TCustomExtHighlighter(AOwner) {
    fContext = 4096;
    const tk::TColor fores[kLevels] = {0x008000, 0x0000FF, 0xFF0000, 0x800080, 0x800000};
    for (int32_t i = 0; i < kLevels; ++i) {
        fLevels[i] = std::make_unique<THighlightInfo>(false, tk::TFontStyles{}, tk::clNone, fores[i]);
        fLevels[i]->OnChange = [this](tk::TObject*) { DesignChanged(); };
    }
}

TEmailHighlighter::~TEmailHighlighter() = default;

void TEmailHighlighter::SetContextNum(int32_t v) {
    if (v == fContext) return;
    fContext = static_cast<int16_t>(v);
    DesignChanged();
}

void TEmailHighlighter::SetQuoteChars(const UnicodeString& v) {
    if (v == fQuoteChars) return;
    fQuoteChars = v;
    DesignChanged();
}

void TEmailHighlighter::SetUnwrapQuotedText(bool v) {
    if (v == fUnwrapQuotedText) return;
    fUnwrapQuotedText = v;
    DesignChanged();
}

// Quotes are detected at a paragraph's start, where the attribute the paragraph begins with is in effect
// (a quote entry an earlier parse left at offset 0 is replaced, not nested into).
bool TEmailHighlighter::FindStart(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase) {
    Nav1.RightOfDyn();
    if (DynToLevel(*Nav1.GetpDynInfo()) >= vmMaxKeyLevel) return false;
    ParInfo* par = Nav1.Par();
    const int32_t parNb = Nav1.ParNumber();
    const DynInfoRec start = *GetStartDynAttrib(*par);
    const int32_t ctx = start.Active() ? +start.Context : 0;
    if (fActive && Nav1.ParOffset() == 0 && (ctx == fScope || ctx < fPriority)) {
        TParagraphsList& pars = *Nav1.fVMemo->IParList();
        const int32_t len = GetParLength(*par);
        const char16_t* text = ParChars(*par);
        int32_t level = -1, prefix = 0;
        while (prefix < len && fQuoteChars.find(text[prefix]) != UnicodeString::npos) {
            ++level;
            ++prefix;
            if (prefix < len && text[prefix] == u' ') ++prefix;
        }
        if (OnGetQuoteLevel) OnGetQuoteLevel(this, UnicodeString(text, text + len), level, prefix);
        prefix = std::clamp(prefix, 0, len);
        if (level >= 0) {
            level = std::min(level, kLevels - 1);
            const THighlightInfo& c = *fLevels[level];
            const int32_t newLevel = DynToLevel(start) + 1;
            if (newLevel > vmMaxKeyLevel) return false;
            if (newLevel > 0) ClearStopKLen(pars, parNb, 0);
            SetParExtras(*par);
            TDynInfoArray& dyn = GetDynArray(*par);
            dyn.erase(std::remove_if(dyn.begin(), dyn.end(),
                                     [&](const DynInfoRec& d) {
                                         return d.DynOffset > 0 && d.DynOffset <= prefix && !IsHandSet(d);
                                     }),
                      dyn.end());
            DynInfoRec e = start;
            e.DynOffset = 0;
            e.Level = static_cast<int8_t>(newLevel);
            e.KeyIndex[newLevel] = static_cast<int16_t>(SSBase + level - 32768);
            e.DynStyle = static_cast<uint8_t>(c.Style().Bits() | vmdsKeyed);
            e.CollpsLevel = static_cast<int8_t>(DynToCollapseLevel(start));
            e.CollpsState = dInfoCollpsStates();
            e.Cursor = static_cast<int16_t>(c.Cursor());
            e.Backgnd = c.Background();
            e.Foregnd = c.Foreground();
            e.Context = fContext + level;
            e.StartKlen = static_cast<uint16_t>(prefix);
            e.StopKLen = 0;
            if (!dyn.empty() && dyn[0].DynOffset == 0) {
                dyn[0] = e;
            } else {
                // Room for the entry the quote's end adds at the paragraph end too.
                dyn.reserve(dyn.size() + 2);
                dyn.insert(dyn.begin(), e);
            }
            if (fUnwrapQuotedText) par->ParState.Include(vmpNoWrap);
            par->ParState.Exclude(vmpFormatted);
            ForgetDynNb(Nav1);
            // With nothing else to find in the paragraph and the search reaching its end, the quote ends
            // there at once, as the stop search would end it: the paragraph's start attribute resumes.
            if (fStartStopKeys->Count() == 0 && !fSubHighlighter && prefix > 0 && dyn.size() == 1 &&
                Nav2.ParNumber() == parNb && Nav2.ParOffset() >= len) {
                DynInfoRec back = *GetStartDynAttrib(*par);
                back.DynOffset = len;
                back.StartKlen = 0;
                dyn.push_back(back);
                PlaceAt(Nav2, parNb, len);
                return true;
            }
            PlaceAt(Nav2, parNb, prefix);
            return true;
        }
        if (fUnwrapQuotedText && par->ParState.Contains(vmpNoWrap)) {
            par->ParState.Exclude(vmpNoWrap);
            par->ParState.Exclude(vmpFormatted);
        }
        // A quote entry left from before the quote marks went away goes too.
        if (GetDynCount(*par) > 0 && GetDynArray(*par)[0].DynOffset == 0 &&
            IsQuote(GetDynArray(*par)[0], SSBase)) {
            GetDynArray(*par).erase(GetDynArray(*par).begin());
            par->ParState.Exclude(vmpFormatted);
            ForgetDynNb(Nav1);
            Nav1.RightOfDyn();
        }
    }
    // Without start/stop keys of its own or a chained highlighter there is nothing more to find.
    if (fStartStopKeys->Count() == 0 && !fSubHighlighter) return false;
    return TCustomExtHighlighter::FindStart(Nav1, Nav2, SSBase + kLevels);
}

// A quote ends at its paragraph's end, where the attribute before it resumes.
bool TEmailHighlighter::FindStop(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase) {
    Nav1.RightOfDyn();
    const DynInfoRec d = *Nav1.GetpDynInfo();
    if (!fActive || !IsQuote(d, SSBase)) {
        if (fStartStopKeys->Count() == 0 && !fSubHighlighter) return false;
        return TCustomExtHighlighter::FindStop(Nav1, Nav2, SSBase + kLevels);
    }
    ParInfo* par = Nav1.Par();
    const int32_t len = GetParLength(*par);
    if (Nav2.ParNumber() != Nav1.ParNumber() || Nav2.ParOffset() < len) return false;
    // The attribute before the quote entry: the first one back from Nav1, across paragraphs, below the
    // quote's level (a range that closed inside the quote resumed the quote, not what preceded it).
    TParagraphsList& pars = *Nav1.fVMemo->IParList();
    const int32_t lvl = DynToLevel(d);
    DynInfoRec e = DefaultDynInfo;
    for (int32_t p = Nav1.ParNumber(), idx = Nav1.DynNb();;) {
        ParInfo* q = pars.Par(p);
        bool found = false;
        while (idx > 0 && !found)
            if (DynToLevel(GetDynArray(*q)[--idx]) < lvl) {
                e = GetDynArray(*q)[idx];
                found = true;
            }
        if (found) break;
        const DynInfoRec* sa = GetStartDynAttrib(*q);
        if (DynToLevel(*sa) < lvl) {
            e = *sa;
            break;
        }
        if (p == 0) break;
        --p;
        idx = GetDynCount(*pars.Par(p));
    }
    e.StartKlen = 0;
    PlaceAt(Nav2, Nav1.ParNumber(), len);
    Nav2.AddDyn(e);
    par->ParState.Exclude(vmpFormatted);
    ForgetDynNb(Nav1);
    return true;
}

const tk::TPropertyTable* TEmailHighlighter::PublishedProperties() const {
    using H = TEmailHighlighter;
    using hilitprops::Prop;
    static const tk::TPropertyTable table{
        TVelaHighlighter::PublishedProperties(),
        {
            Prop<H, bool>(
                u"Active", [](const H& h) { return h.Active(); }, [](H& h, bool v) { h.SetActive(v); }, true),
            tk::PersistentProperty(u"Keywords", &H::Keywords),
            tk::PersistentProperty(u"StartStopKeys", &H::StartStopKeysFiler),
            tk::ComponentProperty(u"SubHighlighter", &H::SubHighlighter, &H::SetSubHighlighter),
            Prop<H, int32_t>(
                u"Priority", [](const H& h) { return h.Priority(); },
                [](H& h, int32_t v) { h.SetPriority(v); }, 0),
            Prop<H, int32_t>(
                u"Scope", [](const H& h) { return h.Scope(); }, [](H& h, int32_t v) { h.SetScope(v); }, 0),
            Prop<H, int32_t>(
                u"ContextNum", [](const H& h) { return h.ContextNum(); },
                [](H& h, int32_t v) { h.SetContextNum(v); }, 4096),
            Prop<H, UnicodeString>(
                u"QuoteChars", [](const H& h) { return h.QuoteChars(); },
                [](H& h, UnicodeString v) { h.SetQuoteChars(v); }, UnicodeString(u">|")),
            tk::PersistentProperty(u"QuoteLevel1", &H::QuoteLevel1),
            tk::PersistentProperty(u"QuoteLevel2", &H::QuoteLevel2),
            tk::PersistentProperty(u"QuoteLevel3", &H::QuoteLevel3),
            tk::PersistentProperty(u"QuoteLevel4", &H::QuoteLevel4),
            tk::PersistentProperty(u"QuoteLevel5", &H::QuoteLevel5),
            Prop<H, bool>(
                u"UnwrapQuotedText", [](const H& h) { return h.UnwrapQuotedText(); },
                [](H& h, bool v) { h.SetUnwrapQuotedText(v); }, false),
        }};
    return &table;
}

} // namespace vela
