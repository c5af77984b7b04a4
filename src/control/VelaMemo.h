// TVelaMemo, the editor control. This first form holds what the store and the navigators need from
// their control: the paragraph store, the navigator list, the wrapping and alignment settings, the
// word delimiters, update brackets and the dynamic parse of a paragraph range.
#pragma once

#include "navigation_layout/Navigator.h"
#include "text_store/VMSupport.h"

#include <memory>
#include <vector>

namespace vela {

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

class TVelaMemo {
public:
    TVelaMemo();
    virtual ~TVelaMemo();
    TVelaMemo(const TVelaMemo&) = delete;
    TVelaMemo& operator=(const TVelaMemo&) = delete;

    TParagraphsList* IParList() const { return fParagraphs.get(); }
    std::vector<TVelaNavigator*>& INavigators() { return fNavigators; }

    bool WordWrap() const { return fWordWrap; }
    void SetWordWrap(bool v) { fWordWrap = v; }
    TAlignment Alignment() const { return fAlignment; }
    void SetAlignment(TAlignment v) { fAlignment = v; }
    // Every write adds line feed and carriage return to the set.
    const TvmCharSet& Delimiters() const { return fDelimiters; }
    void SetDelimiters(const TvmCharSet& v);
    int32_t GetTextLen() const { return fParagraphs->fTextLen; }
    int32_t CharCount() const { return GetTextLen(); }

    // Brackets nest; the outermost EndUpdate runs EndModifications.
    void BeginUpdate() { ++fLockedCount; }
    void EndUpdate();
    int32_t LockedCount() const { return fLockedCount; }
    // Lays out and shows what changed; the control core fills it in.
    virtual void EndModifications() {}
    // Makes the dynamic attributes of paragraphs StartPar..StopPar complete (only the collapsible
    // sections when SectionsOnly); nothing to do while no highlighting engine is attached.
    virtual void DoDynParse(int32_t StartPar, int32_t StopPar, bool SectionsOnly);

    std::unique_ptr<TParagraphsList> fParagraphs;
    std::vector<TVelaNavigator*> fNavigators;

protected:
    bool fWordWrap = true;
    TAlignment fAlignment = taLeftJustify;
    TvmCharSet fDelimiters;
    int32_t fLockedCount = 0;
};

} // namespace vela
