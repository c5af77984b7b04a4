/*
 * Converts between a navigator's place in the text and pixel coordinates, in both directions. The
 * x conversions walk one display line with TLineWalk, which tracks the font, style codes, tabs and
 * justification, while y comes from the uniform line height. Reading x measures whole runs;
 * setting x goes character by character to find the nearest column. When both coordinates are set,
 * the line must be chosen first, because the x walk works on the navigator's current line.
 */
#include "VelaMemo/navigation_layout/DisplayCoords.h"

#include "VelaMemo/navigation_layout/MemoLayout.h"

#include <algorithm>

namespace vela {

namespace {

// What reading and hit-testing share about one display line.
struct TLineWalk {
    IvmTextHost& memo;
    TVelaMemoLayout& lay;
    ParInfo* par;
    LineInfo li;
    const char16_t* text;
    const TDynInfoArray& dyn;
    const DynInfoRec* startDyn;
    tk::TCanvas* canvas;
    tk::HDC dc;
    bool staticFormat;
    int32_t maxOneShot;

    TVelaFontStyles st;
    int32_t dn = 0; // records at or before the walk position
    TvmExtStyle fontExt = 0xFF;

    // Justification: the extra pixels of the line over its justified spaces, shared as painting does.
    bool justifyShares = false;
    tk::TJustifyShares shares;

    TLineWalk(TVelaNavigator& nav, TVelaMemoLayout& l)
        : memo(*nav.fVMemo), lay(l), par(nav.Par()), li(*nav.NavLines().GetLinesPointer(nav.ParLine())),
          text(par->ParText ? par->ParText : u""), dyn(GetDynArray(*par)), startDyn(GetStartDynAttrib(*par)),
          canvas(l.LayoutCanvas()), dc(canvas ? canvas->Handle() : nullptr),
          staticFormat(memo.IParList()->StaticFormat()), maxOneShot(std::max(l.fMaxOneShotChars, 1)),
          st(li.StartAttrib) {
        // Entries at or before the line start are passed first, so the first character is measured
        // in its own font.
        PassDyn(li.Start);
        SetFont();
        if (lay.fJustified && li.Spaces >= 1) {
            justifyShares = true;
            // Pixels left over in the line: width 500, margins 10 and 20 and text 450 leave 20 to
            // share among the spaces.
            shares = tk::TJustifyShares(lay.fLineWidth - lay.fLeftMargin - lay.fRightMargin - li.LineWidth,
                                        li.Spaces);
        }
    }

    // A justified line is laid out from the left margin whatever the alignment.
    bool LineJustified() const { return lay.fJustified && li.JustifyStart < li.Stop; }
    // Origin of the line's text in text coordinates (before horizontal scrolling).
    int32_t Origin() const {
        // The free width beside the text. With width 500, margins 10 and 20 and text 270, d is
        // 200: the origin is 210 right-aligned and 110 centred.
        const int32_t d = lay.fLineWidth - lay.fRightMargin - li.LineWidth - lay.fLeftMargin;
        if (LineJustified()) return lay.fLeftMargin;
        switch (memo.Alignment()) {
        case taRightJustify:
            return d + lay.fLeftMargin;
        case taCenter:
            return d / 2 + lay.fLeftMargin;
        default:
            return lay.fLeftMargin;
        }
    }

    // dn only moves forward, so a walk must ask for positions in ascending order. True means the
    // governing entry changed and the font may have to follow.
    bool PassDyn(int32_t p) {
        bool moved = false;
        while (dn < static_cast<int32_t>(dyn.size()) && dyn[dn].DynOffset <= p) ++dn, moved = true;
        return moved;
    }
    void SetFont() {
        const uint8_t ds = dn > 0 ? dyn[dn - 1].DynStyle : startDyn->DynStyle;
        // Highlighting is masked out, so a change in it alone does not set up the font again.
        const TvmExtStyle ext = lay.AttrToExtFontStyles(st, ds) & ~vmesHighlight;
        if (ext == fontExt || !canvas) return;
        fontExt = ext;
        lay.SetupFont(canvas->Font(), ext);
    }
    int32_t Width(const char16_t* s, int32_t n) const { return dc ? GetTextWidth(dc, s, n, maxOneShot) : 0; }
    // A positive setting counts space widths, a negative one is pixels: 8 with 7-pixel spaces
    // gives 56, -40 gives 40. Zero gives 0, which callers must test before dividing.
    int32_t TabStep() const { return lay.fTabStops > 0 ? lay.fTabStops * lay.fSpaceWidth : -lay.fTabStops; }
    // The share of the next justified space.
    int32_t Share() { return shares.Next(); }
    // Ask for a share once per such space and from left to right, since each Share call moves on
    // to the next.
    bool JustifiedSpace(int32_t p) const { return justifyShares && text[p] == u' ' && p >= li.JustifyStart; }
    bool Code(char16_t c) const { return staticFormat && IsStyleCode(c); }
};

int32_t TextLength(IvmTextHost& memo) {
    return memo.IParList()->fTextLen;
}

TVelaMemoLayout& Layout(TVelaNavigator& nav) {
    TVelaMemoLayout* lay = nav.fVMemo ? nav.fVMemo->HostLayout() : nullptr;
    if (!lay) throw tk::Exception(u"Internal VelaMemo error");
    return *lay;
}

} // namespace

int32_t DisplayX(TVelaNavigator& Nav) {
    TVelaMemoLayout& lay = Layout(Nav);
    const int32_t col = Nav.Col();
    TLineWalk walk(Nav, lay);
    const LineInfo& li = walk.li;
    // A column beyond the line is measured as the line end.
    const int32_t end = std::min(li.Start + col, li.Stop);
    int32_t W = 0, E = 0;
    int32_t run = li.Start;
    // Adds the pending run to W. It must be called before the font changes, as those characters
    // belong to the old one.
    auto flush = [&](int32_t to) {
        W += walk.Width(walk.text + run, to - run);
        run = to;
    };
    for (int32_t p = li.Start; p < end;) {
        if (walk.PassDyn(p)) {
            flush(p);
            walk.SetFont();
        }
        const char16_t c = walk.text[p];
        if (c == u'\t') {
            flush(p);
            const int32_t step = walk.TabStep();
            // Moves to the next stop, even from exactly on one: with step 56, both 56 and 60
            // become 112.
            if (step > 0) W = (W / step + 1) * step;
            run = ++p;
        } else if (walk.Code(c)) {
            flush(p);
            XORStyleCode(walk.st, c);
            walk.SetFont();
            run = ++p;
        } else if (walk.JustifiedSpace(p)) {
            flush(p);
            // Only the extra goes into E; the space itself stays in the pending run and is
            // measured with it.
            E += walk.Share();
            ++p;
        } else {
            ++p;
        }
    }
    flush(end);
    const int32_t R = W + E - lay.fDisplayLeft;
    return walk.Origin() + R;
}

// Walks until x lies left of a character's middle, so a click picks the nearer edge. With origin 0
// and 10-pixel characters, xs 12 stops at the second one (middle 15) and gives column 1; xs 17
// gives column 2.
void SetDisplayX(TVelaNavigator& Nav, int32_t x) {
    TVelaMemoLayout& lay = Layout(Nav);
    TLineWalk walk(Nav, lay);
    const LineInfo& li = walk.li;
    const int32_t origin = walk.Origin();
    const int32_t xs = x + lay.fDisplayLeft;
    int32_t X0 = origin;
    int32_t c = -1, w = 0;
    int32_t p = li.Start;
    char16_t prev = 0; // 0: the next character is measured alone
    for (;;) {
        X0 += w;
        w = 0;
        while (p < li.Stop && walk.Code(walk.text[p])) {
            XORStyleCode(walk.st, walk.text[p]);
            // Style codes have no width but still count as columns.
            ++c;
            ++p;
            prev = 0;
        }
        // A new entry may change the font, so the next character must not be measured as a pair
        // with the previous one.
        if (walk.PassDyn(p)) prev = 0;
        walk.SetFont();
        if (p >= li.Stop) break;
        const char16_t ch = walk.text[p];
        if (ch == u'\t') {
            // Tab stops count from the line's origin, as painting draws them.
            const int32_t step = walk.TabStep();
            if (step > 0) w = ((X0 - origin) / step + 1) * step - (X0 - origin);
            prev = 0;
        } else {
            if (prev) {
                const char16_t pair[2] = {prev, ch};
                // The pair's width less the first character's includes any kerning between them,
                // closer to how DisplayX measures whole runs.
                w = walk.Width(pair, 2) - walk.Width(pair, 1);
            } else {
                w = walk.Width(&ch, 1);
            }
            if (walk.JustifiedSpace(p)) w += walk.Share();
            prev = ch;
        }
        ++c;
        ++p;
        if (p >= li.Stop || xs < X0 + w / 2) break;
    }
    // Right of the middle means the column after the character. On an empty line c is still -1,
    // and becomes 0 here or through the max below.
    if (xs >= X0 + w / 2) ++c;
    Nav.SetCol(std::max(c, 0));
}

int32_t DisplayY(TVelaNavigator& Nav) {
    TVelaMemoLayout& lay = Layout(Nav);
    return Nav.VisibleLineNumber() * lay.fLineHeight + lay.fLineBase - lay.fTopOrigin;
}

void SetDisplayY(TVelaNavigator& Nav, int32_t y) {
    TVelaMemoLayout& lay = Layout(Nav);
    // 64-bit, so adding the scroll origin to an extreme y cannot overflow.
    const int64_t at = int64_t(y) + lay.fTopOrigin;
    const int64_t lh = std::max(lay.fLineHeight, 1);
    if (at < int64_t(Nav.fVMemo->IParList()->fVisibleLineCount) * lh) {
        const int64_t line = at / lh;
        if (line < 0) throw tk::ERangeError();
        Nav.SetVisibleLineNumber(static_cast<int32_t>(line));
    } else {
        Nav.SetPos(TextLength(*Nav.fVMemo));
    }
}

tk::TPoint DisplayPos(TVelaNavigator& Nav) {
    const int32_t x = DisplayX(Nav);
    return {x, DisplayY(Nav)};
}

void SetDisplayPos(TVelaNavigator& Nav, tk::TPoint p) {
    TVelaMemoLayout& lay = Layout(Nav);
    const int64_t line = (int64_t(p.y) + lay.fTopOrigin) / std::max(lay.fLineHeight, 1);
    // Below the last line the end of the text is taken and p.x is ignored.
    if (line >= Nav.fVMemo->IParList()->fVisibleLineCount) {
        Nav.SetPos(TextLength(*Nav.fVMemo));
        return;
    }
    // Unlike SetDisplayY, a point above the text is clamped to the first line.
    Nav.SetVisibleLineNumber(static_cast<int32_t>(std::max<int64_t>(line, 0)));
    SetDisplayX(Nav, p.x);
}

int32_t DisplayWidth(TVelaNavigator& Nav) {
    TVelaMemoLayout& lay = Layout(Nav);
    // At the paragraph end there is no character to measure.
    if (Nav.ParOffset() >= GetParLength(*Nav.Par())) return 0;
    // Moves the caller's Nav past the entries at its position, so the style read below is that of
    // the character that follows.
    Nav.RightOfDyn();
    tk::TCanvas* canvas = lay.LayoutCanvas();
    if (!canvas || !canvas->Handle()) return 0;
    lay.SetupFont(canvas->Font(), lay.AttrToExtFontStyles(Nav.Style(), Nav.GetpDynInfo()->DynStyle));
    const char16_t ch = Nav.Text();
    return GetTextWidth(canvas->Handle(), &ch, 1, 1);
}

} // namespace vela
