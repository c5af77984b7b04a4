// A control with a layout face measuring on a headless bitmap, loaded from a text and laid out
// paragraph by paragraph; helpers that read the line records back as text.
#pragma once

#include "control/VelaMemo.h"
#include "highlighting/MemoKeys.h"
#include "navigation_layout/DisplayCoords.h"
#include "navigation_layout/Layout.h"
#include "navigation_layout/MemoLayout.h"
#include "text_store/StoreTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vela::test {

// Headless metrics of the default font: 8 px, 4 px for "il.,':", 12 px for "mwMW", 0 below 32,
// +1 bold; line height 17, baseline 13, space width 8.
class TLayoutMemo : public TVelaMemo, public TVelaMemoLayout {
public:
    explicit TLayoutMemo(int32_t clientWidth = 200) : fBitmap(4, 4) {
        fScreenCanvas = &fBitmap.Canvas();
        fLineWidth = clientWidth;
        UpdateFontDependantFields();
        SetApplyKeyWords(false);
    }
    tk::TBitmap fBitmap;
};

inline void Load(TVelaMemo& memo, const std::u16string& text, bool staticFormat = false) {
    LoadText(memo, text, staticFormat);
}

// Lays out every paragraph as the control's formatting step does: start lines follow the line counts.
inline void LayoutAll(TLayoutMemo& memo) {
    TParagraphsList& list = *memo.IParList();
    int32_t line = 0;
    for (int32_t p = 0; p < list.Count(); ++p) {
        ParInfo* par = list.getParPointers(p);
        par->StartLine = line;
        int32_t first = 0, last = 0, change = 0, count = 0;
        ReformatParP(memo, memo.LayoutCanvas(), p == 0, memo.LayoutWidth(), par, p, first, last, true,
                     memo.fRunningSpaceWidth, memo.fSpaceKern, change, count);
        line += count;
    }
    list.fTrueLineCount = list.fVisibleLineCount = line;
}

inline std::vector<LineInfo> LinesOf(TVelaMemo& memo, int32_t par) {
    TLinesList view;
    view.LLPar = memo.IParList()->getParPointers(par);
    std::vector<LineInfo> out;
    for (int32_t i = 0; i < view.Count(); ++i) out.push_back(*view.GetLinesPointer(i));
    return out;
}

// The lines of a paragraph as text joined by "|".
inline std::string Breaks(TVelaMemo& memo, int32_t par = 0) {
    const ParInfo* p = memo.IParList()->getParPointers(par);
    std::u16string out;
    for (const LineInfo& li : LinesOf(memo, par)) {
        if (!out.empty()) out += u'|';
        out.append(p->ParText ? p->ParText + li.Start : u"", static_cast<size_t>(li.Stop - li.Start));
    }
    return Utf8(out);
}

} // namespace vela::test
