// A bare host for the store, navigator and layout tests: a paragraph store, its navigators, the wrap,
// alignment and delimiter settings and the layout face, with no window and no key lists.
#pragma once

#include "VelaMemo/navigation_layout/MemoLayout.h"
#include "VelaMemo/navigation_layout/Navigator.h"
#include "VelaMemo/navigation_layout/TextHost.h"
#include "VelaMemo/text_store/VMSupport.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace vela::test {

class TTestHost : public TVelaMemoLayout, public IvmTextHost {
public:
    TTestHost() : fParagraphs(std::make_unique<TParagraphsList>()) {
        // One empty paragraph that owns its (empty) buffer, as a new control holds.
        ParInfo par{};
        par.ParState.Include(vmpOwnTextBuffer);
        fParagraphs->Add(&par);
        fParagraphs->fTrueLineCount = 1;
        fParagraphs->fVisibleLineCount = 1;
        fParagraphs->fModStartPar = 1;
        fParagraphs->fModStopPar = -1;
        fParagraphs->fModStartLine = 1;
        fParagraphs->fUpdateStartPar = 1;
        fParagraphs->fUpdateStopPar = -1;
        for (int c : {9, 10, 13, 32, 36, 37, 38, 44, 46, 47, 58, 59, 60, 61, 62}) fDelimiters.set(c);
    }
    ~TTestHost() override {
        for (TVelaNavigator* nav : fNavigators) nav->fVMemo = nullptr;
    }

    TParagraphsList* IParList() const override { return fParagraphs.get(); }
    std::vector<TVelaNavigator*>& INavigators() override { return fNavigators; }
    bool WordWrap() const override { return fWordWrap; }
    // Like the control's setters, a change marks every paragraph for new layout.
    void SetWordWrap(bool v) {
        fWordWrap = v;
        Relayout();
    }
    TAlignment Alignment() const override { return fAlignment; }
    void SetAlignment(TAlignment v) {
        if (v == fAlignment) return;
        const TAlignment old = fAlignment;
        fAlignment = v;
        fDisplayLeft = 0;
        if (!fWordWrap && (old != taLeftJustify || v != taLeftJustify)) Relayout();
    }
    const TvmCharSet& Delimiters() const override { return fDelimiters; }
    void DoDynParse(int32_t, int32_t, bool) override {}
    void BeginUpdate() override { ++fLockedCount; }
    void EndUpdate() override { fLockedCount = std::max(fLockedCount - 1, 0); }
    int32_t LockedCount() const override { return fLockedCount; }
    TVelaMemoLayout* HostLayout() override { return this; }
    TVelaMemoKeys* HostKeys() override { return nullptr; }
    void KeywordsBeforeLayout(int32_t ParNb) override {
        if (OnKeywords) OnKeywords(ParNb);
    }
    // Stands for the key lists a control would apply before layout measures a paragraph.
    std::function<void(int32_t ParNb)> OnKeywords;
    int32_t GetTextLen() const { return fParagraphs->fTextLen; }

    std::unique_ptr<TParagraphsList> fParagraphs;
    std::vector<TVelaNavigator*> fNavigators;
    bool fWordWrap = true;
    TAlignment fAlignment = taLeftJustify;
    TvmCharSet fDelimiters;
    int32_t fLockedCount = 0;

protected:
    IvmTextHost& LayoutHost() override { return *this; }
    void Relayout() {
        fMaxLineWidth = 0;
        fMaxLineNumber = -1;
        fParagraphs->MarkUnformatted();
    }
};

} // namespace vela::test
