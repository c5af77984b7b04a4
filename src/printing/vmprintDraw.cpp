// Drawing printed pages: the text lines at computed character positions, headers and footers. Every
// position is computed in printer pixels and scaled by the zoom only when drawn, so the preview shows
// the characters where the printer puts them.
#include "VelaMemo/printing/vmprint.h"

#include "VelaMemo/toolkit/controls/Printers.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace vela {

namespace {

// Both -1 and clNone count as no colour, so callers can fall back to the font colour or draw
// without a background.
bool ColorSet(int32_t c) {
    return c != -1 && c != tk::clNone;
}

// The product is formed in double and rounded once: 0.5 inch at 600 pixels per inch gives 300.
int32_t Px(float inches, int32_t ppi) {
    return vmRound(double(inches) * ppi);
}

// The style bit a style code toggles.
uint8_t StyleCodeBit(char16_t c) {
    // A single bit comes back, so the caller can XOR it into a style. A character that is no style
    // code gives 0 and toggles nothing.
    switch (c) {
    case vmcBold:
        return 1u << vfsBold;
    case vmcItalic:
        return 1u << vfsItalic;
    case vmcUnderline:
        return 1u << vfsUnderline;
    case vmcHighlight:
        return 1u << vfsHighlight;
    case vmcAltFont:
        return 1u << vfsAltFont;
    default:
        return 0;
    }
}

// Advances of the measuring font on the measuring context, read 32 code points at a time on first
// use, and kept for every font used: a text that changes style often reads each font's advances once.
class TWidthCache {
public:
    // Use has to be called before the first Width, because the table pointer starts out null.
    explicit TWidthCache(tk::HDC dc) : fDC(dc) {}
    int32_t Width(char16_t c) {
        // The upper 11 bits choose one of 2048 blocks and the lower 5 the slot in it: 'A' (65) is
        // slot 1 of block 2, which covers 64 to 95. An empty block has not been read yet.
        std::vector<int32_t>& block = (*fTable)[c >> 5];
        if (block.empty()) Fill(c >> 5, block);
        return block[c & 0x1F];
    }
    // The measuring font is now font (selected on the measuring context).
    void Use(const tk::TFont& font) {
        // The pointer is kept, not a copy, so the font object must live as long as widths are
        // asked for. Tables are found by the logical font's value and sit on the heap, so fTable
        // stays valid when the vector grows.
        fFont = &font;
        for (auto& [f, table] : fTables)
            if (f == font.LogFont()) {
                fTable = table.get();
                return;
            }
        fTables.emplace_back(font.LogFont(), std::make_unique<TTable>());
        fTable = fTables.back().second.get();
    }

private:
    using TTable = std::array<std::vector<int32_t>, 2048>;
    void Fill(uint32_t n, std::vector<int32_t>& block) {
        // Giving the block its 32 entries also marks it as read, so Width does not ask for it
        // again.
        block.assign(32, 0);
        // Read with the measuring font, whatever the context has selected for drawing meanwhile.
        const tk::HFONT selected = fDC->State().Font;
        // Without a reference canvas this context is also the one drawn on and has the zoomed font
        // selected. That font is put back afterwards, or the next run would be drawn in the
        // measuring size.
        const bool other = selected != fFont->Handle();
        if (other) tk::SelectObject(fDC, fFont->Handle());
        tk::GetCharWidth32W(fDC, n << 5, (n << 5) + 31, block.data());
        if (other) tk::SelectObject(fDC, selected);
    }
    tk::HDC fDC;
    const tk::TFont* fFont = nullptr;
    TTable* fTable = nullptr;
    std::vector<std::pair<tk::TLogFont, std::unique_ptr<TTable>>> fTables;
};

// Scales a font for drawing at zoom: a font given by size keeps its size in points (corrected by
// the ratio of the measuring to the drawing resolution), one given by height keeps its pixels.
void ScaleFont(tk::TFont& f, float zoom, bool withReference, int32_t refRes, int32_t canvasRes) {
    // With a reference, 10 points at zoom 0.5, measured at 600 and drawn at 96 pixels per inch,
    // become 10 * 0.5 * 600 / 96 = 31 points. The lower bound of 1 keeps a small zoom from
    // rounding the size to 0.
    if (f.Height() < 1) {
        const int32_t size = f.Size();
        if (withReference) {
            f.SetPixelsPerInch(canvasRes);
            f.SetSize(std::max(1, vmRound(double(size) * zoom * refRes / std::max(canvasRes, 1))));
        } else {
            f.SetSize(std::max(1, vmRound(double(size) * zoom)));
        }
    } else {
        f.SetHeight(std::max(1, vmRound(double(f.Height()) * zoom)));
    }
}

} // namespace

// PageNo counts from 0. With 12 pages and a starting number of 5, the first page shows 5 for {p}
// and 16 for {pp}, the number of the last page.
UnicodeString TVelaMemoPrinter::HeaderFooterText(const UnicodeString& Text, int32_t PageNo) const {
    auto replace = [](UnicodeString s, const UnicodeString& key, const UnicodeString& value) {
        // The search goes on behind the inserted value, so a value that contained the key could
        // not make the loop endless.
        for (size_t at = s.find(key); at != UnicodeString::npos; at = s.find(key, at + value.size()))
            s.replace(at, key.size(), value);
        return s;
    };
    // The sums are formed in 64 bits, so a large starting number cannot overflow.
    auto num = [](int64_t n) {
        const std::string s = std::to_string(n);
        return UnicodeString(s.begin(), s.end());
    };
    // Replacing {p} first leaves {pp} alone, because the shorter key does not occur inside the
    // longer one.
    UnicodeString s = replace(Text, u"{p}", num(int64_t(PageNo) + fStartingPageNumber));
    return replace(s, u"{pp}", num(int64_t(fPageCount) + fStartingPageNumber - 1));
}

// Builds the box and the rule's height in printer pixels, less the offsets if asked for, scales
// them, and draws rule and text between SaveDC and RestoreDC so that the caller's pen, font and
// modes come back.
void TVelaMemoPrinter::DrawHeaderFooter(tk::TCanvas* sCanvas, tk::TCanvas* bufCanvas, int32_t PageNo,
                                        float sZoom, bool UseOffsets, bool sHeader) {
    if (!sCanvas) return;
    // A handler replaces the built-in drawing entirely, and it is called even when the header or
    // footer text is empty.
    if (OnDrawHeaderFooter) {
        OnDrawHeaderFooter(this, sHeader, sCanvas, PageNo, sZoom);
        return;
    }
    const UnicodeString& text = sHeader ? fHeader : fFooter;
    // Without text the rule is left out too.
    if (text.empty()) return;
    const double ox = UseOffsets ? fXStart : 0, oy = UseOffsets ? fYStart : 0;
    tk::TRect box;
    // A left margin of 1 inch at 600 pixels per inch and zoom 0.16 lands at 96; with an offset of
    // 100 pixels it lands at 80.
    box.Left = vmRound((double(fLeftMargin) * fXPPI - ox) * sZoom);
    box.Right = vmRound((double(fPageWidth) - Px(fRightMargin, fXPPI) - ox) * sZoom);
    tk::TFont font(sHeader ? *fHeaderFont : *fFooterFont);
    int32_t ruleY;
    if (sHeader) {
        box.Top = vmRound((double(fHeaderYPos) * fYPPI - oy) * sZoom);
        box.Bottom = vmRound((double(fTopMargin) * fYPPI - oy) * sZoom);
        // This is the middle between the lower edge of one text line and the box bottom: text
        // height 40, top 100 and bottom 200 give (140 + 200) / 2 = 170.
        ruleY = (vmRound(double(font.Size()) / 72 * fYPPI * sZoom) + box.Top + box.Bottom) / 2;
    } else {
        box.Top = vmRound((double(fPageHeight) - double(fFooterYPos) * fYPPI - oy) * sZoom);
        box.Bottom = vmRound((double(fPageHeight) - oy) * sZoom);
        // The footer's rule lies midway between the bottom margin's edge and the box top: edge
        // 6000 and top 6300 give 6150.
        ruleY = (vmRound((double(fPageHeight) - double(fBottomMargin) * fYPPI - oy) * sZoom) + box.Top) / 2;
    }
    tk::HDC dc = sCanvas->Handle();
    const int32_t saved = tk::SaveDC(dc);
    const float w = sHeader ? fHeaderLinewidth : fFooterLineWidth;
    // The width is in points: 0.5 at 600 pixels per inch and zoom 1 is a pen of 4 pixels. A thin
    // rule keeps at least one pixel, and a width of 0 draws none.
    if (w > 0) {
        tk::HPEN pen = tk::CreatePen(tk::PS_SOLID, std::max(1, vmRound(double(w) / 72 * fYPPI * sZoom)),
                                     tk::ColorToRGB(font.Color()));
        tk::SelectObject(dc, pen);
        tk::SetROP2(dc, tk::R2_COPYPEN);
        tk::MoveToEx(dc, box.Left, ruleY, nullptr);
        tk::LineTo(dc, box.Right, ruleY);
    }
    const int32_t canvasRes = std::max(1, tk::GetDeviceCaps(dc, tk::LOGPIXELSY));
    font.SetPixelsPerInch(canvasRes);
    // With a reference canvas the layout is in printer pixels, so the size also takes in the ratio
    // of printer to canvas resolution; without one the zoom alone counts.
    if (bufCanvas)
        font.SetSize(std::max(1, vmRound(double(font.Size()) * sZoom * fYPPI / canvasRes)));
    else if (sZoom != 1)
        font.SetSize(std::max(1, vmRound(double(font.Size()) * sZoom)));
    else
        font.SetSize(font.Size());
    tk::SelectObject(dc, font.Handle());
    tk::SetTextColor(dc, tk::ColorToRGB(fForceBlackText ? tk::clBlack : font.Color()));
    tk::SetBkMode(dc, tk::TRANSPARENT);
    tk::SetTextAlign(dc, tk::TA_LEFT);
    const UnicodeString s = HeaderFooterText(text, PageNo);
    const TAlignment a = sHeader ? fHeaderAlign : fFooterAlign;
    // Long text wraps at the box width, lines beyond the box height are still drawn, and an
    // ampersand prints as itself instead of underlining the next letter.
    const uint32_t flags = (a == taRightJustify ? tk::DT_RIGHT
                            : a == taCenter     ? tk::DT_CENTER
                                                : tk::DT_LEFT) |
                           tk::DT_NOCLIP | tk::DT_WORDBREAK | tk::DT_NOPREFIX;
    tk::DrawTextW(dc, s.c_str(), -1, &box, flags);
    tk::RestoreDC(dc, saved);
}

// Columns are filled one after the other. On page 2 with 2 columns of 50 lines, they begin at
// print lines (2 * 2 + 0) * 50 = 200 and 250.
void TVelaMemoPrinter::DrawPage(tk::TCanvas* sCanvas, tk::TCanvas* bufCanvas, int32_t PageNo, float sZoom) {
    if (!sCanvas || !fBufferMemo || PageNo < 0 || PageNo >= fPageCount) return;
    DrawHeaderFooter(sCanvas, bufCanvas, PageNo, sZoom, false, true);
    DrawHeaderFooter(sCanvas, bufCanvas, PageNo, sZoom, false, false);
    const double d = LineStep();
    const int32_t top = Px(fTopMargin, fYPPI), left = Px(fLeftMargin, fXPPI), c = ColumnStep();
    for (int32_t j = 0; j < fColumns; ++j) {
        // The product is formed in 64 bits; once a column would begin past the 32-bit range, the
        // later ones would too, so the loop ends.
        const int64_t f = (int64_t(PageNo) * fColumns + j) * fLinesPerPage;
        if (f > INT32_MAX) break;
        const int32_t last = int32_t(std::min<int64_t>(f + fLinesPerPage - 1, INT32_MAX));
        DrawLinesSpecial(sCanvas, bufCanvas, int32_t(f), last, float(left + int64_t(j) * c), float(top),
                         float(d), sZoom);
    }
}

// Takes an inclusive range of print lines and a position in unscaled printer pixels. Widths come
// from the reference canvas if there is one, while the drawing goes to sCanvas. Paragraph, line,
// style and attribute record are carried along from line to line, so the lines have to be visited
// in order.
void TVelaMemoPrinter::DrawLinesSpecial(tk::TCanvas* sCanvas, tk::TCanvas* bufCanvas, int32_t fl, int32_t ll,
                                        float sLeft, float sTop, float LineSpace, float sZoom) {
    if (!sCanvas || !fBufferMemo || !fBufMemoFormatted || fl < 0) return;
    TVelaMemo& buf = *fBufferMemo;
    TParagraphsList& pars = *buf.IParList();
    const int32_t total = pars.fTrueLineCount;

    // 1. The buffer lines.
    const int32_t first = PrintLineToMemoLine(fl);
    while (ll >= fl && PrintLineToMemoLine(ll) == INT32_MAX) --ll;
    const int32_t last = ll >= fl ? PrintLineToMemoLine(ll) : -1;

    // 2. The first line's paragraph.
    int32_t p = 0;
    if (first < total) {
        TVelaNavigator nav(&buf);
        nav.SetTrueLineNumber(first);
        p = nav.ParNumber();
    }
    // The handler runs before the test for an empty range, so it must cope with a last that is
    // less than first.
    if (OnDrawLine) OnDrawLine(sCanvas, bufCanvas, first, last, sLeft, sTop, LineSpace, sZoom);
    // 3.
    if (first >= total || last < first) return;

    tk::HDC dc = sCanvas->Handle();
    // Without a reference canvas both names mean the same context, which is then saved and
    // restored once.
    tk::HDC mdc = bufCanvas ? bufCanvas->Handle() : dc;
    const int32_t canvasRes = std::max(1, tk::GetDeviceCaps(dc, tk::LOGPIXELSY));
    const bool ref = bufCanvas != nullptr;
    const int32_t saved = tk::SaveDC(dc);
    const int32_t savedRef = ref ? tk::SaveDC(mdc) : 0;
    TWidthCache widths(mdc);

    // 4. The numbers font.
    tk::TFont numbersFont(fNumbersFontFromMemo ? *buf.Font() : *fNumbersFont);
    if (!fNumbersFontFromMemo) {
        numbersFont.SetPixelsPerInch(fYPPI);
        numbersFont.SetSize(numbersFont.Size());
    }
    ScaleFont(numbersFont, sZoom, ref, fYPPI, canvasRes);

    const bool staticFormat = buf.StaticFormat();
    const bool justified = buf.Justified();
    const TAlignment align = buf.Alignment();
    const uint8_t fontStyle = buf.Font()->Style().Bits();
    const int32_t W = fColumnWidth;
    const int32_t x0 = vmRound(sLeft);
    // On the printer (zoom 1) positions are whole pixels and are taken as they are.
    const bool unitZoom = sZoom == 1;
    // The test by cast lets whole values through at zoom 1; 10.5 does not survive the cast and
    // goes on to vmRound. The bounds keep the cast inside the range of int32_t.
    auto scaled = [&](double v) {
        if (unitZoom && v > -2e9 && v < 2e9) {
            const int32_t i = int32_t(v);
            if (double(i) == v) return i;
        }
        return vmRound(v * sZoom);
    };

    // Font and colour state.
    tk::TFont drawFont, measureFont;
    // The alternate font bit picks the base font and the low four bits become its style. The
    // measuring font is set up first and the zoomed drawing font derived from it is selected last,
    // so that it is the one left on the drawing context.
    auto setFont = [&](uint8_t e) {
        const tk::TFont& base = (e & (1u << vfsAltFont)) ? *buf.AltFontPtr() : *buf.Font();
        measureFont.Assign(base);
        measureFont.SetStyle(tk::TFontStyles::FromBits(e & 0x0F));
        if (ref) {
            measureFont.SetPixelsPerInch(fYPPI);
            measureFont.SetSize(measureFont.Size());
            tk::SelectObject(mdc, measureFont.Handle());
        } else {
            tk::SelectObject(dc, measureFont.Handle());
        }
        widths.Use(measureFont);
        drawFont.Assign(measureFont);
        ScaleFont(drawFont, sZoom, ref, fYPPI, canvasRes);
        tk::SelectObject(dc, drawFont.Handle());
    };
    // A record with bit 0x80 replaces the running style; otherwise the codes toggle against the
    // memo font, so a bold code in a bold font turns bold off. With both 0x18 bits set these are
    // cleared and 0x80 stays: 0x99 becomes 0x81, while 0x89 becomes 0x09.
    auto combine = [&](uint8_t s, const DynInfoRec& r) -> uint8_t {
        const uint8_t d = r.DynStyle;
        if (d & 0x80) return (d & 0x18) == 0x18 ? uint8_t(d & 0xA7) : uint8_t(d & 0x3F);
        return uint8_t(s ^ fontStyle);
    };
    // The foreground starts from the paragraph's colour or the font's, highlight overrides it, and
    // an active record overrides that where the paragraph has no colour of its own. A paragraph
    // background is not set here: it is painted as a band under the line.
    auto setColors = [&](const ParInfo& par, uint8_t e, const DynInfoRec& r) {
        const int32_t parFg = vmsGetParForegnd(par), parBg = vmsGetParBackgnd(par);
        int32_t fg = ColorSet(parFg) ? parFg : buf.Font()->Color();
        int32_t bg = -1;
        if (e & (1u << vfsHighlight)) fg = buf.HighlightColor(), bg = buf.HighlightBackgnd();
        // A record whose two colours are both 0 is taken as having none.
        if ((r.DynStyle & 0x80) && (r.Foregnd != 0 || r.Backgnd != 0)) {
            if (parFg == -1 && ColorSet(r.Foregnd)) fg = r.Foregnd;
            if (parBg == -1 && ColorSet(r.Backgnd)) bg = r.Backgnd;
        }
        tk::SetTextColor(dc, tk::ColorToRGB(fForceBlackText ? tk::clBlack : fg));
        if (ColorSet(bg)) {
            tk::SetBkMode(dc, tk::OPAQUE);
            tk::SetBkColor(dc, tk::ColorToRGB(bg));
        } else {
            tk::SetBkMode(dc, tk::TRANSPARENT);
        }
    };

    // 5. Metrics of the text font.
    tk::SetTextAlign(dc, tk::TA_BASELINE | tk::TA_UPDATECP);
    ParInfo* par = pars.Par(p);
    TLinesList lines;
    lines.LLPar = par;
    int32_t li = std::clamp(first - par->StartLine, 0, std::max(lines.Count() - 1, 0));
    // A copy is needed: for a paragraph without extension the pointer leads to a scratch line that
    // the next call overwrites.
    LineInfo L = *lines.GetLinesPointer(li);

    // 7. The initial style.
    uint8_t s = L.StartAttrib;
    const TDynInfoArray* dyn = &GetDynArray(*par);
    // ri is the index of the first record not yet in effect. With records at 0, 5 and 20 and a
    // line starting at 10, r is the second record and ri is 2.
    size_t ri = 0;
    const DynInfoRec* r = GetStartDynAttrib(*par);
    if (!r) r = &DefaultDynInfo;
    while (ri < dyn->size() && (*dyn)[ri].DynOffset <= L.Start) r = &(*dyn)[ri++];
    uint8_t e = combine(s, *r);
    setFont(e);
    tk::TEXTMETRICW tm;
    tk::GetTextMetricsW(dc, &tm);
    // Ascent and band height come from the first font and serve for the whole call, so a later
    // change of font does not move the baselines.
    const int32_t lineBox = tm.tmHeight + 1, ascent = tm.tmHeight - tm.tmDescent;
    setColors(*par, e, *r);

    int32_t parLen = GetParLength(*par);
    const char16_t* text = par->ParText ? par->ParText : u"";
    const int32_t parCount = pars.Count();

    auto numberText = [](int64_t n) {
        const std::string t = std::to_string(n) + ": ";
        return UnicodeString(t.begin(), t.end());
    };

    // 8. The lines.
    std::vector<int32_t> dx; // advances of a run, kept from run to run
    for (int32_t i = first; i <= last && i < total; ++i) {
        const int32_t y = vmRound((double(sTop) + double(i - first) * LineSpace) * sZoom);
        const int32_t baseline = y + ascent;
        const int32_t lineCount = lines.Count();
        const bool lastLineOfPar = li >= lineCount - 1;

        // 6. Numbers, right-aligned at the text's left edge.
        if (fParagraphNumbers || fLineNumbers) {
            UnicodeString nt;
            // Paragraph numbers win when both flags are set, and they appear on the first line of
            // a paragraph alone.
            if (fParagraphNumbers) {
                if (li == 0) nt = numberText(int64_t(fStartingParNumber) + fStartingLineNumber + p);
            } else {
                nt = numberText(int64_t(i) + fStartingLineNumber);
            }
            if (!nt.empty()) {
                tk::SelectObject(dc, numbersFont.Handle());
                // Colour and mode are put back afterwards because the runs set them only when they
                // change.
                const tk::COLORREF oldColor = tk::GetTextColor(dc);
                const int32_t oldMode = tk::SetBkMode(dc, tk::TRANSPARENT);
                tk::SetTextColor(dc, tk::ColorToRGB(fForceBlackText ? tk::clBlack : numbersFont.Color()));
                tk::TSize ext;
                tk::GetTextExtentPoint32W(dc, nt.c_str(), int32_t(nt.size()), &ext);
                tk::MoveToEx(dc, scaled(x0) - ext.cx, baseline, nullptr);
                tk::ExtTextOutW(dc, 0, 0, 0, nullptr, nt.c_str(), int32_t(nt.size()), nullptr);
                tk::SetTextColor(dc, oldColor);
                tk::SetBkMode(dc, oldMode);
                tk::SelectObject(dc, drawFont.Handle());
            }
        }

        // 8.1-8.3 Background band and alignment.
        int32_t left = scaled(x0);
        const int32_t R = x0 + W;
        const int32_t parBg = vmsGetParBackgnd(*par);
        if (ColorSet(parBg)) {
            const tk::TRect band(left, y, scaled(R), y + lineBox);
            tk::FillRect(dc, band, tk::CreateSolidBrush(tk::ColorToRGB(parBg)));
        }
        // A line whose justified part is empty, such as a paragraph's unstretched last line,
        // follows the alignment instead.
        const bool lineJustified = justified && L.Stop > L.JustifyStart;
        if (!lineJustified) {
            if (align == taRightJustify)
                left = scaled(double(R) - L.LineWidth);
            else if (align == taCenter)
                left = scaled(double((int64_t(x0) + R - L.LineWidth) / 2));
        }
        tk::MoveToEx(dc, left, baseline, nullptr);

        // 8.4 Justification.
        int32_t per = 0, rem = 0, acc = 0;
        const int32_t spaces = L.Spaces;
        if (justified && spaces >= 1) {
            const int32_t extra = W - L.LineWidth;
            per = extra / spaces;
            rem = extra % spaces;
            acc = rem / 2;
        }

        // 8.5 The runs.
        int32_t pos = L.Start;
        const int32_t stop = std::min(L.Stop, parLen);
        double x = x0;
        int32_t prev = scaled(x0);
        // Takes in the style codes at pos, which are skipped and not printed, and the records that
        // begin at or before it. Font and colours are touched only if something they depend on
        // changed, and e is replaced last because both tests compare with the old value.
        auto styleStep = [&] {
            uint8_t s2 = s;
            if (staticFormat)
                while (pos < stop && IsStyleCode(text[pos])) s2 ^= StyleCodeBit(text[pos++]);
            const DynInfoRec* r2 = r;
            while (ri < dyn->size() && (*dyn)[ri].DynOffset <= pos) r2 = &(*dyn)[ri++];
            if (s2 == s && r2 == r) return;
            s = s2;
            const uint8_t e2 = combine(s, *r2);
            const bool colours = ((e2 ^ e) & (1u << vfsHighlight)) || r2 != r;
            r = r2;
            if ((e2 ^ e) & ~(1u << vfsHighlight)) setFont(e2);
            if (colours) setColors(*par, e2, *r);
            e = e2;
        };
        // Bounds the number of turns, 328 for a line of 80 characters, so the loop ends whatever
        // the data holds.
        int32_t guard = 0;
        while (pos < stop && ++guard <= 4 * (stop - L.Start) + 8) {
            styleStep();
            if (pos >= stop) break;
            if (text[pos] == u'\t') {
                // A positive setting counts in space widths, a negative one in pixels, and 0 means
                // one space. The next stop lies strictly to the right: with stops every 80 pixels,
                // 100 goes to 160 and 160 goes to 240.
                const int32_t tabs = buf.TabStops();
                const int32_t t = tabs > 0 ? std::max(1, tabs * widths.Width(u' '))
                                           : (tabs < 0 ? -tabs : std::max(1, widths.Width(u' ')));
                x = x0 + (std::floor((x - x0) / t) + 1) * t;
                prev = scaled(x);
                tk::MoveToEx(dc, prev, baseline, nullptr);
                ++pos;
                continue;
            }
            int32_t end = stop;
            for (int32_t k = pos; k < stop; ++k)
                if (text[k] == u'\t' || (staticFormat && IsStyleCode(text[k]))) {
                    end = k;
                    break;
                }
            // The run also ends where the next record begins, but takes at least one character so
            // that the loop moves on.
            if (ri < dyn->size()) {
                const int32_t next = (*dyn)[ri].DynOffset; // packed: read by value
                end = std::min(end, std::max(pos + 1, next));
            }
            // Spaces at the end of a wrapped line are not drawn; on a paragraph's last line they
            // are kept.
            int32_t n = end - pos;
            if (end == L.Stop && !lastLineOfPar)
                while (n > 0 && text[pos + n - 1] == u' ') --n;
            dx.resize(size_t(std::max(n, 0)));
            // Each rounded position less the one before gives the advance, so errors do not add
            // up: four characters 8 wide at zoom 0.3 get 2, 3, 2 and 3, ending at 10, where
            // rounding singly would end at 8.
            for (int32_t k = 0; k < n; ++k) {
                const char16_t ch = text[pos + k];
                x += widths.Width(ch);
                if (ch == u' ' && justified && end > L.JustifyStart && spaces > 0) {
                    x += per;
                    acc += rem;
                    if (acc >= spaces) x += 1, acc -= spaces;
                }
                const int32_t now = scaled(x);
                dx[size_t(k)] = now - prev;
                prev = now;
            }
            if (n > 0) tk::ExtTextOutW(dc, 0, 0, 0, nullptr, text + pos, n, dx.data());
            pos = end;
        }

        // 8.6 The next line, or the next paragraph.
        if (lastLineOfPar) {
            // Records behind the last character are still taken in before moving on, because the
            // last one stays in effect in the next paragraph unless that has a start record of its
            // own.
            if (i == total - 1 || p + 1 >= parCount) break;
            while (ri < dyn->size()) r = &(*dyn)[ri++];
            const int32_t prevFg = vmsGetParForegnd(*par);
            ++p;
            par = pars.Par(p);
            lines.LLPar = par;
            li = 0;
            text = par->ParText ? par->ParText : u"";
            parLen = GetParLength(*par);
            dyn = &GetDynArray(*par);
            ri = 0;
            const DynInfoRec* sa = GetStartDynAttrib(*par);
            if (sa && sa != &DefaultDynInfo) r = sa;
            L = *lines.GetLinesPointer(0);
            s = L.StartAttrib;
            const uint8_t e2 = combine(s, *r);
            if ((e2 ^ e) & ~(1u << vfsHighlight)) setFont(e2);
            if (e2 != e || vmsGetParForegnd(*par) != prevFg) setColors(*par, e2, *r);
            e = e2;
        } else {
            // Inside a paragraph the style and the record simply run on, so neither is read again
            // from the new line.
            L = *lines.GetLinesPointer(++li);
        }
    }

    // 9.
    if (ref) tk::RestoreDC(mdc, savedRef);
    tk::RestoreDC(dc, saved);
}

} // namespace vela
