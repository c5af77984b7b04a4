// A bare host with a layout face measuring on a headless bitmap, loaded from a text and laid out
// paragraph by paragraph; helpers that read the line records back as text.
#pragma once

#include "VelaMemo/navigation_layout/DisplayCoords.h"
#include "VelaMemo/navigation_layout/Layout.h"
#include "VelaMemo/navigation_layout/MemoLayout.h"
#include "text_store/StoreTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vela::test {

// Headless metrics of the default font: 8 px, 4 px for "il.,':", 12 px for "mwMW", 0 below 32,
// +1 bold; line height 17, baseline 13, space width 8.
class TLayoutMemo : public TTestHost {
public:
    explicit TLayoutMemo(int32_t clientWidth = 200) : fBitmap(4, 4) {
        fScreenCanvas = &fBitmap.Canvas();
        fLineWidth = clientWidth;
        UpdateFontDependantFields();
    }
    tk::TBitmap fBitmap;
};

inline void Load(TTestHost& memo, const std::u16string& text, bool staticFormat = false) {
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

inline std::vector<LineInfo> LinesOf(TTestHost& memo, int32_t par) {
    TLinesList view;
    view.LLPar = memo.IParList()->getParPointers(par);
    std::vector<LineInfo> out;
    for (int32_t i = 0; i < view.Count(); ++i) out.push_back(*view.GetLinesPointer(i));
    return out;
}

// The lines of a paragraph as text joined by "|".
inline std::string Breaks(TTestHost& memo, int32_t par = 0) {
    const ParInfo* p = memo.IParList()->getParPointers(par);
    std::u16string out;
    for (const LineInfo& li : LinesOf(memo, par)) {
        if (!out.empty()) out += u'|';
        out.append(p->ParText ? p->ParText + li.Start : u"", static_cast<size_t>(li.Stop - li.Start));
    }
    return Utf8(out);
}

// Draws display line `line` of paragraph par as painting does, on a recording context with the
// control's font: from the line's start at x 0, justification set at the line start (or again after
// its last tab) with the extra of the client width, each tab moving the current point to its stop,
// the blanks that end a wrapped line not drawn. Returns each drawn character's offset and left edge.
std::vector<std::pair<int32_t, int32_t>> PaintedCharX(TLayoutMemo& memo, int32_t par, int32_t line);

// Random paragraphs, widths and settings laid out on the control's canvas: lines are contiguous and
// within the wrap limit unless they hold one unbreakable character, writing DisplayX with the value
// read lands on the same column, and painting puts each character where DisplayX says. face, when
// not empty, is the font the control lays out in.
void CheckRandomLayouts(uint32_t seed, int32_t rounds, const UnicodeString& face = u"");

} // namespace vela::test
