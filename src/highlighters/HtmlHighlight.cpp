#include "VelaMemo/highlighters/HtmlHighlight.h"

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/highlighters/ExtKeywordIndex.h"
#include "VelaMemo/highlighters/HilitProperties.h"
#include "VelaMemo/highlighting/KeyEngineWork.h"
#include "VelaMemo/highlighting/MemoKeys.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace vela {

using namespace keyengine;

const HtmlElementRecord THtmlHighlighter::Elements[kElementCount] = {
    {u"SCRIPT", true, false},    {u"A", true, true},        {u"ADDRESS", true, true},
    {u"ACRONYM", true, true},    {u"APPLET", true, true},   {u"AREA", true, true},
    {u"B", false, true},         {u"BASE", true, false},    {u"BASEFONT", true, false},
    {u"BGSOUND", true, true},    {u"BIG", true, true},      {u"BLINK", true, true},
    {u"BLOCKQUOTE", true, true}, {u"BODY", true, true},     {u"BR", false, false},
    {u"BUTTON", true, true},     {u"CAPTION", true, true},  {u"CITE", true, true},
    {u"CENTER", true, true},     {u"CODE", true, true},     {u"COL", true, true},
    {u"COLGROUP", true, true},   {u"COMMENT", true, true},  {u"DD", true, true},
    {u"DEL", true, true},        {u"DFN", true, true},      {u"DIR", true, true},
    {u"DIV", true, true},        {u"DL", true, true},       {u"DT", true, true},
    {u"EM", true, true},         {u"EMBED", true, true},    {u"FIELDSET", true, true},
    {u"FORM", true, true},       {u"FONT", true, true},     {u"FRAME", true, false},
    {u"FRAMESET", true, true},   {u"H1", true, true},       {u"H2", true, true},
    {u"H3", true, true},         {u"H4", true, true},       {u"H5", true, true},
    {u"H6", true, true},         {u"HEAD", false, true},    {u"HR", true, true},
    {u"HTML", false, true},      {u"I", false, true},       {u"IFRAME", true, true},
    {u"ILAYER", true, true},     {u"IMG", true, false},     {u"INPUT", true, false},
    {u"INS", true, true},        {u"ISINDEX", true, true},  {u"KBD", true, true},
    {u"KEYGEN", true, true},     {u"LABEL", true, true},    {u"LAYER", true, true},
    {u"LEGEND", true, true},     {u"LI", true, true},       {u"LINK", true, true},
    {u"LISTING", true, true},    {u"MAP", true, true},      {u"MARQUEE", true, true},
    {u"MENU", true, true},       {u"META", true, false},    {u"MULTICOL", true, true},
    {u"NEXTID", true, true},     {u"NOBR", true, true},     {u"NOEMBED", true, true},
    {u"NOFRAMES", true, true},   {u"NOLAYER", true, true},  {u"NOSCRIPT", true, true},
    {u"OBJECT", true, true},     {u"OL", true, true},       {u"OPTION", true, true},
    {u"P", true, true},          {u"PARAM", true, true},    {u"PLAINTEXT", true, true},
    {u"Q", true, true},          {u"S", false, true},       {u"SAMP", true, true},
    {u"SELECT", true, true},     {u"SOUND", true, true},    {u"SMALL", true, true},
    {u"SPACER", true, true},     {u"SPAN", true, true},     {u"STRIKE", true, true},
    {u"STRONG", true, true},     {u"STYLE", true, true},    {u"SUB", true, true},
    {u"SUP", true, true},        {u"TABLE", true, true},    {u"TBODY", true, true},
    {u"TD", true, true},         {u"TEXTAREA", true, true}, {u"TFOOT", true, true},
    {u"TH", true, true},         {u"THEAD", true, true},    {u"TITLE", false, true},
    {u"TR", true, true},         {u"TT", true, true},       {u"U", false, true},
    {u"UL", true, true},         {u"VAR", true, true},      {u"WBR", true, true},
    {u"!DOCTYPE", true, false}};

namespace {

// Context numbers of the constructs.
enum : int32_t {
    cxText = 0,
    cxInTag = 1,
    cxScript = 2,
    cxComment = 3,
    cxAfterBracket = 4,
    cxKnownTag = 5,
    cxPlainTag = 6,
    cxCloseBracket = 7,
    cxAttribute = 8,
    cxValue = 9,
    cxEntity = 10,
    cxProcessing = 11,
    cxServerScript = 12
};

// The number of entries lying before a paragraph offset.  The tokenizer works left to right, so the
// offset mostly lies past the last entry.
int32_t EntriesBefore(ParInfo& par, int32_t at) {
    const int32_t count = GetDynCount(par);
    if (count == 0) return 0;
    const TDynInfoArray& dyn = GetDynArray(par);
    if (dyn.back().DynOffset < at) return count;
    return static_cast<int32_t>(
        std::lower_bound(dyn.begin(), dyn.end(), at,
                         [](const DynInfoRec& d, int32_t o) { return d.DynOffset < o; }) -
        dyn.begin());
}

// The number of entries lying at or before a paragraph offset.
int32_t EntriesAtOrBefore(ParInfo& par, int32_t at) {
    const int32_t count = GetDynCount(par);
    if (count == 0 || GetDynArray(par).back().DynOffset <= at) return count;
    return EntriesUpTo(par, at);
}

const DynInfoRec& AttrBefore(ParInfo& par, int32_t nb) {
    return nb > 0 ? GetDynArray(par)[nb - 1] : *GetStartDynAttrib(par);
}

// The key styles at offsets lo to hi go (hand-set ones stay).  The entries are in offset order, so with
// the last one before lo there is nothing to look at.
void RemoveStylesIn(ParInfo& par, int32_t lo, int32_t hi) {
    const int32_t count = GetDynCount(par);
    if (count == 0 || GetDynArray(par).back().DynOffset < lo) return;
    RemoveKeyStyles(par, lo, hi);
}

// The entries a paragraph's markup is likely to need: a tag takes about four (bracket, name, its
// attribute part, closing bracket and the text after it), an attribute three (name, value, back to the
// tag), an entity two.
size_t LikelyEntries(const ParInfo& par) {
    const char16_t* text = ParChars(par);
    const int32_t len = GetParLength(par);
    uint32_t n = 2;
    for (int32_t i = 0; i < len; ++i) {
        const char16_t ch = text[i];
        n += 4u * (ch == u'<') + 3u * (ch == u'=') + 2u * (ch == u'&');
    }
    return n;
}

// Stores an entry at its offset: one already there gives way, else it is inserted in order.
void PutEntry(ParInfo& par, const DynInfoRec& e) {
    SetParExtras(par);
    TDynInfoArray& dyn = GetDynArray(par);
    // A paragraph's entries are added one by one: room for all of them at once, not by doubling.
    if (dyn.capacity() == 0) dyn.reserve(LikelyEntries(par));
    if (dyn.empty() || dyn.back().DynOffset < e.DynOffset) {
        dyn.push_back(e);
    } else {
        const int32_t nb = EntriesBefore(par, e.DynOffset);
        if (nb < static_cast<int32_t>(dyn.size()) && dyn[nb].DynOffset == e.DynOffset)
            dyn[nb] = e;
        else
            dyn.insert(dyn.begin() + nb, e);
    }
    par.ParState.Exclude(vmpFormatted);
}

void PutPlain(ParInfo& par, int32_t at) {
    DynInfoRec e = DefaultDynInfo;
    e.DynOffset = at;
    PutEntry(par, e);
}

// The end of an attribute value looked for from offset from on: blanks skipped, a quoted value runs to
// its closing quote (included), any other up to a blank or '>'.
int32_t AttributeValueEnd(const char16_t* text, int32_t len, int32_t from) {
    int32_t v = from;
    while (v < len && text[v] == u' ') ++v;
    if (v < len && (text[v] == u'"' || text[v] == u'\'')) {
        const char16_t quote = text[v];
        int32_t end = v + 1;
        while (end < len && text[end] != quote) ++end;
        return end < len ? end + 1 : end;
    }
    while (v < len && text[v] != u' ' && text[v] != u'>') ++v;
    return v;
}

// Moves the navigator to a paragraph offset, right of the entries there.  The record index is found
// by halving instead of walking the paragraph's entries; the line is counted when it is asked for.
void MoveTo(TVelaNavigator& nav, int32_t parNb, int32_t offset) {
    if (nav.ParNumber() != parNb) nav.SetParNumber(parNb);
    nav.PlaceInPar(offset, EntriesAtOrBefore(*nav.Par(), offset));
}

// The navigator's record index counted again after the entries changed: left of the entries at its
// offset, as a navigator that forgot it counts it.
void RecountDynNb(TVelaNavigator& nav) {
    ParInfo* par = nav.Par();
    nav.fDynNb = EntriesBefore(*par, nav.ParOffset());
}

// The elements by name length and first letter, each bucket in the table's order, so that the first
// element of a bucket that fits is the first of the table.
struct ElementIndex {
    static constexpr int32_t kMaxLen = 10;
    std::vector<int16_t> buckets[kMaxLen + 1][27];
    ElementIndex() {
        for (int32_t i = 0; i < THtmlHighlighter::kElementCount; ++i) {
            const std::u16string_view name(THtmlHighlighter::Elements[i].Element);
            if (name.size() > static_cast<size_t>(kMaxLen)) throw std::logic_error("element name too long");
            buckets[name.size()][Slot(name[0])].push_back(static_cast<int16_t>(i));
        }
    }
    static int32_t Slot(char16_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' : 26; }
    // The first element named name that a closing tag may name when closing; -1 when none.
    int32_t Find(std::u16string_view name, bool closing) const {
        if (name.empty() || name.size() > static_cast<size_t>(kMaxLen)) return -1;
        for (int16_t i : buckets[name.size()][Slot(name[0])]) {
            const HtmlElementRecord& e = THtmlHighlighter::Elements[i];
            if (name == e.Element && (!closing || e.Complement)) return i;
        }
        return -1;
    }
};

const ElementIndex& ElementTable() {
    static const ElementIndex index;
    return index;
}

// Finds needle in text[from, to) (to exclusive for the needle's start; the needle must fit before end).
int32_t FindText(const char16_t* text, int32_t from, int32_t to, int32_t end, std::u16string_view needle) {
    const int32_t n = static_cast<int32_t>(needle.size());
    for (int32_t x = std::max(0, from); x <= to && x + n <= end; ++x)
        if (SameChars(needle.data(), text + x, n)) return x;
    return -1;
}

// The index of one of the highlighter's ranges relative to SSBase, or -1 for anything else.
int32_t OwnRange(const DynInfoRec& d, int32_t SSBase) {
    const int32_t lvl = DynToLevel(d);
    if (lvl < 0 || lvl > vmMaxKeyLevel) return -1;
    const int32_t k = d.KeyIndex[lvl];
    if (k >= 0) return -1;
    const int32_t r = (k & 32767) - SSBase;
    return r >= 0 && r < THtmlHighlighter::kReservedKeys ? r : -1;
}

} // namespace

THtmlHighlighter::THtmlHighlighter(tk::TComponent* AOwner)
    : TCustomExtHighlighter(AOwner),
      fBracket(std::make_unique<THighlightInfo>(false, tk::TFontStyles{tk::fsBold}, -1, 0xFF0000)),
      fDefaultText(std::make_unique<THighlightInfo>(false, tk::TFontStyles{}, -1, tk::clWindowText)),
      fHtmlKeyword(std::make_unique<THighlightInfo>(false, tk::TFontStyles{tk::fsBold}, -1, 0x800000)),
      fHtmlTag(std::make_unique<THighlightInfo>(false, tk::TFontStyles{tk::fsItalic}, -1, 0x008000)),
      fHtmlComment(std::make_unique<THighlightInfo>(false, tk::TFontStyles{tk::fsItalic}, -1, 0x008080)),
      fHtmlAttribute(std::make_unique<THighlightInfo>(false, tk::TFontStyles{}, -1, 0x008000)),
      fHtmlAttributeValue(std::make_unique<THighlightInfo>(false, tk::TFontStyles{}, -1, 0x808080)),
      fPerlScript(std::make_unique<THighlightInfo>(false, tk::TFontStyles{}, -1, 0x808000)),
      fScriptTag(
          std::make_unique<THighlightInfo>(false, tk::TFontStyles{tk::fsBold}, tk::clWindow, 0x800080)),
      fScriptContent(std::make_unique<THighlightInfo>(true, tk::TFontStyles{}, -1, tk::clWindowText)),
      fUnknownTag(std::make_unique<THighlightInfo>(false, tk::TFontStyles{}, -1, 0x0000FF)),
      fSpecialChars(std::make_unique<THighlightInfo>(false, tk::TFontStyles{}, -1, 0xFF00FF)),
      fWorkingHilit(std::make_unique<THighlightInfo>()) {
    for (THighlightInfo* h :
         {fBracket.get(), fDefaultText.get(), fHtmlKeyword.get(), fHtmlTag.get(), fHtmlComment.get(),
          fHtmlAttribute.get(), fHtmlAttributeValue.get(), fPerlScript.get(), fScriptTag.get(),
          fScriptContent.get(), fUnknownTag.get(), fSpecialChars.get()})
        h->OnChange = [this](tk::TObject* sender) { HighlightChange(sender); };
}

THtmlHighlighter::~THtmlHighlighter() = default;

void THtmlHighlighter::SetXMLSyntax(bool v) {
    if (v == fXMLSyntax) return;
    fXMLSyntax = v;
    DesignChanged();
}

// The entry opens a level above the one in effect (at the offset, past entries there) when nested or when no
// key is in effect, else it takes the place of the key in effect at the same level.  It inherits the key
// stack and the fold level in effect; a nested entry ends the closing-key length of the entry before it.
void THtmlHighlighter::AddEntry(TParagraphsList& pars, ParInfo* par, int32_t parNb, int32_t at,
                                const THighlightInfo& cls, bool nested, int32_t context, int32_t keyIndex,
                                int32_t startLen, int32_t stopLen) {
    // The navigator has passed an entry already at the offset: that one is in effect.
    const int32_t nb = EntriesAtOrBefore(*par, at);
    DynInfoRec e = AttrBefore(*par, nb);
    const int32_t lvl = DynToLevel(e);
    if (lvl >= 0 && nested) {
        if (nb > 0)
            GetDynArray(*par)[nb - 1].StopKLen = 0;
        else
            ClearStopKLen(pars, parNb, nb);
    }
    const int32_t level = std::min<int32_t>(vmMaxKeyLevel, nested || lvl < 0 ? lvl + 1 : lvl);
    const bool active = e.Active();
    e.DynOffset = at;
    e.Level = static_cast<int8_t>(level);
    e.KeyIndex[level] = static_cast<int16_t>(keyIndex - 32768);
    e.DynStyle = static_cast<uint8_t>(cls.KeyStyle() | vmdsKeyed);
    e.CollpsLevel = active ? e.CollpsLevel : int8_t(0); // the fold level in effect
    e.CollpsState = dInfoCollpsStates();
    e.Cursor = 0;
    e.Backgnd = cls.Background();
    e.Foregnd = cls.Foreground();
    e.Context = context;
    e.StartKlen = static_cast<uint16_t>(std::clamp(startLen, 0, 255));
    e.StopKLen = static_cast<uint16_t>(std::clamp(stopLen, 0, 255));
    PutEntry(*par, e);
}

void THtmlHighlighter::ApplyKeywordsList(TVelaNavigator& Start, TVelaNavigator& Stop, int32_t KeywordBase) {
    if (fSubHighlighter)
        fSubHighlighter->ApplyKeywordsList(Start, Stop, KeywordBase + fKeywords->Count() + kElementCount);
}

bool THtmlHighlighter::FindStart(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase) {
    Nav1.RightOfDyn();
    if (DynToLevel(*Nav1.GetpDynInfo()) >= vmMaxKeyLevel) return false;
    if (Nav2.ParNumber() == Nav1.ParNumber() && RoundsHere(Nav1)) return Rounds(Nav1, Nav2, SSBase);
    bool found = TagFindStart(Nav1, Nav2, SSBase);
    if (!found && fSubHighlighter)
        found = TCustomExtHighlighter::FindStart(Nav1, Nav2, SSBase + kReservedKeys);
    return found;
}

// ---- the rounds of a paragraph made here ----
//
// Each token of a tag is one round of the start/stop pass: a stop search, then a start search, both
// from where the last find ended, then the next round from the end of that find.  Between the rounds
// the pass clears old entries ahead of the position and passes over hand-set ones; on a paragraph
// parsed the first time there are none, and then the rounds are made here, by offsets and the
// paragraph's entries instead of navigators, until a round finds nothing or a find reaches past the
// window.  The window end may lie before the pass's stretch end (where a stop found in the same round
// ends): a search in a narrower window finds the same token or none.  A token this code does not take
// apart itself goes to the search functions with navigators placed as the pass places them.

namespace {

// The attribute in effect right of the entries at offset at, and whether it is an entry of the
// paragraph (not the attribute the paragraph starts with).
const DynInfoRec& InEffect(ParInfo& par, int32_t at, bool& entry) {
    const int32_t nb = EntriesAtOrBefore(par, at);
    entry = nb > 0;
    return AttrBefore(par, nb);
}

bool NothingAhead(ParInfo& par, int32_t at) {
    return GetDynCount(par) == 0 || GetDynArray(par).back().DynOffset <= at;
}

} // namespace

// The pass's own keys, a chained highlighter, extra tag names or another highlighter in front of this
// one would take part in the searches.
bool THtmlHighlighter::RoundsHere(TVelaNavigator& Nav1) {
    TVelaMemoKeys* keys = Nav1.fVMemo->HostKeys();
    if (!keys || keys->Highlighter() != this || fSubHighlighter || fXMLSyntax || fKeywords->Count() > 0)
        return false;
    const TStartStopKeyList* ss = keys->StartStopKeys();
    return !ss || ss->Count() == 0;
}

bool THtmlHighlighter::Rounds(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase) {
    TParagraphsList& pars = *Nav1.fVMemo->IParList();
    const int32_t parNb = Nav1.ParNumber();
    ParInfo* par = pars.Par(parNb);
    const int32_t bound = Nav2.ParOffset();
    // The pass has made this round's stop search already.  Where it could find nothing, the window is
    // the stretch (up to a hand-set entry, which ends the rounds here below).
    bool entry;
    const DynInfoRec& d = InEffect(*par, Nav1.ParOffset(), entry);
    const int32_t lvl = DynToLevel(d);
    const bool wholeStretch =
        lvl < 0 || lvl > vmMaxKeyLevel || OwnRange(d, SSBase) < 0 || d.Context == cxAfterBracket;
    int32_t end = StartRound(pars, par, Nav1, Nav2, parNb, Nav1.ParOffset(), bound, SSBase);
    if (end < 0) return false;
    while (wholeStretch && end <= bound) {
        const int32_t at = end;
        if (!NothingAhead(*par, at) || IsHandSet(InEffect(*par, at, entry))) break;
        const int32_t stop = StopRound(pars, par, Nav1, Nav2, parNb, at, bound, SSBase);
        const int32_t start = StartRound(pars, par, Nav1, Nav2, parNb, at, stop >= 0 ? stop : bound, SSBase);
        if (start < 0 && stop < 0) break;
        end = start >= 0 ? start : stop;
    }
    MoveTo(Nav2, parNb, end);
    return true;
}

int32_t THtmlHighlighter::Searched(bool stop, TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t parNb,
                                   int32_t at, int32_t to, int32_t SSBase) {
    MoveTo(Nav1, parNb, at);
    MoveTo(Nav2, parNb, to);
    const bool found =
        stop ? FindStop(Nav1, Nav2, SSBase)
             : DynToLevel(*Nav1.GetpDynInfo()) < vmMaxKeyLevel && TagFindStart(Nav1, Nav2, SSBase);
    return found ? Nav2.ParOffset() : -1;
}

// In text: the first entity, comment or tag opening from at up to o2 gets its entry; answers where
// the find ends, or -1.
int32_t THtmlHighlighter::TextStart(TParagraphsList& pars, ParInfo* par, int32_t parNb, int32_t at,
                                    int32_t o2, int32_t SSBase) {
    const int32_t len = GetParLength(*par);
    const char16_t* text = ParChars(*par);
    int32_t x = at;
    while (x <= o2 && x < len && text[x] != u'<' && text[x] != u'&') ++x;
    if (x > o2 || x >= len) return -1;
    if (text[x] == u'&') {
        RemoveStylesIn(*par, x + 1, x + 1);
        AddEntry(pars, par, parNb, x, *fSpecialChars, true, cxEntity, SSBase + ssEntity, 1, 1);
        return x + 1;
    }
    if (x + 3 < len && text[x + 1] == u'!' && text[x + 2] == u'-' && text[x + 3] == u'-') {
        RemoveStylesIn(*par, x + 1, x + 4);
        AddEntry(pars, par, parNb, x, *fHtmlComment, true, cxComment, SSBase + ssComment, 3, 4);
        return x + 4;
    }
    RemoveStylesIn(*par, x + 1, x + 1);
    AddEntry(pars, par, parNb, x, *fBracket, true, cxAfterBracket, SSBase, 1, 1);
    return x + 1;
}

// In a tag's attribute part (entry d in effect): the next "name=value" from at up to o2 gets its
// entries, the tag's own entry going on after the value; answers where the value ends, or -1. The
// name is the word before "=", not before floor (the tag's entry, which may lie before at).
int32_t THtmlHighlighter::AttributeStart(TParagraphsList& pars, ParInfo* par, int32_t parNb, int32_t at,
                                         int32_t o2, int32_t floor, const DynInfoRec& d, int32_t SSBase) {
    const int32_t len = GetParLength(*par);
    const char16_t* text = ParChars(*par);
    int32_t q = at;
    while (q <= o2 && q < len && text[q] != u'=') ++q;
    if (q > o2 || q >= len) return -1;
    int32_t nameStart = q;
    while (nameStart > floor && text[nameStart - 1] == u' ') --nameStart;
    while (nameStart > floor && text[nameStart - 1] != u' ') --nameStart;
    const int32_t valueEnd = AttributeValueEnd(text, len, q + 1);
    RemoveStylesIn(*par, nameStart + 1, valueEnd);
    AddEntry(pars, par, parNb, nameStart, *fHtmlAttribute, false, cxAttribute, SSBase, q + 1 - nameStart,
             q + 1 - nameStart);
    AddEntry(pars, par, parNb, q + 1, *fHtmlAttributeValue, false, cxValue, SSBase, valueEnd - (q + 1),
             valueEnd - (q + 1));
    DynInfoRec back = d;
    back.DynOffset = valueEnd;
    PutEntry(*par, back);
    return valueEnd;
}

// The start search of a round from offset at to offset to: where its find ends, or -1.
int32_t THtmlHighlighter::StartRound(TParagraphsList& pars, ParInfo* par, TVelaNavigator& Nav1,
                                     TVelaNavigator& Nav2, int32_t parNb, int32_t at, int32_t to,
                                     int32_t SSBase) {
    bool entry;
    const DynInfoRec d = InEffect(*par, at, entry);
    if (DynToLevel(d) >= vmMaxKeyLevel) return -1;
    const int32_t c = d.Active() ? +d.Context : 0;
    const int32_t len = GetParLength(*par);
    const char16_t* text = ParChars(*par);
    const int32_t o2 = std::min(to, len);
    if (c == cxText) return TextStart(pars, par, parNb, at, o2, SSBase);
    if (OwnRange(d, SSBase) < 0) return -1;
    if (c == cxInTag) return AttributeStart(pars, par, parNb, at, o2, entry ? +d.DynOffset : 0, d, SSBase);
    if (c != cxAfterBracket) return -1;
    const int32_t o1 = entry ? std::max(at, d.DynOffset + d.StartKlen) : at;
    if (o1 < len && (text[o1] == u'%' || text[o1] == u'?'))
        return Searched(false, Nav1, Nav2, parNb, at, to, SSBase);
    int32_t nameEnd = o1;
    while (nameEnd < len && text[nameEnd] != u'\t' && text[nameEnd] != u' ' && text[nameEnd] != u'>')
        ++nameEnd;
    const int32_t n = nameEnd - o1;
    std::u16string_view bare;
    if (n > 0)
        bare = std::u16string_view(Nav1.fVMemo->HostKeys()->GetUpText(par, parNb, o1, n),
                                   static_cast<size_t>(n));
    const bool closing = !bare.empty() && bare[0] == u'/';
    if (closing) bare.remove_prefix(1);
    const int32_t element = ElementTable().Find(bare, closing);
    RemoveStylesIn(*par, o1 + 1, nameEnd);
    if (element < 0) {
        AddEntry(pars, par, parNb, o1, *fUnknownTag, false, cxPlainTag, SSBase + ssUnknownTag, n, 0);
        return nameEnd;
    }
    AddEntry(pars, par, parNb, o1, *fHtmlKeyword, false, cxKnownTag, SSBase + element, n, n);
    if (Elements[element].Attributes && !closing)
        AddEntry(pars, par, parNb, nameEnd, *fHtmlTag, false, cxInTag, SSBase + element, 0, 0);
    else
        AddEntry(pars, par, parNb, nameEnd, *fUnknownTag, false, cxPlainTag, SSBase + element, 0, 0);
    return nameEnd;
}

// The stop search of a round from offset at to offset to: where its find ends, or -1.
int32_t THtmlHighlighter::StopRound(TParagraphsList& pars, ParInfo* par, TVelaNavigator& Nav1,
                                    TVelaNavigator& Nav2, int32_t parNb, int32_t at, int32_t to,
                                    int32_t SSBase) {
    bool entry;
    const DynInfoRec d = InEffect(*par, at, entry);
    const int32_t lvl = DynToLevel(d);
    if (lvl < 0 || lvl > vmMaxKeyLevel) return -1;
    const int32_t range = OwnRange(d, SSBase);
    if (range < 0) return -1;
    const int32_t c = d.Context;
    if (c == cxAfterBracket) return -1;
    const int32_t len = GetParLength(*par);
    const char16_t* text = ParChars(*par);
    const int32_t o2 = std::min(to, len);
    if (c == cxInTag || c == cxPlainTag) {
        const bool attributesFirst = c == cxInTag && lvl < vmMaxKeyLevel;
        int32_t x = at;
        while (x <= o2 && x < len && text[x] != u'>') {
            if (attributesFirst && text[x] == u'=') return -1;
            ++x;
        }
        if (x > o2 || x >= len) return -1;
        // A script's content follows the bracket of its opening tag.
        if (range == 0 && c == cxInTag) return Searched(true, Nav1, Nav2, parNb, at, to, SSBase);
        RemoveStylesIn(*par, at + 1, x + 1);
        AddEntry(pars, par, parNb, x, *fBracket, false, cxCloseBracket, SSBase, 1, 2);
        PutPlain(*par, x + 1);
        return x + 1;
    }
    if (c == cxComment) {
        const int32_t rangeFrom = entry ? d.DynOffset + d.StartKlen : 0;
        const int32_t s = FindText(text, std::max(rangeFrom, at - 3), o2 + 3, len, u"-->");
        if (s < 0) return -1;
        RemoveStylesIn(*par, at + 1, s + 3);
        PutPlain(*par, s + 3);
        return s + 3;
    }
    return Searched(true, Nav1, Nav2, parNb, at, to, SSBase);
}

bool THtmlHighlighter::TagFindStart(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase) {
    IvmTextHost& memo = *Nav1.fVMemo;
    TParagraphsList& pars = *memo.IParList();
    const DynInfoRec d = *Nav1.GetpDynInfo();
    const int32_t c = d.Active() ? +d.Context : 0;
    ParInfo* par = Nav1.Par();
    const int32_t parNb = Nav1.ParNumber();
    const int32_t len = GetParLength(*par);
    const char16_t* text = ParChars(*par);
    int32_t o1 = Nav1.ParOffset();
    const int32_t o2 = Nav2.ParNumber() == parNb ? std::min(Nav2.ParOffset(), len) : len;
    auto done = [&](int32_t nav2At) {
        RecountDynNb(Nav1);
        MoveTo(Nav2, parNb, nav2At);
        return true;
    };

    if (c == cxText) {
        const int32_t end = TextStart(pars, par, parNb, o1, o2, SSBase);
        return end >= 0 && done(end);
    }
    if (OwnRange(d, SSBase) < 0) return false;
    if (c == cxInTag) {
        const int32_t end =
            AttributeStart(pars, par, parNb, o1, o2, Nav1.DynNb() > 0 ? +d.DynOffset : 0, d, SSBase);
        return end >= 0 && done(end);
    }

    if (c != cxAfterBracket) return false;
    // The name begins after the bracket, also when the search resumes at the bracket itself.
    if (Nav1.DynNb() > 0) o1 = std::max(o1, d.DynOffset + d.StartKlen);
    if (o1 < len && text[o1] == u'%') {
        RemoveStylesIn(*par, o1 + 1, o1 + 1);
        AddEntry(pars, par, parNb, o1, *fScriptContent, false, cxServerScript, SSBase + ssServerScript, 1, 2);
        return done(o1 + 1);
    }
    if (o1 < len && text[o1] == u'?') {
        RemoveStylesIn(*par, o1 + 1, o1 + 1);
        AddEntry(pars, par, parNb, o1, *fPerlScript, false, cxProcessing, SSBase + ssProcessing, 1, 2);
        return done(o1 + 1);
    }
    int32_t nameEnd = o1;
    while (nameEnd < len && text[nameEnd] != u'\t' && text[nameEnd] != u' ' && text[nameEnd] != u'>')
        ++nameEnd;
    const int32_t n = nameEnd - o1;
    // The upper-cased name stays valid until the next upper-casing, after the look-ups below.
    std::u16string_view bare;
    if (n > 0)
        bare = std::u16string_view(memo.HostKeys()->GetUpText(par, parNb, o1, n), static_cast<size_t>(n));
    int32_t element = -1;
    bool closing = false, takesAttributes = true;
    if (fXMLSyntax) {
        element = 1;
    } else {
        closing = !bare.empty() && bare[0] == u'/';
        if (closing) bare.remove_prefix(1);
        element = ElementTable().Find(bare, closing);
    }
    // An extra tag name of the keyword list, which also restyles a known one.
    const TKeyInfoLen* keyword = nullptr;
    if (!fXMLSyntax && !bare.empty())
        for (const auto& k : fKeywords->KeyList())
            if (bare == std::u16string_view(k->KeywordTrans)) {
                keyword = k.get();
                break;
            }
    // The entries a key's own characters cover go, as does a stale one where the key ends.
    RemoveStylesIn(*par, o1 + 1, nameEnd);
    if (element < 0 && !keyword) {
        AddEntry(pars, par, parNb, o1, *fUnknownTag, false, cxPlainTag, SSBase + ssUnknownTag, n, 0);
        return done(nameEnd);
    }
    const THighlightInfo* cls = fHtmlKeyword.get();
    int32_t context = cxKnownTag;
    if (keyword) {
        const TKeywordInfo& b = keyword->BasicPart;
        fWorkingHilit->CopyFrom(THighlightInfo(
            (b.Style & 0x20) != 0, tk::TFontStyles::FromBits(static_cast<uint8_t>(b.Style & 0x1F)), b.Backgnd,
            b.Foregnd));
        cls = fWorkingHilit.get();
        context = b.ContextNumber;
        if (element < 0) element = 1;
    }
    takesAttributes = Elements[element].Attributes;
    AddEntry(pars, par, parNb, o1, *cls, false, context, SSBase + element, n, n);
    if (takesAttributes && !closing)
        AddEntry(pars, par, parNb, nameEnd, *fHtmlTag, false, cxInTag, SSBase + element, 0, 0);
    else
        AddEntry(pars, par, parNb, nameEnd, *fUnknownTag, false, cxPlainTag, SSBase + element, 0, 0);
    return done(nameEnd);
}

bool THtmlHighlighter::FindStop(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase) {
    IvmTextHost& memo = *Nav1.fVMemo;
    TParagraphsList& pars = *memo.IParList();
    DynInfoRec d;
    if (!KeyLevelAt(Nav1, d)) return false;
    const int32_t lvl = d.Level;
    const int32_t range = OwnRange(d, SSBase);
    if (range < 0) {
        const int32_t k = d.KeyIndex[lvl];
        if (k < 0 && (k & 32767) - SSBase >= kReservedKeys && fSubHighlighter)
            return TCustomExtHighlighter::FindStop(Nav1, Nav2, SSBase + kReservedKeys);
        return false;
    }
    const int32_t c = d.Context;
    // Right after a tag's opening bracket only the start search goes on (with the tag's name).
    if (c == cxAfterBracket) return false;
    ParInfo* par = Nav1.Par();
    const int32_t parNb = Nav1.ParNumber();
    const int32_t len = GetParLength(*par);
    const char16_t* text = ParChars(*par);
    const int32_t o1 = Nav1.ParOffset();
    const int32_t o2 = Nav2.ParNumber() == parNb ? std::min(Nav2.ParOffset(), len) : len;
    // A stop never overlaps the characters of the key that opened the range; the range covers every
    // entry left between Nav1 and the stop's end.
    const int32_t rangeFrom = Nav1.DynNb() > 0 ? d.DynOffset + d.StartKlen : 0;
    auto done = [&](int32_t nav2At) {
        RecountDynNb(Nav1);
        MoveTo(Nav2, parNb, nav2At);
        return true;
    };

    // A re-parse that resumes inside or right after a token (a tag name, an attribute name or value, a
    // closing bracket) has lost the entry that follows it: it is made again from the token itself.
    if (c != cxInTag && c != cxPlainTag && c != cxScript && c != cxComment && c != cxAfterBracket &&
        c != cxEntity && c != cxProcessing && c != cxServerScript && Nav1.DynNb() > 0) {
        const int32_t nb = Nav1.DynNb();
        const int32_t tokenEnd = std::min(len, d.DynOffset + d.StartKlen);
        // The attribute before the token's entry, and the last own tag attribute before it.
        const TDynInfoArray& dyn = GetDynArray(*par);
        const DynInfoRec before = AttrBefore(*par, nb - 1);
        auto lastInTag = [&]() -> DynInfoRec {
            for (int32_t i = nb - 2; i >= 0; --i)
                if (dyn[i].Active() && dyn[i].Context == cxInTag && OwnRange(dyn[i], SSBase) >= 0)
                    return dyn[i];
            return *GetStartDynAttrib(*par);
        };
        if (c == cxCloseBracket) {
            RemoveStylesIn(*par, tokenEnd, tokenEnd);
            // The bracket closes a SCRIPT tag when the entries before it, past the attributes, lead to
            // the name of element 0.
            bool scriptOpens = false;
            for (int32_t i = nb - 2;; --i) {
                const DynInfoRec& e = i >= 0 ? dyn[i] : *GetStartDynAttrib(*par);
                const int32_t r = OwnRange(e, SSBase);
                if (r < 0) break;
                if (e.Context == cxInTag || e.Context == cxAttribute || e.Context == cxValue) {
                    if (i < 0) break;
                    continue;
                }
                scriptOpens = r == 0 && e.Context != cxAfterBracket && e.Context != cxCloseBracket &&
                              e.Context != cxScript;
                break;
            }
            if (scriptOpens)
                AddEntry(pars, par, parNb, tokenEnd, *fScriptContent, true, cxScript, SSBase, 0, 10);
            else
                PutPlain(*par, tokenEnd);
            return done(tokenEnd);
        }
        if (c == cxValue) {
            DynInfoRec back = lastInTag();
            back.DynOffset = tokenEnd;
            RemoveStylesIn(*par, tokenEnd, tokenEnd);
            PutEntry(*par, back);
            return done(tokenEnd);
        }
        if (c == cxAttribute) {
            // The value follows the "=" that ends the name.
            const int32_t q = tokenEnd - 1;
            const int32_t valueEnd = AttributeValueEnd(text, len, q + 1);
            RemoveStylesIn(*par, q + 1, valueEnd);
            AddEntry(pars, par, parNb, q + 1, *fHtmlAttributeValue, false, cxValue, SSBase,
                     valueEnd - (q + 1), valueEnd - (q + 1));
            DynInfoRec back = before;
            back.DynOffset = valueEnd;
            PutEntry(*par, back);
            return done(valueEnd);
        }
        // A tag name.
        const bool closing = !fXMLSyntax && d.DynOffset < len && text[d.DynOffset] == u'/';
        RemoveStylesIn(*par, tokenEnd, tokenEnd);
        if (Elements[range < kElementCount ? range : 1].Attributes && !closing && range < kElementCount)
            AddEntry(pars, par, parNb, tokenEnd, *fHtmlTag, false, cxInTag, SSBase + range, 0, 0);
        else
            AddEntry(pars, par, parNb, tokenEnd, *fUnknownTag, false, cxPlainTag, SSBase + range, 0, 0);
        return done(tokenEnd);
    }
    if (c == cxInTag || c == cxPlainTag) {
        // An attribute before the bracket: the start search marks it first, and the bracket is found on
        // a later round (one marked now would go with the stretch's old entries on that round).
        const bool attributesFirst = c == cxInTag && DynToLevel(d) < vmMaxKeyLevel;
        int32_t x = o1;
        while (x <= o2 && x < len && text[x] != u'>') {
            if (attributesFirst && text[x] == u'=') return false;
            ++x;
        }
        if (x > o2 || x >= len) return false;
        RemoveStylesIn(*par, o1 + 1, x + 1);
        AddEntry(pars, par, parNb, x, *fBracket, false, cxCloseBracket, SSBase, 1, 2);
        if (range == 0 && c == cxInTag)
            AddEntry(pars, par, parNb, x + 1, *fScriptContent, true, cxScript, SSBase, 0, 10);
        else
            PutPlain(*par, x + 1);
        return done(x + 1);
    }
    if (c == cxScript) {
        const int32_t from = std::max(rangeFrom, o1 - 8);
        const int32_t end = std::min(len, o2 + 9);
        if (end - from < 9) return false;
        const char16_t* up = memo.HostKeys()->GetUpText(par, parNb, from, end - from);
        const std::u16string_view window(up, static_cast<size_t>(end - from));
        const size_t hit = window.find(u"</SCRIPT>");
        if (hit == std::u16string_view::npos) return false;
        const int32_t s = from + static_cast<int32_t>(hit);
        RemoveStylesIn(*par, o1 + 1, s + 9);
        AddEntry(pars, par, parNb, s, *fBracket, true, cxCloseBracket, SSBase, 9, 9);
        AddEntry(pars, par, parNb, s + 1, *fHtmlKeyword, true, cxCloseBracket, SSBase, 7, 7);
        AddEntry(pars, par, parNb, s + 8, *fBracket, true, cxCloseBracket, SSBase, 1, 1);
        PutPlain(*par, s + 9);
        return done(s + 9);
    }
    if (c == cxProcessing || c == cxServerScript) {
        const std::u16string_view stop = range == ssProcessing ? u"?>" : u"%>";
        const int32_t s = FindText(text, std::max(rangeFrom, o1 - 2), o2 + 2, len, stop);
        if (s < 0) return false;
        RemoveStylesIn(*par, o1 + 1, s + 2);
        AddEntry(pars, par, parNb, s + 1, *fBracket, false, cxCloseBracket, SSBase, 1, 2);
        PutPlain(*par, s + 2);
        return done(s + 2);
    }
    if (c == cxComment) {
        const int32_t s = FindText(text, std::max(rangeFrom, o1 - 3), o2 + 3, len, u"-->");
        if (s < 0) return false;
        RemoveStylesIn(*par, o1 + 1, s + 3);
        PutPlain(*par, s + 3);
        return done(s + 3);
    }
    if (c == cxEntity) {
        int32_t end = o1;
        if (!(o1 > 0 && text[o1 - 1] == u';')) {
            auto part = [](char16_t ch) {
                return ch == u'#' || ch == u'&' || ch == u'_' || (ch >= u'0' && ch <= u'9') ||
                       (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z');
            };
            while (end < len && part(text[end])) ++end;
            if (end >= o2 && o2 < len) return false;
            if (end < len && text[end] == u';') ++end;
        }
        RemoveStylesIn(*par, o1 + 1, end);
        PutPlain(*par, end);
        return done(end);
    }
    return false;
}

void THtmlHighlighter::HighlightChange(tk::TObject*) {
    DesignChanged();
}

void THtmlHighlighter::Loaded() {
    TCustomExtHighlighter::Loaded();
    ReApplyKeys();
}

const tk::TPropertyTable* THtmlHighlighter::PublishedProperties() const {
    using H = THtmlHighlighter;
    using hilitprops::Prop;
    static const tk::TPropertyTable table{
        TVelaHighlighter::PublishedProperties(),
        {
            tk::PersistentProperty(u"Bracket", &H::Bracket),
            tk::PersistentProperty(u"DefaultText", &H::DefaultText),
            tk::PersistentProperty(u"HtmlKeyword", &H::HtmlKeyword),
            tk::PersistentProperty(u"HtmlTag", &H::HtmlTag),
            tk::PersistentProperty(u"HtmlComment", &H::HtmlComment),
            tk::PersistentProperty(u"HtmlAttribute", &H::HtmlAttribute),
            tk::PersistentProperty(u"HtmlAttributeValue", &H::HtmlAttributeValue),
            tk::PersistentProperty(u"PerlScript", &H::PerlScript),
            tk::PersistentProperty(u"ScriptTag", &H::ScriptTag),
            tk::PersistentProperty(u"ScriptContent", &H::ScriptContent),
            tk::PersistentProperty(u"UnknownTag", &H::UnknownTag),
            tk::PersistentProperty(u"SpecialChars", &H::SpecialChars),
            Prop<H, bool>(
                u"XMLSyntax", [](const H& h) { return h.XMLSyntax(); },
                [](H& h, bool v) { h.SetXMLSyntax(v); }, false),
            tk::PersistentProperty(u"Keywords", &H::Keywords),
            tk::ComponentProperty(u"SubHighlighter", &H::SubHighlighter, &H::SetSubHighlighter),
        }};
    return &table;
}

} // namespace vela
