// The layout face of the editor control: the settings line layout and display coordinates read, the
// font-dependent fields, the extended style of a run and the font set-up for it, the widest-line
// bookkeeping and the canvas layout measures on. The control inherits it and names itself as its host.
#pragma once

#include "VelaMemo/navigation_layout/TextHost.h"
#include "VelaMemo/navigation_layout/TextMetrics.h"
#include "VelaMemo/text_store/VMSupport.h"
#include "VelaMemo/toolkit/graphics/Graphics.h"

#include <cstdint>
#include <vector>

namespace vela {

class TVelaMemoLayout {
public:
    TVelaMemoLayout();
    virtual ~TVelaMemoLayout();
    TVelaMemoLayout(const TVelaMemoLayout&) = delete;
    TVelaMemoLayout& operator=(const TVelaMemoLayout&) = delete;

    // Plain settings: the control's property setters add the re-layout and repaint they need.
    int32_t ColumnWrap() const { return fColumnWrap; }
    void SetColumnWrap(int32_t v) { fColumnWrap = v; }
    int32_t LeftMargin() const { return fLeftMargin; }
    void SetLeftMargin(int32_t v) { fLeftMargin = v; }
    int32_t RightMargin() const { return fRightMargin; }
    void SetRightMargin(int32_t v) { fRightMargin = v; }
    // Above 0: a stop every TabStops space widths; below 0: every -TabStops pixels; 0: no stops.
    int32_t TabStops() const { return fTabStops; }
    void SetTabStops(int32_t v) { fTabStops = v; }
    bool Justified() const { return fJustified; }
    void SetJustified(bool v) { fJustified = v; }
    // Extra characters after which a line may wrap.
    const UnicodeString& WordWrapChars() const { return fWordWrapChars; }
    void SetWordWrapChars(const UnicodeString& v) { fWordWrapChars = v; }
    tk::TFont& AltFont() { return fAltFont; }
    void SetAltFont(const tk::TFont& v) { fAltFont.Assign(v); }

    int32_t SpaceWidth() const { return fSpaceWidth; }
    int32_t MaxOneShotChars() const { return fMaxOneShotChars; }
    int32_t LineHeightRT() const { return fLineHeight; }
    int32_t LineBase() const { return fLineBase; }
    int32_t TopOrigin() const { return fTopOrigin; }
    int32_t LeftOrigin() const { return fDisplayLeft; }

    // The control's own font (the one its Font property holds).
    virtual tk::TFont& MemoFont() { return fMemoFont; }
    // The canvas layout and display coordinates measure on: the external canvas while one is set,
    // else the control's own (none without a window).
    virtual tk::TCanvas* LayoutCanvas() { return fCanvas ? fCanvas : fScreenCanvas; }
    // The width lines are laid out in: the external canvas's while it is set, else the client width.
    int32_t LayoutWidth() const { return fCanvas ? fW : fLineWidth; }
    // Width of the special (wavy) underline pen.
    virtual int32_t SpecUnderlineWidth() { return 1; }

    // With an active dynamic attribute its style wins (bits 3 and 4 together meaning a wavy
    // underline); otherwise a static style toggles the control font's own style.
    TvmExtStyle AttrToExtFontStyles(TVelaFontStyles StaticAttrib, uint8_t DynAttrib);
    // AFont takes the alternate font's or the control font's attributes, then bits 0-3 of Style as
    // its style; highlight and the wavy underline are the painter's.
    virtual void SetupFont(tk::TFont& AFont, TvmExtStyle Style);
    // Line height, baseline, descent, space width, measuring piece length and wavy-line placement,
    // from the control's font on the layout canvas.
    void UpdateFontDependantFields();

    // Lays out one paragraph completely on the layout canvas, keeping the start lines of the later
    // paragraphs and the store's line counts in step. False when there is no canvas to measure on.
    bool FormatPar(int32_t ParNb);
    // Called before paragraph ParNb is laid out: the widths of its lines are about to change.
    virtual void ParLaidOut(int32_t ParNb) { (void)ParNb; }

    // Settings.
    int32_t fColumnWrap = 0;
    int32_t fLeftMargin = 8;
    int32_t fRightMargin = 8;
    int32_t fTabStops = 8;
    bool fJustified = false;
    UnicodeString fWordWrapChars;
    tk::TFont fAltFont;
    tk::TFont fMemoFont;
    int32_t fLineHeightSetting = 0; // 0: automatic

    // Font-dependent fields.
    int32_t fLineHeight = 1;
    int32_t fLineBase = 0;
    int32_t fLineDescent = 0;
    int32_t fSpaceWidth = 1;
    int32_t fMaxOneShotChars = 4096;
    int32_t fWavyLinePos = 0;
    int32_t fWavyLineAmplitude = 1;
    // Space metrics of the last font layout set, kept between consecutive paragraphs.
    int32_t fRunningSpaceWidth = 1;
    int32_t fSpaceKern = 0;

    // Display state.
    int32_t fLineWidth = 0; // client width
    int32_t fTopOrigin = 0;
    int32_t fDisplayLeft = 0;
    tk::TCanvas* fCanvas = nullptr;       // external canvas (printing, preview), not owned
    int32_t fW = 0;                       // its width
    tk::TCanvas* fScreenCanvas = nullptr; // the window's measuring canvas, not owned

    // Widest line found so far and, when not wrapping (or wrapping at a column), the StartLine of its
    // paragraph; -1 means it must be recomputed.
    int32_t fMaxLineWidth = 0;
    int32_t fMaxLineNumber = -1;

    // Scratch of the layout: the new line records of the paragraph being laid out.
    std::vector<LineInfo> fNewLines;

protected:
    // The host whose store this face lays out.
    virtual IvmTextHost& LayoutHost() = 0;
};

} // namespace vela
