// TVelaNavigator: one lazily resolved position in the text of a control, seen in every coordinate
// system the control uses (absolute position, paragraph and offset, display line, line numbers, the
// dynamic record in effect).
#pragma once

#include "VelaMemo/navigation_layout/TextHost.h"
#include "VelaMemo/text_store/StorePosition.h"
#include "VelaMemo/text_store/VMSupport.h"

#include <functional>
#include <vector>

namespace vela {

class TVelaNavigator : public TvmStorePos {
public:
    // With a control the navigator registers itself in the control's navigator list; a null control
    // makes a detached scratch navigator (its owner sets fVMemo afterwards).
    explicit TVelaNavigator(IvmTextHost* control);
    virtual ~TVelaNavigator();
    TVelaNavigator(const TVelaNavigator&) = delete;
    TVelaNavigator& operator=(const TVelaNavigator&) = delete;

    // Copies Pos, the paragraph, its index, line, offset and record index.
    void Assign(const TVelaNavigator& source);
    // Forgets everything but Pos.
    void Invalidate();

    void SetPos(int32_t a) final;
    int32_t ParNumber() final {
        if (!fPar) Resolve();
        return fParNb;
    }
    void SetParNumber(int32_t v);
    int32_t ParOffset() final {
        if (!fPar) Resolve();
        return fOffset;
    }
    void SetParOffset(int32_t v);
    int32_t ParLine() final;
    void SetParLine(int32_t v);
    int32_t Col();
    void SetCol(int32_t v);
    int32_t TrueLineNumber();
    void SetTrueLineNumber(int32_t a);
    int32_t VisibleLineNumber();
    void SetVisibleLineNumber(int32_t a);
    bool IsVisible();
    // The record index is counted on first use and kept while the navigator moves forward.
    int32_t DynNb() final {
        if (!fPar) Resolve();
        if (fDynNb < 0) CountDynNb();
        return fDynNb;
    }
    void SetDynNb(int32_t v);
    // Moves to Offset in the navigator's paragraph with the record index DynNb the caller has found
    // already; the line is counted when it is asked for.
    void PlaceInPar(int32_t Offset, int32_t DynNb) {
        ParInfo* par = Par();
        fOffset = Offset;
        fPos = par->StartOffset + Offset;
        fDynNb = DynNb;
        fParLine = -1;
    }
    ParInfo* Par() final {
        if (!fPar) Resolve();
        return Fresh();
    }
    const DynInfoRec* GetpDynInfo() final {
        const int32_t nb = DynNb();
        if (nb > 0) return &fPar->ParExtra->DynCodes[nb - 1];
        return GetStartDynAttrib(*fPar);
    }
    DynInfoRec GetDynInfo() { return *GetpDynInfo(); }
    const DynInfoRec* pDynAttr() { return GetpDynInfo(); }
    DynInfoRec DynAttr() { return *GetpDynInfo(); }
    int32_t Context();
    TVelaFontStyles Style();
    // The character at the navigator: 13 at the paragraph end, 10 between the break's two halves.
    char16_t Text();
    uint8_t AnsiText() { return vmChar(Text()); }
    UnicodeString Line();
    UnicodeString Word();
    TLinesList& NavLines();

    bool AdjustRight() const { return fAdjustRight; }
    void SetAdjustRight(bool v) { fAdjustRight = v; }
    bool FreeOnDelete() const { return fFreeOnDelete; }
    void SetFreeOnDelete(bool v) { fFreeOnDelete = v; }

    // Dynamic records.
    void AddDyn(const DynInfoRec& rec);
    void RemoveDyn();
    // Moves past the records at the navigator's offset.
    void RightOfDyn() {
        int32_t nb = DynNb();
        const TDynInfoArray& d = GetDynArray(*fPar);
        const auto n = static_cast<int32_t>(d.size());
        while (nb < n && d[nb].DynOffset == fOffset) ++nb;
        fDynNb = nb;
    }
    bool AdvanceDyn();
    bool ForwardToDyn(int32_t Max);
    bool BackToDyn(int32_t Min);
    bool NextDyn();
    bool PreviousDyn();

    // Word motion; a character is tested as vmChar(ch).
    void ToPreviousWord(const TvmCharSet& Dels);
    void ToNextWord(const TvmCharSet& Dels);
    void ToEndOfWord(const TvmCharSet& Dels);
    void ToStartOfWord(const TvmCharSet& Dels);

    // Copies Len characters from the navigator into buffer (breaks as 13, 10) and a 0 after them.
    void GetTextBuf(char16_t* buffer, int32_t Len);

    // Folding of dynamic sections.
    bool GetCollapseLevels(int32_t& StartLevel, int32_t& EndLevel, int32_t& BarLevel);
    bool Collapse(bool DoOuterSection);
    bool Expand(bool DoOuterSection);
    bool ExpandAllLevels() final;

    tk::TNotifyEvent OnFree;

    bool fAdjustRight = false;
    // The owning control (the host whose store the navigator walks).
    IvmTextHost* fVMemo = nullptr;
    bool fFreeOnDelete = false;
    int32_t fExtra = 0;

private:
    TParagraphsList& List() const { return *fVMemo->IParList(); }
    void Resolve();
    // Counts the records before the offset into fDynNb.
    void CountDynNb();
    void Bind(int32_t parNb);
    // The bound record, its StartOffset and StartLine including every shift made since it was bound.
    ParInfo* Fresh() {
        TParagraphsList& list = List();
        if (fShiftGeneration != list.ShiftGeneration()) {
            fPar = list.Par(fParNb);
            fShiftGeneration = list.ShiftGeneration();
        }
        return fPar;
    }
    // Binds paragraph parNb and moves to the start of its line that carries number line (clamped
    // to the paragraph's lines).
    void BindLine(int32_t parNb, int32_t line);
    // Binds paragraph parNb and moves onto its dynamic record dynNb.
    void BindDyn(int32_t parNb, int32_t dynNb);
    bool InDels(const TvmCharSet& Dels) { return Dels[vmChar(Text())]; }
    int32_t FindSectionStart(int32_t level);
};

// Every navigator with a resolved paragraph, Pos >= pos and ParNumber <= parnb forgets its line and
// record index.
void InvalidateNavs(std::vector<TVelaNavigator*>& navs, int32_t pos, int32_t parnb);

// Makes the line records of a paragraph usable by a navigator: a paragraph not laid out yet is laid
// out when the control is not locked; one left without line records keeps the single line that
// covers it, as an unwrapped store holds.
void PrepareNavLines(IvmTextHost& memo, int32_t parNb);

} // namespace vela
