// A position in the paragraph store as the edit primitive moves it: the resolved paragraph, offset,
// line and record index, and the few lookups that resolve them. The navigator is the one kind of
// position; the store only reaches it through this face.
#pragma once

#include "VelaMemo/text_store/VMSupport.h"

#include <cstdint>

namespace vela {

class TvmStorePos : public tk::TObject {
public:
    int32_t Pos() const { return fPos; }
    virtual void SetPos(int32_t a) = 0;
    virtual int32_t ParNumber() = 0;
    virtual int32_t ParOffset() = 0;
    virtual int32_t ParLine() = 0;
    virtual int32_t DynNb() = 0;
    virtual ParInfo* Par() = 0;
    virtual const DynInfoRec* GetpDynInfo() = 0;
    // Opens every folded section the position stands in; true when one was folded.
    virtual bool ExpandAllLevels() = 0;

    // Takes Pos, the paragraph, its index, line, offset and record index of source.
    void CopyPosition(const TvmStorePos& source) {
        fPos = source.fPos;
        fPar = source.fPar;
        fShiftGeneration = source.fShiftGeneration;
        if (fNavLines) fNavLines->LLPar = fPar;
        fParNb = source.fParNb;
        fParLine = source.fParLine;
        fOffset = source.fOffset;
        fDynNb = source.fDynNb;
    }

    int32_t fPos = 0;
    ParInfo* fPar = nullptr;
    int32_t fParNb = -1;
    int32_t fOffset = -1;
    int32_t fDynNb = -1;
    int32_t fParLine = -1;
    TLinesList* fNavLines = nullptr;

protected:
    TvmStorePos() = default;
    uint32_t fShiftGeneration = 0; // of the store when fPar was last taken
};

} // namespace vela
