/*
 * Provides GDI-style drawing functions over TDeviceContext. Each context carries a state with the
 * selected objects, colours, origin, clip and text settings; the free functions read or change it,
 * move logical coordinates to device coordinates with ToDevice and leave the pixels to the
 * context's device methods. Text is measured through a small per-context cache of font measures,
 * which feeds extents, DrawTextW layout and the runs built by ExtTextOutW. The clip is held in
 * device coordinates, and code that changes it must call ClipChanged afterwards.
 */
#include "VelaMemo/toolkit/graphics/DeviceContext.h"

#include "VelaMemo/toolkit/graphics/GraphicsBackend.h"

#include <algorithm>
#include <utility>

namespace tk {

// ---- objects ------------------------------------------------------------------------------------

HFONT CreateFontIndirectW(const TLogFont& font) {
    // Fonts, pens and brushes are immutable shared objects. A context holds its own reference, so
    // an object lives on while selected even if its creator drops it.
    return std::make_shared<const TFontObject>(font);
}
HPEN CreatePen(int32_t style, int32_t width, COLORREF color) {
    return CreatePenIndirect(TLogPen{style, width, color});
}
HPEN CreatePenIndirect(const TLogPen& pen) {
    return std::make_shared<const TPenObject>(pen);
}
HBRUSH CreateSolidBrush(COLORREF color) {
    return CreateBrushIndirect(TLogBrush{BS_SOLID, color});
}
HBRUSH CreateBrushIndirect(const TLogBrush& brush) {
    return std::make_shared<const TBrushObject>(brush);
}

HFONT DefaultFont() {
    // Created on first use and shared by all contexts.
    static const HFONT font = CreateFontIndirectW(TLogFont{});
    return font;
}
HPEN DefaultPen() {
    static const HPEN pen = CreatePen(PS_SOLID, 1, 0);
    return pen;
}
HBRUSH DefaultBrush() {
    static const HBRUSH brush = CreateSolidBrush(0xFFFFFF);
    return brush;
}

// ---- regions ------------------------------------------------------------------------------------

TRegion::TRegion(const TRect& r) {
    // A region is a list of non-empty rectangles that do not overlap; an empty rectangle gives the
    // empty list, and the other methods keep to this rule.
    if (!r.IsEmpty()) fRects.push_back(r);
}

bool TRegion::Contains(int32_t x, int32_t y) const {
    for (const TRect& r : fRects)
        if (r.Contains({x, y})) return true;
    return false;
}

TRect TRegion::Bounds() const {
    TRect b;
    // Starts from an empty rectangle, which the union ignores.
    for (const TRect& r : fRects) b = UnionRect(b, r);
    return b;
}

void TRegion::Intersect(const TRect& clip) {
    std::vector<TRect> out;
    for (const TRect& r : fRects) {
        TRect i = IntersectRect(r, clip);
        // Empty results are dropped, so an empty list remains the sign of an empty region.
        if (!i.IsEmpty()) out.push_back(i);
    }
    fRects = std::move(out);
}

// Cuts every rectangle into at most four pieces around the hole.
void TRegion::Subtract(const TRect& hole) {
    if (hole.IsEmpty()) return;
    std::vector<TRect> out;
    for (const TRect& r : fRects) {
        TRect i = IntersectRect(r, hole);
        if (i.IsEmpty()) {
            out.push_back(r);
            continue;
        }
        // The pieces above and below take the full width, those at the sides only the height of
        // the hole, so none overlap. {0,0,10,10} without {3,3,6,6} leaves {0,0,10,3}, {0,6,10,10},
        // {0,3,3,6} and {6,3,10,6}. A rectangle fully inside the hole leaves nothing.
        if (r.Top < i.Top) out.push_back({r.Left, r.Top, r.Right, i.Top});
        if (i.Bottom < r.Bottom) out.push_back({r.Left, i.Bottom, r.Right, r.Bottom});
        if (r.Left < i.Left) out.push_back({r.Left, i.Top, i.Left, i.Bottom});
        if (i.Right < r.Right) out.push_back({i.Right, i.Top, r.Right, i.Bottom});
    }
    fRects = std::move(out);
}

void TRegion::Unite(const TRect& r) {
    if (r.IsEmpty()) return;
    // Cutting r out first keeps the rectangles free of overlap when r is added whole.
    Subtract(r);
    fRects.push_back(r);
}

void TRegion::Offset(int32_t dx, int32_t dy) {
    for (TRect& r : fRects) r.Offset(dx, dy);
}

int32_t TRegion::Kind() const {
    // Goes by the number of rectangles, so two that touch and form one larger rectangle still
    // count as complex.
    return fRects.empty() ? NULLREGION : fRects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// ---- justification ------------------------------------------------------------------------------

TJustifyShares::TJustifyShares(int32_t extra, int32_t breaks) {
    // Without breaks nothing is handed out and Next answers 0.
    if (breaks <= 0) return;
    fBreaks = fLeft = breaks;
    // Spreads extra pixels evenly over the breaks: each gets the quotient, and the remainder is
    // dealt out one by one through an accumulator that starts half full. For 11 pixels over 4
    // breaks the quotient is 2, the remainder 3 and the start 1, giving shares of 3, 2, 3 and 3.
    fPer = extra / breaks;
    fRem = extra % breaks;
    fAcc = fRem / 2;
}

int32_t TJustifyShares::Next() {
    if (fLeft <= 0) return 0;
    --fLeft;
    int32_t share = fPer;
    // Each overflow of the accumulator hands out one pixel of the remainder. The position is kept
    // between calls, so a line drawn in several runs continues the same distribution.
    fAcc += fRem;
    if (fAcc >= fBreaks) {
        fAcc -= fBreaks;
        ++share;
    }
    return share;
}

// ---- the device context -------------------------------------------------------------------------

TDeviceContext::TDeviceContext() {
    fState.Font = tk::DefaultFont();
    fState.Pen = tk::DefaultPen();
    fState.Brush = tk::DefaultBrush();
}

TDeviceContext::~TDeviceContext() = default;

int32_t TDeviceContext::Save() {
    // The whole state is copied, clip and remaining justification included. The returned level
    // counts from 1.
    fSaved.push_back(fState);
    return int32_t(fSaved.size());
}

bool TDeviceContext::Restore(int32_t level) {
    int32_t count = int32_t(fSaved.size());
    // Negative levels count back from the latest save: with 3 saved, -1 means level 3 and -3 level
    // 1. Level 0 and levels beyond the stack are refused.
    if (level < 0) level = count + 1 + level;
    if (level < 1 || level > count) return false;
    fState = fSaved[size_t(level - 1)];
    // Drops the restored level together with all saved after it.
    fSaved.resize(size_t(level - 1));
    // The restored state may carry another clip, so the device has to be told.
    ClipChanged();
    return true;
}

int32_t TDeviceContext::DeviceCaps(int32_t index) const {
    TRect b = DeviceBounds();
    switch (index) {
    case HORZRES:
    case PHYSICALWIDTH:
        return b.Width();
    case VERTRES:
    case PHYSICALHEIGHT:
        return b.Height();
    case LOGPIXELSX:
    case LOGPIXELSY:
        return GraphicsBackend().ScreenPixelsPerInch();
    case HORZSIZE:
        // Millimetres at 96 pixels per inch, 25.4 / 96 in whole numbers: 1920 pixels give 508. The
        // resolution reported for LOGPIXELSX does not enter here.
        return b.Width() * 254 / 960;
    case VERTSIZE:
        return b.Height() * 254 / 960;
    case BITSPIXEL:
        return 32;
    default:
        return 0;
    }
}

// Fonts are immutable and held by their entry, so an entry whose font is the one selected is its
// measures; a new object with the same logical font (a style set back) takes the entry over. The
// backend is the one in use when the font was last selected for measuring.
TDeviceContext::TFontMeasures& TDeviceContext::FindMeasures() const {
    const TFontObject* font = fState.Font.get();
    const TGraphicsBackend* backend = &GraphicsBackend();
    constexpr size_t kept = 8;
    // Entries are ordered from least to most recently used, so the search starts at the likely
    // end.
    for (size_t i = fMeasures.size(); i-- > 0;) {
        TFontMeasures& m = *fMeasures[i];
        // The cheap pointer comparison comes first; the logical fonts are compared only when it
        // fails. Measures from another backend are not reused.
        if (m.Backend != backend || (m.Font.get() != font && !(m.Font->LogFont == font->LogFont))) continue;
        m.Font = fState.Font;
        // Moves the hit to the end and shifts the later ones down: hitting A in A, B, C gives B,
        // C, A. Only the owning pointers move, so the address of each entry stays the same.
        std::rotate(fMeasures.begin() + ptrdiff_t(i), fMeasures.begin() + ptrdiff_t(i) + 1, fMeasures.end());
        return *(fMeasured = fMeasures.back().get());
    }
    // The list is full, so the least recently used entry goes; references to its measures end
    // here.
    if (fMeasures.size() >= kept) fMeasures.erase(fMeasures.begin());
    auto m = std::make_unique<TFontMeasures>();
    m->Font = fState.Font;
    m->Backend = backend;
    m->Metrics = backend->FontMetrics(font->LogFont);
    // -1 marks a width not yet measured. The table covers the first 256 characters until a higher
    // one is asked for.
    m->Advances.assign(256, -1);
    fMeasures.push_back(std::move(m));
    return *(fMeasured = fMeasures.back().get());
}

int32_t TDeviceContext::Advance(TFontMeasures& m, char16_t c) const {
    // Grows once to cover all 16-bit units. This can move the table, so pointers taken from it
    // earlier have to be fetched again, as TextWidth does.
    if (c >= m.Advances.size()) m.Advances.resize(0x10000, -1);
    int32_t& a = m.Advances[c];
    // The backend is asked on first need and the answer stays in the table through the reference
    // a.
    if (a < 0) m.Backend->MeasureChars(m.Font->LogFont, &c, 1, &a);
    return a;
}

namespace {

bool IsSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// Units the backend measures together from text[i], a surrogate: 2 for a pair, else 1.
int32_t SurrogateUnits(const char16_t* text, int32_t i, int32_t count) {
    // The check against count keeps a pair cut off by the end of the text from being read beyond
    // it.
    return text[i] < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF ? 2 : 1;
}

} // namespace

// A surrogate pair is measured as one character by the backend, never from the table.
void TDeviceContext::MeasureChars(const char16_t* text, int32_t count, int32_t* advances) const {
    TFontMeasures& m = Measures();
    for (int32_t i = 0; i < count; ++i) {
        const char16_t c = text[i];
        if (!IsSurrogate(c)) {
            advances[i] = Advance(m, c);
            continue;
        }
        const int32_t n = SurrogateUnits(text, i, count);
        // The backend writes one advance for each unit passed, so a pair fills two entries, and
        // the loop then skips its second half.
        m.Backend->MeasureChars(m.Font->LogFont, text + i, n, advances + i);
        i += n - 1;
    }
}

int32_t TDeviceContext::TextWidth(const char16_t* text, int32_t count) const {
    TFontMeasures& m = Measures();
    const int32_t* table = m.Advances.data();
    int32_t width = 0;
    for (int32_t i = 0; i < count; ++i) {
        const char16_t c = text[i];
        // Fast path: characters below 256 that are already measured are read straight from the
        // table without a call.
        if (c < 256 && table[c] >= 0) {
            width += table[c];
        } else if (!IsSurrogate(c)) {
            width += Advance(m, c);
            // Advance may have enlarged the table and moved it.
            table = m.Advances.data();
        } else {
            // Zeroed because a lone surrogate fills only the first entry, yet both are added.
            int32_t pair[2] = {0, 0};
            const int32_t n = SurrogateUnits(text, i, count);
            m.Backend->MeasureChars(m.Font->LogFont, text + i, n, pair);
            width += pair[0] + pair[1];
            i += n - 1;
        }
    }
    return width;
}

const TEXTMETRICW& TDeviceContext::TextMetrics() const {
    return Measures().Metrics;
}

TRect TDeviceContext::ToDevice(const TRect& r) const {
    TRect d = r;
    // The mapping is a pure shift without scaling, so widths and heights are the same in logical
    // and device units.
    d.Offset(fState.Origin.x, fState.Origin.y);
    return d;
}

int32_t TDeviceContext::JustifyAdvances(const char16_t* text, int32_t count, int32_t* advances,
                                        bool consume) {
    // With consume the shares come out of the context's own state, so the next run goes on where
    // this one stopped; otherwise a copy is used up and the state stays as it was.
    TJustifyShares copy = fState.Justify;
    TJustifyShares& shares = consume ? fState.Justify : copy;
    int32_t added = 0;
    for (int32_t i = 0; i < count && shares.BreaksLeft() > 0; ++i) {
        // Only spaces count as breaks. The loop ends once the announced number of breaks is used,
        // and later spaces keep their normal width.
        if (text[i] != u' ') continue;
        const int32_t share = shares.Next();
        advances[i] += share;
        added += share;
    }
    return added;
}

int32_t TDeviceContext::JustifyExtent(const char16_t* text, int32_t count) const {
    // Works on a copy, so measuring does not use up breaks that the later output needs.
    TJustifyShares shares = fState.Justify;
    int32_t added = 0;
    for (int32_t i = 0; i < count && shares.BreaksLeft() > 0; ++i)
        if (text[i] == u' ') added += shares.Next();
    return added;
}

// ---- measuring ----------------------------------------------------------------------------------

namespace {

std::vector<int32_t> Advances(HDC dc, const char16_t* text, int32_t count, bool justify, bool consume) {
    // A count of zero or less gives an empty vector.
    std::vector<int32_t> adv(size_t(std::max(count, 0)), 0);
    if (count > 0) {
        dc->MeasureChars(text, count, adv.data());
        if (justify) dc->JustifyAdvances(text, count, adv.data(), consume);
    }
    return adv;
}

int32_t Sum(const std::vector<int32_t>& v) {
    int32_t s = 0;
    for (int32_t a : v) s += a;
    return s;
}

} // namespace

bool GetTextExtentPoint32W(HDC dc, const char16_t* text, int32_t count, TSize* size) {
    // Null text is accepted with count 0; the extent is then 0 wide but still one line high.
    if (!dc || !size || count < 0 || (count > 0 && !text)) return false;
    size->cx = dc->TextWidth(text, count);
    // Adds what the justification would give the spaces, to match what ExtTextOutW will draw.
    if (dc->State().Justify.BreaksLeft() > 0) size->cx += dc->JustifyExtent(text, count);
    size->cy = dc->TextMetrics().tmHeight;
    return true;
}

bool GetTextExtentPointW(HDC dc, const char16_t* text, int32_t count, TSize* size) {
    return GetTextExtentPoint32W(dc, text, count, size);
}

bool GetCharWidth32W(HDC dc, uint32_t first, uint32_t last, int32_t* widths) {
    if (!dc || !widths || last < first || last > 0xFFFF) return false;
    std::u16string chars;
    // The 32-bit counter lets the loop end when last is 0xFFFF; a char16_t would wrap around to 0.
    // Both ends of the range are included, so widths needs last - first + 1 entries.
    for (uint32_t c = first; c <= last; ++c) chars.push_back(char16_t(c));
    dc->MeasureChars(chars.data(), int32_t(chars.size()), widths);
    return true;
}

bool GetTextMetricsW(HDC dc, TEXTMETRICW* tm) {
    if (!dc || !tm) return false;
    *tm = dc->TextMetrics();
    return true;
}

// ---- text output --------------------------------------------------------------------------------

bool ExtTextOutW(HDC dc, int32_t x, int32_t y, uint32_t options, const TRect* rect, const char16_t* text,
                 int32_t count, const int32_t* dx) {
    // Resolves alignment, justification and origin, then passes a finished run in device
    // coordinates to DrawTextRun.
    if (!dc || count < 0 || (count > 0 && !text)) return false;
    auto& st = dc->State();
    TTextRun run;
    run.Text = text;
    run.Count = count;
    run.Metrics = dc->TextMetrics();
    run.Font = st.Font->LogFont;
    run.TextColor = st.TextColor & 0xFFFFFF;
    run.BkColor = st.BkColor & 0xFFFFFF;
    run.OpaqueBackground = st.BkMode == OPAQUE;
    // Advances from the caller are taken as they are and use up no justification; computed ones
    // consume the breaks of the context.
    if (dx)
        run.Dx.assign(dx, dx + count);
    else
        run.Dx = Advances(dc, text, count, true, true);
    run.Width = Sum(run.Dx);

    const bool updateCP = st.TextAlign & TA_UPDATECP;
    // With TA_UPDATECP the x and y arguments are ignored and the text starts at the current
    // position.
    TPoint ref = updateCP ? st.CurrentPos : TPoint(x, y);
    int32_t left = ref.x;
    // TA_CENTER includes the bit of TA_RIGHT and so serves as the mask for horizontal alignment.
    // Centred at 100, a run 30 wide starts at 85.
    switch (st.TextAlign & TA_CENTER) {
    case TA_RIGHT:
        left = ref.x - run.Width;
        break;
    case TA_CENTER:
        left = ref.x - run.Width / 2;
        break;
    default:
        break;
    }
    int32_t top = ref.y;
    // TA_BASELINE includes the bit of TA_BOTTOM and works as the vertical mask in the same way. y
    // then names the baseline, the bottom or, by default, the top of the line.
    switch (st.TextAlign & TA_BASELINE) {
    case TA_BASELINE:
        top = ref.y - run.Metrics.tmAscent;
        break;
    case TA_BOTTOM:
        top = ref.y - run.Metrics.tmHeight;
        break;
    default:
        break;
    }
    if (updateCP) {
        // The position moves to the far end of the text: right for left-aligned text, left for
        // right-aligned. Centred text leaves it in place.
        switch (st.TextAlign & TA_CENTER) {
        case TA_RIGHT:
            st.CurrentPos.x = left;
            break;
        case TA_CENTER:
            break;
        default:
            st.CurrentPos.x = left + run.Width;
            break;
        }
    }

    TPoint dev = dc->ToDevice(TPoint(left, top));
    run.Left = dev.x;
    run.Top = dev.y;
    run.Baseline = dev.y + run.Metrics.tmAscent;
    run.X.resize(size_t(count));
    int32_t cx = dev.x;
    // Turns advances into the left edge of each unit: from 10, advances of 5, 7 and 6 give 10, 15
    // and 22.
    for (int32_t i = 0; i < count; ++i) {
        run.X[size_t(i)] = cx;
        cx += run.Dx[size_t(i)];
    }
    // Filling and clipping are independent options over the same rectangle; without either one
    // rect has no effect.
    if (rect && (options & ETO_OPAQUE)) run.OpaqueRect = dc->ToDevice(*rect);
    if (rect && (options & ETO_CLIPPED)) run.ClipRect = dc->ToDevice(*rect);
    dc->DrawTextRun(run);
    return true;
}

bool TextOutW(HDC dc, int32_t x, int32_t y, const char16_t* text, int32_t count) {
    return ExtTextOutW(dc, x, y, 0, nullptr, text, count, nullptr);
}

namespace {

// One output line of DrawTextW. The width is kept from the line breaking for alignment and for the
// size that DT_CALCRECT reports.
struct TDrawLine {
    std::u16string Text;
    int32_t Width = 0;
};

int32_t MeasureString(HDC dc, const std::u16string& s) {
    return dc->TextWidth(s.data(), int32_t(s.size()));
}

// Removes the "&" prefix marks: "&&" stands for one "&".
std::u16string StripPrefixes(const std::u16string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // The mark is skipped and the next character taken as it is, even if it is another mark:
        // "&Save && Quit" becomes "Save & Quit". A lone mark at the very end is dropped.
        if (s[i] == u'&' && i + 1 < s.size())
            ++i;
        else if (s[i] == u'&')
            continue;
        out.push_back(s[i]);
    }
    return out;
}

std::u16string ExpandTabs(HDC dc, const std::u16string& s) {
    std::u16string out;
    // Tab stops lie every eight average character widths; the minimum of 1 keeps the division
    // below defined.
    const int32_t stop = std::max(1, 8 * dc->TextMetrics().tmAveCharWidth);
    const int32_t spaceWidth = std::max(1, MeasureString(dc, u" "));
    for (char16_t c : s) {
        if (c != u'\t') {
            out.push_back(c);
            continue;
        }
        int32_t w = MeasureString(dc, out);
        // The next stop strictly to the right: at width 70 with stops every 64 the target is 128.
        int32_t target = (w / stop + 1) * stop;
        // Adds at least one space, then more while another still fits. From 70 to 128 with spaces
        // 5 wide, 11 spaces reach 125, and a twelfth would pass the stop.
        do out.push_back(u' ');
        while (MeasureString(dc, out) + spaceWidth <= target);
    }
    return out;
}

// Breaks a paragraph at spaces so that each line fits width; a word wider than the line stays whole.
void WrapParagraph(HDC dc, const std::u16string& par, int32_t width, std::vector<TDrawLine>& lines) {
    size_t pos = 0;
    // Runs at least once, so an empty paragraph still produces one empty line.
    do {
        size_t lineEnd = pos, next = pos;
        size_t i = pos;
        while (i < par.size()) {
            size_t wordEnd = i;
            while (wordEnd < par.size() && par[wordEnd] != u' ') ++wordEnd;
            // Measures the whole line from its start, with the spaces between words. At 10 units
            // per character and a width of 55, "aa bb cc" keeps "aa bb" at 50 and breaks before
            // "cc", which would make 80.
            std::u16string candidate = par.substr(pos, wordEnd - pos);
            // The test on lineEnd lets the first word in unmeasured, so each pass makes progress
            // even when that word is too wide.
            if (lineEnd > pos && MeasureString(dc, candidate) > width) break;
            lineEnd = wordEnd;
            i = wordEnd;
            while (i < par.size() && par[i] == u' ') ++i;
            // The next line starts behind the spaces, so those at a break belong to neither line.
            next = i;
        }
        if (lineEnd == pos && next == pos) next = par.size(), lineEnd = par.size();
        std::u16string text = par.substr(pos, lineEnd - pos);
        lines.push_back({text, MeasureString(dc, text)});
        pos = next;
    } while (pos < par.size());
}

} // namespace

int32_t DrawTextW(HDC dc, const char16_t* text, int32_t count, TRect* rect, uint32_t format) {
    if (!dc || !rect || (count != 0 && !text)) return 0;
    // A negative count means that the text ends with a null character.
    std::u16string all = count < 0 ? std::u16string(text) : std::u16string(text, size_t(count));
    // Marks are removed before tabs are expanded, since tab stops depend on the width of the text
    // that is really shown.
    if (!(format & DT_NOPREFIX)) all = StripPrefixes(all);
    if (format & DT_EXPANDTABS) all = ExpandTabs(dc, all);

    std::vector<TDrawLine> lines;
    if (format & DT_SINGLELINE) {
        // Each line break character turns into its own space, so CR LF gives two.
        for (char16_t& c : all)
            if (c == u'\r' || c == u'\n') c = u' ';
        lines.push_back({all, MeasureString(dc, all)});
    } else {
        size_t start = 0;
        for (;;) {
            size_t brk = all.find_first_of(u"\r\n", start);
            std::u16string par =
                all.substr(start, brk == std::u16string::npos ? std::u16string::npos : brk - start);
            // Wrapping uses the width that rect has on entry, also with DT_CALCRECT, so the caller
            // must set it beforehand.
            if (format & DT_WORDBREAK)
                WrapParagraph(dc, par, rect->Width(), lines);
            else
                lines.push_back({par, MeasureString(dc, par)});
            if (brk == std::u16string::npos) break;
            start = brk + 1;
            // CR LF counts as one break.
            if (all[brk] == u'\r' && start < all.size() && all[start] == u'\n') ++start;
            // A break at the very end opens no further line: "a\n" has one line, "a\n\n" two.
            if (start >= all.size()) break;
        }
    }

    const TEXTMETRICW& tm = dc->TextMetrics();
    const int32_t lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    const int32_t textHeight = lineHeight * int32_t(lines.size());
    int32_t maxWidth = 0;
    for (const TDrawLine& l : lines) maxWidth = std::max(maxWidth, l.Width);

    // Only measures: the top-left corner stays, the other corner is moved to fit the text, and
    // nothing is drawn.
    if (format & DT_CALCRECT) {
        rect->Right = rect->Left + maxWidth;
        rect->Bottom = rect->Top + textHeight;
        return textHeight;
    }

    int32_t y = rect->Top;
    // Vertical centring and bottom alignment apply to single-line text only; several lines start
    // at the top.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->Top + (rect->Height() - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect->Bottom - lineHeight;
    }
    auto& st = dc->State();
    const uint32_t savedAlign = st.TextAlign;
    // The positions below are top-left corners, so the caller's alignment, TA_UPDATECP included,
    // must not act on them; it is put back at the end.
    st.TextAlign = TA_LEFT | TA_TOP;
    const uint32_t options = (format & DT_NOCLIP) ? 0u : uint32_t(ETO_CLIPPED);
    for (const TDrawLine& l : lines) {
        int32_t x = rect->Left;
        if (format & DT_CENTER)
            x = rect->Left + (rect->Width() - l.Width) / 2;
        else if (format & DT_RIGHT)
            x = rect->Right - l.Width;
        ExtTextOutW(dc, x, y, options, rect, l.Text.data(), int32_t(l.Text.size()), nullptr);
        y += lineHeight;
    }
    st.TextAlign = savedAlign;
    return textHeight;
}

// ---- state --------------------------------------------------------------------------------------

uint32_t SetTextAlign(HDC dc, uint32_t align) {
    if (!dc) return 0;
    // Like the other setters here, returns the former value so that the caller can restore it.
    return std::exchange(dc->State().TextAlign, align & TA_MASK);
}
uint32_t GetTextAlign(HDC dc) {
    return dc ? dc->State().TextAlign : 0;
}

bool SetTextJustification(HDC dc, int32_t extra, int32_t breakCount) {
    if (!dc) return false;
    // Replaces whatever shares are left from the line before; a break count of 0 ends
    // justification.
    dc->State().Justify = TJustifyShares(extra, breakCount);
    return true;
}

int32_t SetBkMode(HDC dc, int32_t mode) {
    // Unknown modes are refused with 0 and the current one stays.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    return std::exchange(dc->State().BkMode, mode);
}
int32_t GetBkMode(HDC dc) {
    return dc ? dc->State().BkMode : 0;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    // No stored colour can equal this value, because the top byte is cleared on setting.
    if (!dc) return 0xFFFFFFFF;
    return std::exchange(dc->State().TextColor, color & 0xFFFFFF);
}
COLORREF GetTextColor(HDC dc) {
    return dc ? dc->State().TextColor : 0xFFFFFFFF;
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
    if (!dc) return 0xFFFFFFFF;
    return std::exchange(dc->State().BkColor, color & 0xFFFFFF);
}
COLORREF GetBkColor(HDC dc) {
    return dc ? dc->State().BkColor : 0xFFFFFFFF;
}

int32_t SetROP2(HDC dc, int32_t rop2) {
    if (!dc || rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
    return std::exchange(dc->State().Rop2, rop2);
}
int32_t GetROP2(HDC dc) {
    return dc ? dc->State().Rop2 : 0;
}

// ---- lines and fills ----------------------------------------------------------------------------

bool MoveToEx(HDC dc, int32_t x, int32_t y, TPoint* previous) {
    if (!dc) return false;
    if (previous) *previous = dc->State().CurrentPos;
    // Stored in logical coordinates; the origin is added only when a line is drawn.
    dc->State().CurrentPos = {x, y};
    return true;
}

bool GetCurrentPositionEx(HDC dc, TPoint* pos) {
    if (!dc || !pos) return false;
    *pos = dc->State().CurrentPos;
    return true;
}

bool LineTo(HDC dc, int32_t x, int32_t y) {
    if (!dc) return false;
    auto& st = dc->State();
    // A null pen draws nothing, but the position still moves to the end point.
    if (st.Pen->LogPen.Style != PS_NULL)
        dc->DrawDeviceLine(dc->ToDevice(st.CurrentPos), dc->ToDevice(TPoint(x, y)), st.Pen->LogPen, st.Rop2);
    st.CurrentPos = {x, y};
    return true;
}

bool Rectangle(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!dc) return false;
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    auto& st = dc->State();
    const TLogPen& pen = st.Pen->LogPen;
    // A pen of width 0 draws one pixel wide; 0 here stands for no outline at all.
    const int32_t w = pen.Style == PS_NULL ? 0 : std::max(pen.Width, 1);
    const TRect outer = dc->ToDevice(TRect(left, top, right, bottom));
    // The interior lies within the pen's line (a null pen leaves the last row and column undrawn).
    TRect inner = w ? TRect(outer.Left + w, outer.Top + w, outer.Right - w, outer.Bottom - w)
                    : TRect(outer.Left, outer.Top, outer.Right - 1, outer.Bottom - 1);
    if (st.Brush->LogBrush.Style != BS_NULL && !inner.IsEmpty())
        dc->FillDeviceRect(inner, st.Brush->LogBrush.Color, st.Rop2);
    if (!w) return true;
    // The opposite borders meet or overlap, for example at height 3 with a pen 2 wide, so the pen
    // colour covers everything. The interior was empty and has not been filled.
    if (outer.Width() <= 2 * w || outer.Height() <= 2 * w) {
        dc->FillDeviceRect(outer, pen.Color, st.Rop2);
        return true;
    }
    // Dash styles take effect only at width 1; wider pens are drawn solid. The side bars leave out
    // the corners, so no pixel is painted twice, which would show with raster operations such as
    // XOR.
    if (pen.Style == PS_SOLID || pen.Style == PS_INSIDEFRAME || w > 1) {
        dc->FillDeviceRect({outer.Left, outer.Top, outer.Right, outer.Top + w}, pen.Color, st.Rop2);
        dc->FillDeviceRect({outer.Left, outer.Bottom - w, outer.Right, outer.Bottom}, pen.Color, st.Rop2);
        dc->FillDeviceRect({outer.Left, outer.Top + w, outer.Left + w, outer.Bottom - w}, pen.Color, st.Rop2);
        dc->FillDeviceRect({outer.Right - w, outer.Top + w, outer.Right, outer.Bottom - w}, pen.Color,
                           st.Rop2);
        return true;
    }
    // Right and Bottom lie just outside the rectangle, so the dashed outline runs along the last
    // column and row inside it.
    const int32_t r = outer.Right - 1, b = outer.Bottom - 1;
    dc->DrawDeviceLine({outer.Left, outer.Top}, {r, outer.Top}, pen, st.Rop2);
    dc->DrawDeviceLine({r, outer.Top}, {r, b}, pen, st.Rop2);
    dc->DrawDeviceLine({r, b}, {outer.Left, b}, pen, st.Rop2);
    dc->DrawDeviceLine({outer.Left, b}, {outer.Left, outer.Top}, pen, st.Rop2);
    return true;
}

bool FillRect(HDC dc, const TRect& rect, const HBRUSH& brush) {
    if (!dc || !brush) return false;
    if (brush->LogBrush.Style != BS_NULL)
        dc->FillDeviceRect(dc->ToDevice(rect), brush->LogBrush.Color, R2_COPYPEN);
    return true;
}

bool FrameRect(HDC dc, const TRect& r, const HBRUSH& brush) {
    if (!dc || !brush) return false;
    if (brush->LogBrush.Style == BS_NULL || r.IsEmpty()) return true;
    const TRect d = dc->ToDevice(r);
    const COLORREF c = brush->LogBrush.Color;
    dc->FillDeviceRect({d.Left, d.Top, d.Right, d.Top + 1}, c, R2_COPYPEN);
    dc->FillDeviceRect({d.Left, d.Bottom - 1, d.Right, d.Bottom}, c, R2_COPYPEN);
    // The sides leave out the corner pixels already covered by the top and bottom lines.
    dc->FillDeviceRect({d.Left, d.Top + 1, d.Left + 1, d.Bottom - 1}, c, R2_COPYPEN);
    dc->FillDeviceRect({d.Right - 1, d.Top + 1, d.Right, d.Bottom - 1}, c, R2_COPYPEN);
    return true;
}

bool InvertRect(HDC dc, const TRect& rect) {
    if (!dc) return false;
    // R2_NOT flips the pixels and ignores the colour, so a second call on the same rectangle
    // restores them.
    dc->FillDeviceRect(dc->ToDevice(rect), 0, R2_NOT);
    return true;
}

bool PatBlt(HDC dc, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rop) {
    if (!dc) return false;
    TRect dest = dc->ToDevice(Bounds(x, y, w, h));
    // BlitImage expects a source image; a pattern fill has none, so a blank one of the same size
    // is passed along with the brush colour.
    TImageData none(std::max(w, 0), std::max(h, 0), 0);
    dc->BlitImage(dest, none, {0, 0, none.Width, none.Height}, rop, dc->State().Brush->LogBrush.Color);
    return true;
}

bool StretchBlt(HDC dest, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t sx, int32_t sy,
                int32_t sw, int32_t sh, uint32_t rop) {
    // Negative sizes are refused, so mirrored copies are not drawn.
    if (!dest || !src || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return false;
    TRect srcDev = src->ToDevice(Bounds(sx, sy, sw, sh));
    // Without scaling a direct copy between the devices is tried first; if it is declined, the
    // pixels are read out and blitted below.
    if (w == sw && h == sh && dest->CopyDeviceRect(dest->ToDevice(Bounds(x, y, w, h)), *src, srcDev, rop))
        return true;
    TImageData pixels = src->ReadPixels(srcDev);
    dest->BlitImage(dest->ToDevice(Bounds(x, y, w, h)), pixels, {0, 0, sw, sh}, rop,
                    dest->State().Brush->LogBrush.Color);
    return true;
}

bool BindBitmapDC(HDC bitmap, HDC dest, int32_t x, int32_t y) {
    return bitmap && dest && bitmap->BindDevice(*dest, dest->ToDevice(TPoint(x, y)));
}

void UnbindBitmapDC(HDC bitmap) {
    if (bitmap) bitmap->UnbindDevice();
}

bool BitBlt(HDC dest, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t sx, int32_t sy,
            uint32_t rop) {
    // Without a source only the brush and the destination can take part, which is what PatBlt
    // handles.
    if (!src) return PatBlt(dest, x, y, w, h, rop);
    return StretchBlt(dest, x, y, w, h, src, sx, sy, w, h, rop);
}

COLORREF GetPixel(HDC dc, int32_t x, int32_t y) {
    if (!dc) return 0xFFFFFFFF;
    TPoint d = dc->ToDevice(TPoint(x, y));
    // Bounds and clip are both tested in device coordinates; a point outside either gives
    // 0xFFFFFFFF, which no real colour equals.
    if (!dc->DeviceBounds().Contains(d)) return 0xFFFFFFFF;
    const auto& clip = dc->State().Clip;
    if (clip && !clip->Contains(d.x, d.y)) return 0xFFFFFFFF;
    return dc->GetDevicePixel(d.x, d.y) & 0xFFFFFF;
}

COLORREF SetPixel(HDC dc, int32_t x, int32_t y, COLORREF color) {
    if (!dc) return 0xFFFFFFFF;
    TPoint d = dc->ToDevice(TPoint(x, y));
    dc->FillDeviceRect({d.x, d.y, d.x + 1, d.y + 1}, color & 0xFFFFFF, R2_COPYPEN);
    // Reads the pixel back, so the result is the colour really stored, or 0xFFFFFFFF where the
    // point is clipped away.
    return GetPixel(dc, x, y);
}

// ---- objects ------------------------------------------------------------------------------------

HFONT SelectObject(HDC dc, const HFONT& font) {
    // Null objects are refused because the drawing functions use the selected font, pen and brush
    // without checking them.
    if (!dc || !font) return nullptr;
    return std::exchange(dc->State().Font, font);
}
HPEN SelectObject(HDC dc, const HPEN& pen) {
    if (!dc || !pen) return nullptr;
    return std::exchange(dc->State().Pen, pen);
}
HBRUSH SelectObject(HDC dc, const HBRUSH& brush) {
    if (!dc || !brush) return nullptr;
    return std::exchange(dc->State().Brush, brush);
}
HGDIOBJ SelectObject(HDC dc, const HGDIOBJ& object) {
    // Finds the concrete kind and forwards to the matching overload; a null object matches none
    // and gives nullptr.
    if (auto f = std::dynamic_pointer_cast<const TFontObject>(object)) return SelectObject(dc, f);
    if (auto p = std::dynamic_pointer_cast<const TPenObject>(object)) return SelectObject(dc, p);
    if (auto b = std::dynamic_pointer_cast<const TBrushObject>(object)) return SelectObject(dc, b);
    return nullptr;
}
HFONT GetCurrentFont(HDC dc) {
    return dc ? dc->State().Font : nullptr;
}
HPEN GetCurrentPen(HDC dc) {
    return dc ? dc->State().Pen : nullptr;
}
HBRUSH GetCurrentBrush(HDC dc) {
    return dc ? dc->State().Brush : nullptr;
}

int32_t SaveDC(HDC dc) {
    return dc ? dc->Save() : 0;
}
bool RestoreDC(HDC dc, int32_t level) {
    return dc && dc->Restore(level);
}

// ---- clipping -----------------------------------------------------------------------------------

namespace {

TRegion& ClipOf(HDC dc) {
    auto& clip = dc->State().Clip;
    // No clip means the whole device is open. Before the region can be cut it has to exist, so it
    // starts as the device bounds.
    if (!clip) clip = TRegion(dc->DeviceBounds());
    return *clip;
}

} // namespace

int32_t ExcludeClipRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!dc) return RGN_ERROR;
    TRegion& clip = ClipOf(dc);
    clip.Subtract(dc->ToDevice(TRect(left, top, right, bottom)));
    dc->ClipChanged();
    return clip.Kind();
}

int32_t IntersectClipRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!dc) return RGN_ERROR;
    TRegion& clip = ClipOf(dc);
    clip.Intersect(dc->ToDevice(TRect(left, top, right, bottom)));
    dc->ClipChanged();
    return clip.Kind();
}

int32_t SelectClipRect(HDC dc, const TRect* rect) {
    if (!dc) return RGN_ERROR;
    auto& clip = dc->State().Clip;
    // Replaces the clip instead of narrowing it; a null rect removes it altogether.
    if (rect)
        clip = TRegion(dc->ToDevice(*rect));
    else
        clip.reset();
    dc->ClipChanged();
    return clip ? clip->Kind() : SIMPLEREGION;
}

int32_t GetClipBox(HDC dc, TRect* rect) {
    if (!dc || !rect) return RGN_ERROR;
    const auto& clip = dc->State().Clip;
    TRect box = clip ? clip->Bounds() : dc->DeviceBounds();
    // The clip is held in device coordinates and is moved back here: with origin (10,20),
    // {10,20,110,70} becomes {0,0,100,50}.
    box.Offset(-dc->State().Origin.x, -dc->State().Origin.y);
    *rect = box;
    return clip ? clip->Kind() : SIMPLEREGION;
}

TRect GetClipBoxWithin(HDC dc, const TRect& rect) {
    if (!dc || rect.IsEmpty()) return TRect();
    const TRect d = dc->ToDevice(rect);
    TRect box;
    if (const auto& clip = dc->State().Clip) {
        // Intersecting each rectangle separately gives a tighter box than using the clip's bounds.
        // With clip parts at x 0 to 10 and 90 to 100, a rect from 20 to 80 comes out empty, though
        // it lies within the bounds.
        for (const TRect& r : clip->Rects()) box = UnionRect(box, IntersectRect(r, d));
        box = IntersectRect(box, dc->DeviceBounds());
    } else {
        box = IntersectRect(d, dc->DeviceBounds());
    }
    if (box.IsEmpty()) return TRect();
    box.Offset(-dc->State().Origin.x, -dc->State().Origin.y);
    return box;
}

// ---- origin and caps ----------------------------------------------------------------------------

bool SetViewportOrgEx(HDC dc, int32_t x, int32_t y, TPoint* previous) {
    if (!dc) return false;
    if (previous) *previous = dc->State().Origin;
    // The clip does not move along, as it is kept in device coordinates.
    dc->State().Origin = {x, y};
    return true;
}

bool GetViewportOrgEx(HDC dc, TPoint* origin) {
    if (!dc || !origin) return false;
    *origin = dc->State().Origin;
    return true;
}

bool OffsetViewportOrgEx(HDC dc, int32_t dx, int32_t dy, TPoint* previous) {
    if (!dc) return false;
    // Adds to the present origin; previous receives the origin from before the shift.
    TPoint o = dc->State().Origin;
    return SetViewportOrgEx(dc, o.x + dx, o.y + dy, previous);
}

int32_t GetDeviceCaps(HDC dc, int32_t index) {
    return dc ? dc->DeviceCaps(index) : 0;
}

const std::vector<int32_t>& PenDashPattern(int32_t style) {
    // Indexed by the style value, from PS_DASH at 1 to PS_DASHDOTDOT at 4; other styles get the
    // empty pattern at 0. The table is static, so the returned reference stays valid.
    static const std::vector<int32_t> patterns[] = {{}, {18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
    return style >= PS_DASH && style <= PS_DASHDOTDOT ? patterns[style] : patterns[0];
}

} // namespace tk
