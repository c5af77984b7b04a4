// The extended highlighter's component face: the token-class attributes, the two lists with scopes and
// priorities, properties, the sub-highlighter link and re-application.  The passes are in ExtHilitKeys.cpp.
#include "VelaMemo/highlighters/ExtHilit.h"

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/highlighters/ExtKeywordIndex.h"
#include "VelaMemo/highlighters/HilitProperties.h"
#include "VelaMemo/highlighting/KeyListForms.h"

namespace vela {

// ---- THighlightInfo ----

void THighlightInfo::Changed() {
    // Without a handler the change stays silent; TEmailHighlighter hooks its five level infos here
    // so that a change reaches DesignChanged.
    if (OnChange) OnChange(this);
}

void THighlightInfo::SetAltFont(bool v) {
    // An equal value returns before Changed, so setting the same value again starts no
    // re-highlighting; the style and colour setters below keep the same rule.
    if (v == fAltFont) return;
    fAltFont = v;
    Changed();
}

void THighlightInfo::SetStyle(tk::TFontStyles v) {
    if (v == fStyle) return;
    fStyle = v;
    Changed();
}

void THighlightInfo::SetBackground(tk::TColor v) {
    if (v == fBackground) return;
    fBackground = v;
    Changed();
}

void THighlightInfo::SetForeground(tk::TColor v) {
    if (v == fForeground) return;
    fForeground = v;
    Changed();
}

TKeyFontStyles THighlightInfo::KeyStyle() const {
    // Packs the alternate-font flag in beside the font style bits: style bits 1 with the flag set
    // give 0x21.
    return static_cast<TKeyFontStyles>(fStyle.Bits() | (fAltFont ? 0x20 : 0));
}

// Copies the fields directly and leaves the target's OnChange in place. No notification is sent,
// so a caller that needs one calls Changed itself, as Assign does.
void THighlightInfo::CopyFrom(const THighlightInfo& s) {
    fAltFont = s.fAltFont;
    fStyle = s.fStyle;
    fBackground = s.fBackground;
    fForeground = s.fForeground;
}

void THighlightInfo::Assign(tk::TPersistent* source) {
    // Copying first and calling Changed once gives one notification for the whole set, where the
    // setters could send several. It is sent even if nothing differed. A null or foreign source
    // fails the cast and goes to the base class.
    if (auto* s = dynamic_cast<THighlightInfo*>(source)) {
        CopyFrom(*s);
        Changed();
        return;
    }
    tk::TPersistent::Assign(source);
}

using hilitprops::Prop;
using hilitprops::StoredProp;

const tk::TPropertyTable* THighlightInfo::PublishedProperties() const {
    using H = THighlightInfo;
    // Built on the first call and shared by all instances, so the returned pointer stays valid.
    // The null first entry means that no inherited table is chained.
    static const tk::TPropertyTable table{
        nullptr,
        {
            Prop<H, bool>(
                u"AltFont", [](const H& h) { return h.AltFont(); }, [](H& h, bool v) { h.SetAltFont(v); },
                false),
            // Stored always: a token class's defaults differ from class to class.
            StoredProp<H, int32_t>(
                u"Style", [](const H& h) { return int32_t(h.Style().Bits()); },
                [](H& h, int32_t v) { h.SetStyle(tk::TFontStyles::FromBits(static_cast<uint8_t>(v))); }),
            StoredProp<H, int32_t>(
                u"Background", [](const H& h) { return h.Background(); },
                [](H& h, int32_t v) { h.SetBackground(v); }),
            StoredProp<H, int32_t>(
                u"Foreground", [](const H& h) { return h.Foreground(); },
                [](H& h, int32_t v) { h.SetForeground(v); }),
            Prop<H, int32_t>(
                u"Cursor", [](const H& h) { return int32_t(h.Cursor()); },
                [](H& h, int32_t v) { h.SetCursor(static_cast<tk::TCursor>(v)); }, 0),
        }};
    return &table;
}

// ---- the lists ----

int32_t TExtKeywordList::AddExtKeyWord(const UnicodeString& keyWord, TWordOptions options,
                                       TKeyFontStyles style, int16_t contextNumber, int16_t scope,
                                       int16_t priority, TKeyCursor cursor, TKeyColor backgnd,
                                       TKeyColor foregnd) {
    // The base list creates the entry without scope and priority; the returned index is then used
    // to fill in both.
    const int32_t i = AddKeyWord(keyWord, options, style, contextNumber, cursor, backgnd, foregnd);
    TKeyInfoLen* e = KeyEntry(i);
    e->Scope = scope;
    e->Priority = priority;
    return i;
}

namespace {

// The numbers of a text-form line, as many as it holds (at least `required`, else the conversion error).
template <class Add> void ReadExtLines(tk::TStrings* iniStrings, size_t required, Add&& add) {
    // A null list adds nothing; as both callers clear their list first, it ends up empty.
    if (!iniStrings) return;
    for (int32_t i = 0; i < iniStrings->Count(); ++i) {
        UnicodeString key, rest;
        if (!KeyListIni::SplitLine(iniStrings->Strings(i), key, rest)) continue;
        size_t pos = 0;
        // Zeroed for each line, so optional numbers that are absent read as 0. Nine slots fit the
        // longest form, seven required numbers plus two; keyword lines use at most eight.
        int32_t v[9] = {};
        for (size_t n = 0; n < required; ++n) v[n] = KeyListIni::NextNumber(rest, pos);
        // Text left after the required numbers means that the line has the longer form, and two
        // more numbers are then read as a pair.
        const bool more = pos < rest.size();
        if (more) {
            v[required] = KeyListIni::NextNumber(rest, pos);
            v[required + 1] = KeyListIni::NextNumber(rest, pos);
        }
        add(key, v, more);
    }
}

} // namespace

void TExtKeywordList::LoadFromIniStrings(tk::TStrings* iniStrings) {
    // Lives until the method returns, so it spans both the clearing and all the additions.
    StringsUpdateBracket bracket(*this);
    Clear();
    // The text order is options, style, context, cursor, background, foreground, then scope and
    // priority, which differs from the parameter order. A short line leaves v[6] and v[7] at 0, so
    // the third argument is not needed.
    ReadExtLines(iniStrings, 6, [this](const UnicodeString& key, const int32_t* v, bool) {
        AddExtKeyWord(key, static_cast<TWordOptions>(v[0]), static_cast<TKeyFontStyles>(v[1]),
                      static_cast<int16_t>(v[2]), static_cast<int16_t>(v[6]), static_cast<int16_t>(v[7]),
                      static_cast<TKeyCursor>(v[3]), v[4], v[5]);
    });
}

int32_t TExtStartStopList::AddExStartStopKey(const UnicodeString& startKey, const UnicodeString& stopKey,
                                             TWordOptions options, TKeyFontStyles style,
                                             int16_t contextNumber, int16_t scope, int16_t priority,
                                             TKeyCursor cursor, TKeyColor backgnd, TKeyColor foregnd,
                                             TssOptions ssOptions) {
    // The base list takes only the paragraph-stop flag, picked out of ssOptions; the full option
    // set is stored on the entry below.
    const int32_t i = AddStartStopKey(startKey, stopKey, options, style, contextNumber, cursor, backgnd,
                                      foregnd, HasSSOpt(ssOptions, ssoParStop));
    StartStopInfo* k = Items(i);
    k->Scope = scope;
    k->Priority = priority;
    k->ssOptions = ssOptions;
    return i;
}

void TExtStartStopList::LoadFromIniStrings(tk::TStrings* iniStrings) {
    Clear();
    ReadExtLines(iniStrings, 7, [this](const UnicodeString& keys, const int32_t* v, bool extended) {
        const size_t bar = keys.find(u'|');
        const UnicodeString start = bar == UnicodeString::npos ? keys : keys.substr(0, bar);
        const UnicodeString stop = bar == UnicodeString::npos ? UnicodeString() : keys.substr(bar + 1);
        // The seventh number has two meanings. In a long line it is the option set itself; in a
        // short one it is a yes/no flag, so any nonzero value, 2 for instance, becomes just
        // ssoParStop.
        const TssOptions ss = extended ? static_cast<TssOptions>(v[6]) : v[6] != 0 ? SSOpt(ssoParStop) : 0;
        AddExStartStopKey(start, stop, static_cast<TWordOptions>(v[0]), static_cast<TKeyFontStyles>(v[1]),
                          static_cast<int16_t>(v[2]), static_cast<int16_t>(extended ? v[7] : 0),
                          static_cast<int16_t>(extended ? v[8] : 0), static_cast<TKeyCursor>(v[3]), v[4],
                          v[5], ss);
    });
}

// ---- TCustomExtHighlighter ----

TCustomExtHighlighter::TCustomExtHighlighter(tk::TComponent* AOwner)
    : TVelaHighlighter(AOwner), fKeywords(std::make_unique<TExtKeywordList>()),
      fNav1(std::make_unique<TVelaNavigator>(nullptr)), fNav2(std::make_unique<TVelaNavigator>(nullptr)),
      fNav3(std::make_unique<TVelaNavigator>(nullptr)) {
    for (char16_t c : {u'\t', u' ', u',', u'.', u';'}) fDelimiters.set(c);
}

// The work navigators are never registered with a control, and the last one they served may be gone.
TCustomExtHighlighter::~TCustomExtHighlighter() {
    // Done in the destructor body because the navigators' own destructors run after it and must
    // not find the old control.
    for (TVelaNavigator* n : {fNav1.get(), fNav2.get(), fNav3.get()}) n->fVMemo = nullptr;
}

// Lends one of three reusable navigators, bound to nav's control and reset to position 0. The same
// index returns the same object, so a second call resets what the first caller holds; navigators
// needed together must use different indices.
TVelaNavigator& TCustomExtHighlighter::Work(int i, TVelaNavigator& nav) {
    TVelaNavigator& w = i == 0 ? *fNav1 : i == 1 ? *fNav2 : *fNav3;
    w.fVMemo = nav.fVMemo;
    w.fPos = 0;
    w.Invalidate();
    return w;
}

void TCustomExtHighlighter::DesignChanged() {
    // Outside design mode a property change only stores the value, and the text keeps its old
    // styling until ReApplyKeys is called. The loading test avoids a pass for each property being
    // read.
    if (Designing() && !Loading()) ReApplyKeys();
}

void TCustomExtHighlighter::ReApplyKeys() {
    // Iterates over a copy, so the loop stays valid even if MemoList changes while a control
    // re-applies its keywords.
    const std::vector<TVelaMemo*> memos = MemoList;
    for (TVelaMemo* m : memos) m->ReApplyKeywords();
}

void TCustomExtHighlighter::SetActive(bool v) {
    if (v == fActive) return;
    fActive = v;
    if (Designing()) ReApplyKeys();
}

void TCustomExtHighlighter::SetDelimiters(const TvmCharSet& v) {
    fDelimiters = v;
    // The start/stop list's flag is reset because the delimiter set has just been replaced.
    fStartStopKeys->SetDelChecked(false);
}

UnicodeString TCustomExtHighlighter::Separators() const {
    UnicodeString s;
    // Starts at 27 because SetSeparators adds 0 to 26 by itself. A set of tab, space, comma,
    // period and semicolon therefore reads as " ,.;", without the tab.
    for (int c = 27; c <= 255; ++c)
        if (fDelimiters[c]) s.push_back(static_cast<char16_t>(c));
    return s;
}

void TCustomExtHighlighter::SetSeparators(const UnicodeString& v) {
    TvmCharSet set;
    for (int c = 0; c <= 26; ++c) set.set(c);
    // Characters above 254 share entry 255, which keeps the index inside the set; the getter
    // returns that entry as the single character 255.
    for (char16_t c : v) set.set(c > 254 ? 255 : c);
    // Sets are compared, not strings, so a different order or repeated characters count as no
    // change.
    if (set == fDelimiters) return;
    SetDelimiters(set);
    DesignChanged();
}

void TCustomExtHighlighter::SetSubHighlighter(TVelaHighlighter* v) {
    if (v == fSubHighlighter) return;
    // Follows the chain from v and throws before anything is modified if it leads back here. With
    // A linked to B, giving B the sub-highlighter A visits A, then B, and fails. A highlighter not
    // derived from this class ends the walk.
    for (TVelaHighlighter* h = v; h;) {
        if (h == this) throw tk::Exception(u"Circular highlighting references");
        auto* ext = dynamic_cast<TCustomExtHighlighter*>(h);
        h = ext ? ext->fSubHighlighter : nullptr;
    }
    // The free notification moves with the link: the old target is released and the new one
    // registered, so that Notification hears of its destruction.
    if (fSubHighlighter) fSubHighlighter->RemoveFreeNotification(this);
    fSubHighlighter = v;
    if (v) v->FreeNotification(this);
    if (Designing()) ReApplyKeys();
}

void TCustomExtHighlighter::Notification(tk::TComponent* c, tk::TOperation operation) {
    TVelaHighlighter::Notification(c, operation);
    // The link does not own its target, so it must be cleared when the target goes, or later
    // searches would follow a dangling pointer.
    if (operation == tk::opRemove && c == fSubHighlighter) fSubHighlighter = nullptr;
}

// Generates setters that ignore equal values and otherwise store and call DesignChanged. The
// parameter takes its type from the field, so the two cannot drift apart.
#define VM_ATTRIBUTE_SETTER(Name, Field)                                                                     \
    void TCustomExtHighlighter::Set##Name(decltype(Field) v) {                                               \
        if (v == Field) return;                                                                              \
        Field = v;                                                                                           \
        DesignChanged();                                                                                     \
    }
VM_ATTRIBUTE_SETTER(AltFont, fAltFont)
VM_ATTRIBUTE_SETTER(Background, fBackgnd)
VM_ATTRIBUTE_SETTER(Foreground, fForegnd)
VM_ATTRIBUTE_SETTER(Style, fStyle)
VM_ATTRIBUTE_SETTER(Priority, fPriority)
VM_ATTRIBUTE_SETTER(Scope, fScope)
#undef VM_ATTRIBUTE_SETTER

// ---- TExtHighlighter ----

const tk::TPropertyTable* TExtHighlighter::PublishedProperties() const {
    using H = TExtHighlighter;
    // The Separators default matches what the getter returns, which leaves out characters below
    // 27; a default containing a tab would never compare equal.
    static const tk::TPropertyTable table{
        TVelaHighlighter::PublishedProperties(),
        {
            Prop<H, bool>(
                u"Active", [](const H& h) { return h.Active(); }, [](H& h, bool v) { h.SetActive(v); }, true),
            tk::PersistentProperty(u"Keywords", &H::Keywords),
            tk::PersistentProperty(u"StartStopKeys", &H::StartStopKeysFiler),
            Prop<H, UnicodeString>(
                u"Separators", [](const H& h) { return h.Separators(); },
                [](H& h, UnicodeString v) { h.SetSeparators(v); }, UnicodeString(u" ,.;")),
            tk::ComponentProperty(u"SubHighlighter", &H::SubHighlighter, &H::SetSubHighlighter),
        }};
    return &table;
}

} // namespace vela
