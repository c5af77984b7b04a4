// The highlighting face of the editor control: its own key lists, the switches for them, the attached
// highlighter, the upper-cased text cache and the parse steps that keep dynamic attributes current.
// The control inherits it and names itself as its host.
#pragma once

#include "VelaMemo/highlighting/KeywordList.h"
#include "VelaMemo/highlighting/StartStopKeyList.h"
#include "VelaMemo/navigation_layout/TextHost.h"
#include "VelaMemo/text_store/VMSupport.h"

#include <memory>
#include <vector>

namespace vela {

class TVelaMemo;
class TVelaHighlighter;

class TVelaMemoKeys {
public:
    TVelaMemoKeys();
    virtual ~TVelaMemoKeys();
    TVelaMemoKeys(const TVelaMemoKeys&) = delete;
    TVelaMemoKeys& operator=(const TVelaMemoKeys&) = delete;

    TKeywordList* Keywords() const { return fKeywords.get(); }
    void SetKeywords(TKeywordList* value);
    TStartStopKeyList* StartStopKeys() const { return fStartStopKeys.get(); }
    bool ApplyKeyWords() const { return fApplyKeyWords; }
    // Takes effect on screen at the next ReApplyKeywords (at once in the designer).
    void SetApplyKeyWords(bool value);
    bool ApplyStartStopKeys() const { return fApplyStartStopKeys; }
    void SetApplyStartStopKeys(bool value);
    // Passed to both own lists.
    TvmUpperCase UpperCaseType() const { return fUpperCaseType; }
    void SetUpperCaseType(TvmUpperCase value);

    TVelaHighlighter* Highlighter() const { return fHighlighter; }
    // Leaves the old highlighter's MemoList and joins the new one's.
    void SetHighlighter(TVelaHighlighter* value);
    // Called by a highlighter being destroyed.
    void HighlighterGone(TVelaHighlighter* h);

    // Upper-cased copy of Len characters at offset Start of paragraph ParNb (Par may be null); valid
    // until the next call.  One window is cached and grown as requests touch it.
    const char16_t* GetUpText(ParInfo* Par, int32_t ParNb, int32_t Start, int32_t Len);
    // Forgets the cached window; every change of paragraph text must drop or shift it.
    void DropUpText() { fUpParNb = -1; }

    // Applies the start/stop keys in text order up to paragraph ParNb.
    void ParseStartStopNow(int32_t ParNb);
    // Makes the dynamic attributes of paragraphs StartPar..StopPar complete: start/stop keys up to
    // StopPar, then keywords in every paragraph of the range that lacks them (unless SectionsOnly).
    void DynParseKeys(int32_t StartPar, int32_t StopPar, bool SectionsOnly);
    // Drops every dynamic attribute and parses again from the first paragraph.
    void ReApplyKeywords();
    // Gives paragraph ParNb its keywords (the highlighter's first) when keywords or a highlighter
    // apply; layout calls it before measuring, as keywords may change the fonts.
    void KeywordsBeforeLayout(int32_t ParNb);
    // The own start/stop keys must be checked against new delimiters.
    void DelimitersChanged() { fStartStopKeys->SetDelChecked(false); }

    // The attribute that followed the last edited (or parsed) range.
    DynInfoRec fOldFinalDyn;
    int32_t fUpParNb = -1;
    int32_t fUpOffset = 0;
    int32_t fUpLength = 0;
    std::vector<char16_t> fUpText;

protected:
    // The host whose store these keys mark.
    virtual IvmTextHost& KeysHost() = 0;
    // The control as the highlighter's MemoList names it (none for a bare host).
    virtual TVelaMemo* KeysControl() { return nullptr; }
    // The component whose designing and loading states the keys follow (none for a bare host).
    virtual const tk::TComponent* KeysComponent() const { return nullptr; }
    // True in the form designer (re-applying at once) and not while loading.
    bool KeysDesigning();

private:
    std::unique_ptr<TKeywordList> fKeywords;
    std::unique_ptr<TStartStopKeyList> fStartStopKeys;
    bool fApplyKeyWords = true;
    bool fApplyStartStopKeys = true;
    TvmUpperCase fUpperCaseType = vmuAscii;
    TVelaHighlighter* fHighlighter = nullptr;
    TVelaMemo* fAttachedAs = nullptr; // this control as listed in the highlighter's MemoList
    bool fInStartStopParse = false;   // ParseStartStopNow is running
};

} // namespace vela
