// The layout face of the control, and the line records a navigator reads from a paragraph not yet
// laid out.
#include "VelaMemo/navigation_layout/MemoLayout.h"

#include "VelaMemo/navigation_layout/Layout.h"
#include "VelaMemo/navigation_layout/Navigator.h"

#include <algorithm>
#include <climits>

namespace vela {

TVelaMemoLayout::TVelaMemoLayout() = default;
TVelaMemoLayout::~TVelaMemoLayout() = default;

TvmExtStyle TVelaMemoLayout::AttrToExtFontStyles(TVelaFontStyles StaticAttrib, uint8_t DynAttrib) {
    if (DynAttrib & vmdsActive) {
        // Strikeout and highlight together stand for the wavy underline.
        if ((DynAttrib & 0x18) == 0x18) return DynAttrib & (0x07 | vmesAltFont | vmesWavy);
        return DynAttrib & 0x3F;
    }
    // A static code toggles an element against the font's own style.
    return static_cast<TvmExtStyle>((StaticAttrib ^ MemoFont().Style().Bits()) & 0x3F);
}

void TVelaMemoLayout::SetupFont(tk::TFont& AFont, TvmExtStyle Style) {
    const tk::TFont& from = (Style & vmesAltFont) ? fAltFont : MemoFont();
    const tk::TFontStyles style = tk::TFontStyles::FromBits(Style & vmesFontMask);
    tk::TLogFont want = from.LogFont();
    want.Style = style;
    if (AFont.LogFont() == want && AFont.Color() == from.Color()) return; // already set up

    AFont.Assign(from);
    AFont.SetStyle(style);
}

void TVelaMemoLayout::UpdateFontDependantFields() {
    tk::TCanvas* canvas = LayoutCanvas();
    if (!canvas || !canvas->Handle()) return;
    canvas->SetFont(MemoFont());
    tk::TEXTMETRICW tm;
    tk::GetTextMetricsW(canvas->Handle(), &tm);
    if (fLineHeightSetting <= 0)
        fLineHeight = tm.tmHeight + 1;
    else
        fLineHeight = fLineHeightSetting;
    // Line positions must fit in 32 bits: visible lines times height stays below 2^31.
    const int32_t visible = LayoutHost().IParList()->fVisibleLineCount;
    if (visible > 65535) fLineHeight = std::min(std::max(INT_MAX / visible, 1), fLineHeight);
    const int32_t leading = std::max(tm.tmInternalLeading, 0);
    const int32_t bound = tm.tmHeight - leading - tm.tmDescent;
    fLineBase = fLineHeight - tm.tmDescent - (fLineHeight - tm.tmHeight + 1) / 2;
    if (fLineBase < bound) {
        fLineBase = fLineHeight - leading;
        if (fLineBase < bound) fLineBase = fLineHeight;
    }
    fLineDescent = fLineBase + tm.tmDescent;
    fSpaceWidth = canvas->TextWidth(u" ");
    fMaxOneShotChars = tm.tmMaxCharWidth < 1 ? 256 : 16384 / tm.tmMaxCharWidth;
    fWavyLineAmplitude = SpecUnderlineWidth() * 3 / 2 + 1;
    fWavyLinePos = fLineDescent;
    if (fWavyLinePos >= fLineHeight - fWavyLineAmplitude) fWavyLinePos = fLineHeight - fWavyLineAmplitude - 1;
}

bool TVelaMemoLayout::FormatPar(int32_t ParNb) {
    tk::TCanvas* canvas = LayoutCanvas();
    if (!canvas || !canvas->Handle()) return false;
    IvmTextHost& memo = LayoutHost();
    TParagraphsList& list = *memo.IParList();
    ParInfo* par = list.getParPointers(ParNb);
    int32_t first = 0, last = 0, change = 0, count = 0;
    ReformatParP(memo, canvas, true, LayoutWidth(), par, ParNb, first, last, true, fRunningSpaceWidth,
                 fSpaceKern, change, count);
    if (change != 0) {
        list.fTrueLineCount += change;
        if (!par->ParState.Contains(vmpHidden)) {
            list.fVisibleLineCount += change;
            list.UpdateLines(ParNb + 1, change);
            if (fMaxLineNumber > par->StartLine) fMaxLineNumber += change;
        }
    }
    InvalidateNavs(memo.INavigators(), par->StartOffset, ParNb);
    return true;
}

// A paragraph that is not laid out yet is laid out when the control can measure and no update is
// open; otherwise it keeps the one line that covers it, as an unwrapped store holds.
void PrepareNavLines(IvmTextHost& memo, int32_t parNb) {
    TVelaMemoLayout* lay = memo.HostLayout();
    ParInfo& par = *memo.IParList()->getParPointers(parNb);
    if (lay && memo.LockedCount() == 0 && !par.ParState.Contains(vmpFormatted) && lay->FormatPar(parNb))
        return;
    if (!par.HasExtra() || !par.ParExtra->Lines.empty()) return;
    LineInfo& line = par.ParExtra->FirstLine;
    line.Start = 0;
    line.Stop = par.ParExtra->ParLength;
}

} // namespace vela
