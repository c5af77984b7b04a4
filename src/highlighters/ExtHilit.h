// The extended highlighter: a list-driven highlighter whose keywords and start/stop keys carry a scope
// and a priority deciding where they apply, with its own delimiters, events that may veto each match,
// positional keyword options, collapsible sections and a further highlighter chained after it.
#pragma once

#include "VelaMemo/highlighting/KeywordList.h"
#include "VelaMemo/highlighting/StartStopKeyList.h"
#include "VelaMemo/highlighting/VelaHighlighter.h"
#include "VelaMemo/toolkit/controls/Cursors.h"
#include "VelaMemo/toolkit/graphics/Graphics.h"
#include "VelaMemo/toolkit/rtl/Properties.h"

#include <functional>
#include <memory>

namespace vela {

// The attributes of one token class of a language highlighter.
class THighlightInfo : public tk::TPersistent {
public:
    THighlightInfo() = default;
    THighlightInfo(bool altFont, tk::TFontStyles style, tk::TColor background, tk::TColor foreground)
        : fAltFont(altFont), fStyle(style), fBackground(background), fForeground(foreground) {}

    bool AltFont() const { return fAltFont; }
    void SetAltFont(bool v);
    tk::TFontStyles Style() const { return fStyle; }
    void SetStyle(tk::TFontStyles v);
    tk::TColor Background() const { return fBackground; }
    void SetBackground(tk::TColor v);
    tk::TColor Foreground() const { return fForeground; }
    void SetForeground(tk::TColor v);
    tk::TCursor Cursor() const { return fCursor; }
    void SetCursor(tk::TCursor v) { fCursor = v; }
    // The style byte keys receive: the font style, with bit 5 for the alternate font.
    TKeyFontStyles KeyStyle() const;
    // Copies the four attributes (not the cursor) without calling OnChange.
    void CopyFrom(const THighlightInfo& source);

    // Copies AltFont, Style, Background and Foreground (not Cursor) and fires OnChange.
    void Assign(tk::TPersistent* source) override;
    const tk::TPropertyTable* PublishedProperties() const override;

    tk::TNotifyEvent OnChange;

private:
    void Changed();
    bool fAltFont = false;
    tk::TFontStyles fStyle;
    tk::TColor fBackground = tk::clNone;
    tk::TColor fForeground = tk::clNone;
    tk::TCursor fCursor = 0;
};

// Keywords with a scope and a priority.
class TExtKeywordList : public TKeywordList {
public:
    int32_t AddExtKeyWord(const UnicodeString& keyWord, TWordOptions options, TKeyFontStyles style,
                          int16_t contextNumber, int16_t scope, int16_t priority, TKeyCursor cursor,
                          TKeyColor backgnd, TKeyColor foregnd);
    int32_t getScope(int32_t index) const { return KeyEntry(index)->Scope; }
    void setScope(int32_t index, int32_t v) { KeyEntry(index)->Scope = v; }
    int32_t getPriority(int32_t index) const { return KeyEntry(index)->Priority; }
    void setPriority(int32_t index, int32_t v) { KeyEntry(index)->Priority = v; }
    // The six numbers of a line, then Scope and Priority when the line holds more (else 0).
    void LoadFromIniStrings(tk::TStrings* iniStrings) override;
};

// Start/stop keys with a scope, a priority and every range option.
class TExtStartStopList : public TStartStopKeyList {
public:
    int32_t AddExStartStopKey(const UnicodeString& startKey, const UnicodeString& stopKey,
                              TWordOptions options, TKeyFontStyles style, int16_t contextNumber,
                              int16_t scope, int16_t priority, TKeyCursor cursor, TKeyColor backgnd,
                              TKeyColor foregnd, TssOptions ssOptions);
    int32_t getScope(int32_t index) const { return Items(index)->Scope; }
    void setScope(int32_t index, int32_t v) { Items(index)->Scope = v; }
    int32_t getPriority(int32_t index) const { return Items(index)->Priority; }
    void setPriority(int32_t index, int32_t v) { Items(index)->Priority = v; }
    // Seven numbers, then Scope and Priority when the line holds more: with them the seventh number is
    // the whole range-option byte, without them it only says whether the range ends at the paragraph end.
    void LoadFromIniStrings(tk::TStrings* iniStrings) override;
};

// The start/stop list's face in component streams: its entries are the property "Keys".
class TExtStartStopFiler : public tk::TPersistent {
public:
    explicit TExtStartStopFiler(TStartStopKeyList& list) : fList(list) {}
    void DefineProperties(tk::TFiler* filer) override { fList.DefineProperties(filer); }

private:
    TStartStopKeyList& fList;
};

// Sender, the navigators at the start and end of the match (the end may be null), the key's own index and
// whether to accept it.
using TKeywordEvent = std::function<void(tk::TObject* Sender, TVelaNavigator* StartKey,
                                         TVelaNavigator* StopKey, int32_t KIndex, bool& Accept)>;
using TQueryHilitEvent = std::function<void(tk::TObject* Sender, int16_t Scope, bool& DoHilit)>;

// The number a key's priority takes to apply everywhere, whatever its scope.
constexpr int32_t vmPriorityEverywhere = 32767;

class TCustomExtHighlighter : public TVelaHighlighter {
public:
    explicit TCustomExtHighlighter(tk::TComponent* AOwner);
    ~TCustomExtHighlighter() override;

    bool Active() const { return fActive; }
    void SetActive(bool v);
    TExtKeywordList* Keywords() const { return fKeywords.get(); }
    TExtStartStopList* StartStopKeys() const { return fStartStopKeys.get(); }
    tk::TPersistent* StartStopKeysFiler() { return &fStartStopFiler; }
    const TvmCharSet& Delimiters() const { return fDelimiters; }
    void SetDelimiters(const TvmCharSet& v);
    // Every delimiter from code 27 to 255 in increasing order; writing always keeps codes 0 to 26.
    UnicodeString Separators() const;
    void SetSeparators(const UnicodeString& v);
    TVelaHighlighter* SubHighlighter() const { return fSubHighlighter; }
    // Raises "Circular highlighting references" when the chain of sub-highlighters would lead back here.
    void SetSubHighlighter(TVelaHighlighter* v);

    bool AltFont() const { return fAltFont; }
    void SetAltFont(bool v);
    tk::TColor Background() const { return fBackgnd; }
    void SetBackground(tk::TColor v);
    tk::TColor Foreground() const { return fForegnd; }
    void SetForeground(tk::TColor v);
    tk::TFontStyles Style() const { return fStyle; }
    void SetStyle(tk::TFontStyles v);
    int32_t Priority() const { return fPriority; }
    void SetPriority(int32_t v);
    int32_t Scope() const { return fScope; }
    void SetScope(int32_t v);

    // Makes every attached control re-apply all its dynamic attributes.
    void ReApplyKeys();

    void ApplyKeywordsList(TVelaNavigator& Start, TVelaNavigator& Stop, int32_t KeywordBase) override;
    bool FindStart(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase) override;
    bool FindStop(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase) override;
    bool FixRange(TVelaNavigator& Start, TVelaNavigator& Stop, int32_t KeywordBase, int32_t SSBase) override;
    void Notification(tk::TComponent* c, tk::TOperation operation) override;

    TKeywordEvent OnKeyword, OnStart, OnStop;
    TQueryHilitEvent OnQueryHilit;

protected:
    bool Designing() const { return ComponentState() & tk::csDesigning; }
    bool Loading() const { return ComponentState() & (tk::csLoading | tk::csReading); }
    // Re-applies in design mode when not loading.
    void DesignChanged();
    // The priority in effect under an attribute: 32767 in a keyword, the key's priority in a range opened
    // by one of this highlighter's keys (indices from SSBase), else 0.
    int32_t PriorityOf(const DynInfoRec& d, int32_t SSBase) const;
    // Positional options at offset p of a paragraph's text.
    bool PositionAllowed(TWordOptions options, const char16_t* text, int32_t p) const;
    // Derives the start/stop keys' word checks from the delimiters when the keys or delimiters changed.
    void CheckKeys();
    // The start keys prepared for the start search (CheckKeys first).
    const struct ExtStartKeys& StartKeys();
    // The delimiters as a table by character code (255 for every code from 255 up).
    const uint8_t* DelimiterTable();
    // Binds a work navigator to the control of nav.
    TVelaNavigator& Work(int i, TVelaNavigator& nav);
    // Whether keyword k may take the n characters at text position pos of paragraph parNb: OnKeyword
    // decides, given navigators on the match's start (right of the attributes there) and end; without
    // a handler it may.
    bool KeywordAccepted(IvmTextHost& memo, int32_t parNb, int32_t pos, int32_t n, int32_t k);
    // Whether start key k may begin at offset at of paragraph parNb: w goes there and OnStart decides,
    // given w; without a handler it may.
    bool StartAccepted(TVelaNavigator& w, int32_t parNb, int32_t at, int32_t k);

    std::unique_ptr<TExtKeywordList> fKeywords;
    std::unique_ptr<TExtStartStopList> fStartStopKeys = std::make_unique<TExtStartStopList>();
    TvmCharSet fDelimiters;
    TVelaHighlighter* fSubHighlighter = nullptr;
    bool fActive = true;
    bool fAltFont = false;
    int16_t fContext = 0;
    tk::TColor fBackgnd = tk::clNone;
    tk::TColor fForegnd = tk::clNone;
    tk::TFontStyles fStyle;
    int32_t fPriority = 0;
    int32_t fScope = 0;
    std::unique_ptr<TVelaNavigator> fNav1, fNav2, fNav3;

private:
    // Searches an own start key; with probe, only stores where it begins (-1: none) and changes nothing.
    bool OwnFindStart(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase, int32_t* probe = nullptr);
    // Whether an own start key admitted where it stands begins after Nav1 and before offset.
    bool NestedStartBefore(TVelaNavigator& Nav1, int32_t offset, int32_t SSBase);
    // Applies keyword k at offset p (length n) of a paragraph when every acceptance test passes.
    bool ApplyKeyword(IvmTextHost& memo, int32_t parNb, int32_t k, int32_t p, int32_t n, int32_t KeywordBase,
                      int32_t SSBase);
    // The index of this highlighter's first start/stop key in a control's chain of highlighters.
    int32_t SSBaseIn(IvmTextHost& memo) const;

    // The keywords indexed by their first two compared characters, rebuilt when the list changes.
    std::unique_ptr<struct ExtKeywordIndex> fIndex;
    std::vector<char16_t> fUpper;
    TExtStartStopFiler fStartStopFiler{*fStartStopKeys};
};

// The general-purpose extended highlighter, its lists filled by the application.
class TExtHighlighter : public TCustomExtHighlighter {
public:
    using TCustomExtHighlighter::TCustomExtHighlighter;
    const tk::TPropertyTable* PublishedProperties() const override;
};

// Registers the extended highlighters by class name for component streams, and the number highlighter on
// the palette page "VelaMemo".
void RegisterExtHighlighters();

} // namespace vela
