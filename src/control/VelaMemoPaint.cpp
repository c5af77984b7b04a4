// Painting: every display line is composed in the one-line bitmap and copied to the window, so a line
// never flickers; the same routine draws given lines on an external canvas (printing, preview).
#include "VelaMemo/control/VelaMemo.h"

#include "VelaMemo/navigation_layout/DisplayCoords.h"
#include "VelaMemo/navigation_layout/Layout.h"
#include "VelaMemo/navigation_layout/TextMetrics.h"
#include "VelaMemo/toolkit/controls/WinApi.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <string>

namespace vela {

namespace {

// Both -1 and clNone count as no colour given, so a caller falls back to its next source. 0 counts
// as a set colour.
bool ColorSet(int32_t c) {
    return c != -1 && c != tk::clNone;
}

// The period after which a pen style's dashes repeat.
int32_t DashPeriod(tk::TPenStyle style) {
    switch (style) {
    case tk::TPenStyle::psDash:
    case tk::TPenStyle::psDashDot:
    case tk::TPenStyle::psDashDotDot:
        return 24;
    case tk::TPenStyle::psDot:
        return 6;
    default:
        // A period of 1 makes FloorMod return 0, so an undashed line starts exactly at the top of
        // the repainted region.
        return 1;
    }
}

// The % operator takes the sign of the dividend, so a negative remainder is lifted into the range
// 0 to m - 1: -5 with a period of 24 gives -5, then 19. m must be positive.
int32_t FloorMod(int64_t a, int32_t m) {
    const int64_t r = a % m;
    return static_cast<int32_t>(r < 0 ? r + m : r);
}

// Restores a value when the scope ends, also when it ends by an exception.
template <class T> struct TRestore {
    T& ref;
    T old;
    explicit TRestore(T& r) : ref(r), old(r) {}
    ~TRestore() { ref = old; }
};

// Where PutText leaves the current point's X for the same arguments, measuring without drawing.
int32_t PutTextEnd(tk::HDC dc, int32_t x, const char16_t* text, int32_t count, int32_t MaxOneShot,
                   int32_t RightLimit, bool ShowSpaces, int32_t SpaceAdvance, bool UpperCase) {
    // A step of at least one character keeps both loops advancing when MaxOneShot is zero or
    // negative.
    const int32_t step = std::max(MaxOneShot, 1);
    thread_local std::u16string upper;
    if (UpperCase && count > 0) {
        // Only a to z are raised, by clearing one bit (0x61 becomes 0x41), so the length stays the
        // same. The text pointer then refers to the per-thread buffer, which the next upper-case
        // call overwrites.
        upper.assign(text, text + count);
        for (char16_t& c : upper)
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c & ~0x20);
        text = upper.data();
    }
    // Far to the left, whole chunks are measured with their spaces included; SpaceAdvance plays no
    // part until X has passed -16384.
    while (count > 0 && x <= -16384) {
        const int32_t n = std::min(count, step);
        x += GetTextWidth(dc, text, n, step);
        text += n;
        count -= n;
    }
    // Measuring stops once X reaches RightLimit, so for long text the result is the X after the
    // piece that crossed the limit, not the full width.
    while (count > 0 && x < RightLimit) {
        int32_t n = std::min(count, step);
        // With visible spaces a piece ends before the next space, which then adds SpaceAdvance
        // instead of its font width. "ab cd" adds the width of "ab", SpaceAdvance, then the width
        // of "cd". A leading space gives n = 0 and is consumed below, so the loop still advances.
        if (ShowSpaces) n = static_cast<int32_t>(std::find(text, text + n, u' ') - text);
        if (n > 0) x += dc->TextWidth(text, n);
        text += n;
        count -= n;
        if (ShowSpaces && count > 0 && *text == u' ') {
            x += SpaceAdvance;
            ++text;
            --count;
        }
    }
    return x;
}

constexpr char16_t kTabMark = 0x00BB;
constexpr char16_t kParMark = 0x00B6;

} // namespace

// ---- external canvases ----

void TVelaMemo::FormatText(tk::TCanvas* Canvas, int32_t Width) {
    // The canvas and width stay in force after the return, so a later call with a null Canvas is
    // needed to lay the text out for the window again. With a null Canvas and no live display only
    // the two fields change.
    TVelaMemoLayout::fCanvas = Canvas;
    fW = Canvas ? Width : fLineWidth;
    if (Canvas || LiveDisplay()) {
        UpdateFontDependantFields();
        Reformat();
    }
}

void TVelaMemo::DrawLines(int32_t StartLine, int32_t StopLine, tk::TCanvas* Canvas, tk::TPoint Pos,
                          float VertSpacing) {
    // StartLine and StopLine are display lines, both inclusive. The line width is whatever fW
    // holds, which FormatText sets. Afterwards the layout canvas is null, even if FormatText had
    // set one before.
    if (!Canvas) return;
    TVelaMemoLayout::fCanvas = Canvas;
    TvmDrawLinesParams params;
    params.StartLine = StartLine;
    params.StopLine = StopLine;
    params.Pos = Pos;
    params.VertSpacing = VertSpacing;
    try {
        // The region is left empty because PaintText reads it only when it paints the window.
        PaintText(Canvas->Handle(), tk::TRect(), &params);
    } catch (...) {
        // PaintText puts back the canvas it found, which is this external one, so it has to be
        // cleared here on the failing path too.
        TVelaMemoLayout::fCanvas = nullptr;
        throw;
    }
    TVelaMemoLayout::fCanvas = nullptr;
}

// ---- the window ----

void TVelaMemo::WMPaint(tk::TMessage& msg) {
    tk::PAINTSTRUCT ps;
    // A device context passed in WParam belongs to the sender: the whole client area is drawn on
    // it, and BeginPaint and EndPaint are both left out.
    tk::HDC given = reinterpret_cast<tk::HDC>(msg.WParam);
    tk::HDC dc = given;
    tk::TRect region;
    if (given)
        region = ClientRect();
    else
        dc = tk::BeginPaint(fHandle, &ps), region = ps.rcPaint;
    if (!dc) return;
    // PaintText sets this flag when it has to lay out the caret's paragraph; it is read once
    // painting is over.
    fCaretParLaidOut = false;
    // Inside an update the pending invalidation of its end repaints what is asked here.
    if (!fNoPaint && fLockedCount == 0 && LiveDisplay() && !region.IsEmpty()) {
        try {
            if (given || fTopOrigin < 0) {
                PaintText(dc, region, nullptr);
            } else {
                // An update region of bands far apart (a fold's head line and the lines its move
                // uncovered) is painted band by band: the lines between them are not walked.
                const int32_t lh = std::max(fLineHeight, 1);
                int32_t runTop = -1;
                for (int64_t l = (int64_t(region.Top) + fTopOrigin) / lh;; ++l) {
                    const int32_t top = std::max(int32_t(l * lh - fTopOrigin), region.Top);
                    const int32_t bottom = std::min(int32_t((l + 1) * lh - fTopOrigin), region.Bottom);
                    const bool end = top >= region.Bottom;
                    // A line counts as drawn only if the clip leaves something of its strip. The
                    // step past the region's bottom is never drawn, which flushes the run still
                    // open before the loop ends.
                    const bool drawn =
                        !end && !tk::GetClipBoxWithin(dc, tk::TRect(region.Left, top, region.Right, bottom))
                                     .IsEmpty();
                    if (drawn && runTop < 0) runTop = top;
                    // Neighbouring drawn lines are gathered into one run, so PaintText does its
                    // set-up once per run and not once per line.
                    if (!drawn && runTop >= 0) {
                        PaintText(dc, tk::TRect(region.Left, runTop, region.Right, top), nullptr);
                        runTop = -1;
                    }
                    if (end) break;
                }
            }
        } catch (...) {
            // EndPaint has to pair with BeginPaint even when painting throws.
            if (!given) tk::EndPaint(fHandle, &ps);
            throw;
        }
    }
    if (!given) tk::EndPaint(fHandle, &ps);
    // Laying out the caret's paragraph during painting may have moved the caret, so its position
    // is brought up to date after EndPaint.
    if (fCaretParLaidOut) {
        fCaretParLaidOut = false;
        UpdateCaret(false);
    }
}

void TVelaMemo::Paint() {
    // These are the conditions WMPaint uses, but here the clip rectangle is painted in one call
    // and the caret is not updated.
    if (LiveDisplay() && !fNoPaint && fLockedCount == 0)
        PaintText(Canvas()->Handle(), Canvas()->ClipRect(), nullptr);
}

void TVelaMemo::BackgroundFill(tk::HDC dc, const tk::TRect& r, bool usePicture, bool fixed, int32_t y,
                               tk::TColor color) {
    // y is the window row that r.Top stands for. The two differ when r lies in the line bitmap,
    // where each line starts at row 0, and the picture has to be aligned by the window row. With
    // usePicture set, the bitmap must have a width and height above zero, because both are used as
    // divisors.
    if (r.IsEmpty()) return;
    if (!usePicture) {
        tk::FillRect(dc, r, tk::CreateSolidBrush(tk::ColorToRGB(color)));
        return;
    }
    tk::TBitmap& pic = fBackground->Bitmap();
    const int32_t pw = pic.Width(), ph = pic.Height();
    tk::HDC src = pic.Handle();
    // A picture smaller than the window leaves part of it uncovered, so the plain colour is laid
    // down first.
    if (fixed) {
        // The picture stays still in the window: the part at the rectangle's window row is copied.
        if (pw < fLineWidth || ph < ClientHeight())
            tk::FillRect(dc, r, tk::CreateSolidBrush(tk::ColorToRGB(color)));
        // Rows above the window (a line partly scrolled out) have no picture.
        const int32_t skip = std::max(0, -y);
        const int32_t w = std::min(r.Width(), pw - r.Left), h = std::min(r.Height() - skip, ph - (y + skip));
        if (w > 0 && h > 0) tk::BitBlt(dc, r.Left, r.Top + skip, w, h, src, r.Left, y + skip, tk::SRCCOPY);
        return;
    }
    // A scrolling picture is tiled so that it moves with the text.
    const int32_t row0 = FloorMod(int64_t(y) + fTopOrigin, ph);
    // Scroll offset plus position, modulo the picture's size, picks the first picture pixel. With
    // a picture 64 high, fTopOrigin 100 and y = -4, the first row is 96 mod 64 = 32.
    const int32_t col0 = FloorMod(int64_t(fDisplayLeft) + r.Left, pw);
    // Only the first tile starts inside the picture; the loop step sets later ones to start at 0.
    // From row 50 of a picture 64 high, a 16-row strip takes 14 rows, then 2 from the top.
    for (int32_t ty = r.Top, sy = row0; ty < r.Bottom; sy = 0) {
        const int32_t h = std::min(ph - sy, r.Bottom - ty);
        for (int32_t tx = r.Left, sx = col0; tx < r.Right; sx = 0) {
            const int32_t w = std::min(pw - sx, r.Right - tx);
            tk::BitBlt(dc, tx, ty, w, h, src, sx, sy, tk::SRCCOPY);
            tx += w;
        }
        ty += h;
    }
}

// ---- the painting routine ----

void TVelaMemo::PaintText(tk::HDC dc, const tk::TRect& region, const TvmDrawLinesParams* params) {
    // The work goes in this order: choose the line range, lay out paragraphs until the first line
    // is found, then for each line draw background, selection, runs and marks, and copy the line
    // to dc. With params the lines go straight to the external canvas, without a background fill
    // or copy, and the parts below the text are left out.
    TParagraphsList& pars = *fParagraphs;
    const bool external = params != nullptr;
    // At least 1, because rows are divided by it.
    const int32_t lh = std::max(fLineHeight, 1);
    tk::TCanvas* target = nullptr;
    int32_t first = 0, last = 0;
    // The layout canvas during window painting is the line bitmap's, at the window's width.
    TRestore<tk::TCanvas*> keepCanvas(TVelaMemoLayout::fCanvas);
    TRestore<int32_t> keepW(fW);
    if (external) {
        target = TVelaMemoLayout::fCanvas;
        target->SetFont(MemoFont());
        first = std::max(params->StartLine, 0);
        last = params->StopLine;
    } else {
        target = &fLineBmp->Canvas();
        {
            // While the count is raised, WMPaint and Paint draw nothing, so a repaint caused by
            // the parse cannot enter this routine again.
            ++fLockedCount;
            try {
                ParseStartStopNow(fDisplayTop->ParNumber());
            } catch (...) {
                --fLockedCount;
                throw;
            }
            --fLockedCount;
        }
        TVelaMemoLayout::fCanvas = target;
        fW = fLineWidth;
        // Region.Bottom is exclusive, hence the -1 for the last line. With a line height of 16,
        // fTopOrigin 40 and rows 0 to 20, the lines are 40 / 16 = 2 and 59 / 16 = 3.
        first = std::max<int32_t>(0, static_cast<int32_t>((int64_t(region.Top) + fTopOrigin) / lh));
        last = std::max<int32_t>(0, static_cast<int32_t>((int64_t(region.Bottom) + fTopOrigin - 1) / lh));
    }
    tk::HDC tdc = target->Handle();
    // The line bitmap composes each line in the window's own pixels where the backend allows; it
    // goes back to its own pixels however painting ends.
    struct TComposedInWindow {
        // The window handle is null for an external canvas, which turns both binding and unbinding
        // into no-ops.
        tk::HDC bitmap, window;
        void Bind(int32_t y) const {
            if (window) tk::BindBitmapDC(bitmap, window, 0, y);
        }
        ~TComposedInWindow() {
            if (window) tk::UnbindBitmapDC(bitmap);
        }
    } composedInWindow{tdc, external ? nullptr : dc};
    // A line composed only in the columns [Left, Right) of the line bitmap, which is clipped to them
    // meanwhile; its clip comes back however painting ends.
    struct TPartialLine {
        tk::HDC bitmap;
        bool Active = false;
        int32_t Left = 0, Right = 0;
        std::optional<tk::TRegion> oldClip;
        void Begin(int32_t left, int32_t right, int32_t height) {
            Active = true;
            Left = left;
            Right = right;
            // An empty optional means the bitmap had no clip, and End puts that state back just as
            // it would a region.
            oldClip = bitmap->State().Clip;
            const tk::TRect r(left, 0, right, height);
            tk::SelectClipRect(bitmap, &r);
        }
        // Runs are skipped only where their ends are known without drawing: justification spreads
        // its extra pixels as the text is drawn.
        bool Skips(bool justified) const { return Active && !justified; }
        void End() {
            // End runs after each partial line and again from the destructor; the flag makes the
            // second call do nothing.
            if (!Active) return;
            Active = false;
            bitmap->State().Clip = oldClip;
            // The clip was written directly into the state, so the bitmap has to be told that it
            // changed.
            bitmap->ClipChanged();
        }
        ~TPartialLine() { End(); }
    } partial{tdc, false, 0, 0, std::nullopt};
    const int32_t caretPar = fcp->ParNumber();
    auto layOut = [&](int32_t p) {
        // A paragraph is formatted only when painting reaches it unformatted. This must happen
        // before its lines are counted or read.
        if (pars.Par(p)->ParState.Contains(vmpFormatted)) return;
        FormatPar(p);
        if (p == caretPar) fCaretParLaidOut = true;
    };

    // The first paragraph with a line at or below the first line to draw.
    int32_t p = 0;
    {
        TVelaNavigator nav(this);
        const int32_t vis = std::max(pars.fVisibleLineCount, 1);
        // The number is kept within the existing lines, so a first line below the end of the text
        // still yields a paragraph.
        nav.SetVisibleLineNumber(std::min(first, vis - 1));
        p = nav.ParNumber();
    }
    const int32_t count = pars.Count();
    layOut(p);
    while (p < count - 1) {
        const ParInfo& par = *pars.Par(p);
        if (!par.ParState.Contains(vmpHidden) && par.StartLine + GetLineCount(par) - 1 >= first) break;
        ++p;
        layOut(p);
    }

    // Text is placed by its baseline, which is why the drawing point of a line is its top plus
    // fLineBase.
    tk::SetTextAlign(tdc, tk::TA_BASELINE | tk::TA_UPDATECP);
    const bool keepParBg = HasOption(vmoKeepParBackgnd);
    // The size checks protect the modulo by the bitmap's size in BackgroundFill.
    const bool usePicture = !external && fBackground->Width() > 0 && fBackground->Height() > 0 &&
                            fBackground->Bitmap().Width() > 0 && fBackground->Bitmap().Height() > 0;
    const bool fixed = fFixedBMPBackground;
    const bool colourMode = HasOption(vmoWindowsSelColors);
    const bool fullLine = HasOption(vmoFullLineSelect);
    const bool showSpaces = fShowNonPrintChars.Contains(vmNPSpace);
    const bool showTabs = fShowNonPrintChars.Contains(vmNPTab);
    const bool showReturns = fShowNonPrintChars.Contains(vmNPReturn);
    const bool staticFormat = pars.StaticFormat();
    // A block selection is shown even when fSelLen is 0. With fHideSelection set, the selection
    // shows only while the control has the focus.
    const bool selShown = (fSelLen != 0 || fBlockSelection) && (!fHideSelection || fFocused);
    const int32_t selStartPar = fSelStart->ParNumber(), selStopPar = fSelStop->ParNumber();
    const int32_t selStartOff = fSelStart->ParOffset(), selStopOff = fSelStop->ParOffset();
    const int32_t visCount = pars.fVisibleLineCount;
    const tk::HPEN oldPen = tk::GetCurrentPen(tdc);
    int32_t y = 0;                 // window row of the next line
    // Starting at first - 1 keeps the end-of-text mark from being drawn when the loop draws no
    // line.
    int32_t lastDrawn = first - 1; // last display line drawn
    tk::TEXTMETRICW tm;

    // When the region lies wholly below the text, the loop is skipped and y stays 0, so the fill
    // after it covers the whole region.
    if (first < visCount) {
        ParInfo* par = pars.Par(p);
        TLinesList lines;
        lines.LLPar = par;
        int32_t li = std::clamp(first - par->StartLine, 0, lines.Count() - 1);
        int32_t line = first;
        if (!external) {
            // The row is negative when the first line is partly scrolled out at the top.
            y = int32_t(int64_t(line) * lh - fTopOrigin);
            if (first == 0 && fTopOrigin < 0)
                BackgroundFill(dc, tk::TRect(0, std::max(region.Top, 0), fLineWidth, -fTopOrigin), usePicture,
                               fixed, 0, fColor);
        }
        TvmExtStyle lastExt = 0;
        bool fontSet = false;
        int32_t prevFg = vmsGetParForegnd(*par);
        while (line <= last && line < visCount) {
            const int32_t parLen = GetParLength(*par);
            const char16_t* text = par->ParText ? par->ParText : u"";
            const TDynInfoArray& dyn = GetDynArray(*par);
            const DynInfoRec* startDyn = GetStartDynAttrib(*par);
            const int32_t parBg = vmsGetParBackgnd(*par), parFg = vmsGetParForegnd(*par);
            const bool parBgSet = ColorSet(parBg), parFgSet = ColorSet(parFg);
            const int32_t lineCount = lines.Count();
            const LineInfo L = *lines.GetLinesPointer(li);
            const bool lastLine = li == lineCount - 1;
            const bool lastPar = p == count - 1;
            // The selection's offsets in this paragraph.
            const int32_t sStart = selStartPar < p ? -1 : (selStartPar > p ? INT_MAX : selStartOff);
            // -1 stands for an end in an earlier paragraph and INT_MAX for one in a later
            // paragraph, so the tests below need offsets only. For a selection from paragraph 3 to
            // paragraph 5, paragraph 4 gets -1 and INT_MAX and is selected whole.
            const int32_t sStop = selStopPar < p ? -1 : (selStopPar > p ? INT_MAX : selStopOff);

            // 1. The line rectangle.
            tk::TRect rect;
            int32_t textLeft = 0;
            const bool justified = fJustified && L.JustifyStart < L.Stop;
            const int32_t W = external ? fW : fLineWidth;
            // The free pixels beside the text. With W 500, margins of 10 and a LineWidth of 300, d
            // is 180: right alignment starts at 190 and ends at the margin, 490, while centring
            // starts at 100.
            const int32_t d = W - fRightMargin - L.LineWidth - fLeftMargin;
            int32_t origin = fLeftMargin;
            if (!justified) {
                if (fAlignment == taRightJustify)
                    origin = d + fLeftMargin;
                else if (fAlignment == taCenter)
                    origin = d / 2 + fLeftMargin;
            }
            if (external) {
                // Each top is computed from the first line, not added up, so rounding errors do
                // not grow: a spacing of 16.4 gives 0, 16, 33, 49.
                const double top = params->Pos.y + double(line - first) * params->VertSpacing;
                rect.Left = params->Pos.x + fLeftMargin;
                rect.Top = static_cast<int32_t>(std::nearbyint(top));
                rect.Right = rect.Left + fW;
                rect.Bottom = rect.Top + lh;
                textLeft = params->Pos.x + origin;
            } else {
                rect = tk::TRect(0, 0, fLineWidth, lh);
                // A line that goes whole to the window may be composed there directly.
                composedInWindow.Bind(y);
                // Of a line the paint request covers only in part, only the columns it covers are
                // composed (the line bitmap's columns are the window's).
                const tk::TRect span = tk::GetClipBoxWithin(dc, tk::TRect(0, y, fLineWidth, y + lh));
                if (span.Left > 0 || span.Right < fLineWidth || span.IsEmpty()) {
                    // An empty span makes Left equal to Right: nothing is composed or copied, yet
                    // the loop still moves on by one line.
                    partial.Begin(span.Left, span.IsEmpty() ? span.Left : span.Right, lh);
                    tk::TRect fill(partial.Left, 0, partial.Right, lh);
                    // A paragraph's own background takes precedence over both the picture and the
                    // control's colour.
                    BackgroundFill(tdc, fill, usePicture && !parBgSet, fixed, y, parBgSet ? parBg : fColor);
                } else {
                    BackgroundFill(tdc, rect, usePicture && !parBgSet, fixed, y, parBgSet ? parBg : fColor);
                }
                textLeft = origin - fDisplayLeft;
            }
            const int32_t toX = external ? params->Pos.x : -fDisplayLeft; // text to device X
            const int32_t rightLimit = rect.Right;
            tk::TPoint P(textLeft, rect.Top + fLineBase);
            tk::SetTextJustification(tdc, 0, 0);

            // 4. The selection extent on this line.
            bool extent = false;
            int32_t selX1 = 0, selX2 = 0;
            // With both at INT_MAX no offset counts as selected.
            int32_t selA = INT_MAX, selB = INT_MAX; // selected offsets in colour mode
            // The paragraph's end is selected when the selection starts at or before it and goes
            // past it. The last paragraph has no end to select.
            const bool breakSelected = !lastPar && sStart <= parLen && sStop > parLen;
            if (selShown && sStop >= L.Start) {
                const int32_t w = L.LineWidth, t = L.TotalWidth, Lm = fLeftMargin, R = fRightMargin;
                // startX and endX bound the line when the selection enters from above or leaves
                // below. endX is the start plus TotalWidth: with W 500, margins of 10, LineWidth
                // 300 and TotalWidth 304, a centred line runs from 100 to 404.
                int32_t startX = Lm, endX;
                if (!justified) {
                    if (fAlignment == taRightJustify)
                        startX = W - R - w;
                    else if (fAlignment == taCenter)
                        startX = (W - Lm - R - w) / 2 + Lm;
                }
                // In this mode TotalWidth is taken as a number of columns, hence the factor
                // fSpaceWidth.
                if (fColumnWrap > 0 && fWordWrap && fAlignment == taLeftJustify)
                    endX = t * fSpaceWidth + Lm;
                else if (fAlignment == taLeftJustify && !justified)
                    endX = Lm + t;
                else if (fAlignment == taCenter && !justified)
                    endX = W + t - R - w - (W - Lm - R - w) / 2;
                else
                    endX = W + t - R - w;
                startX += toX;
                endX += toX;
                auto xAt = [&](int32_t off) {
                    TVelaNavigator nav(this);
                    nav.SetParNumber(p);
                    nav.SetParOffset(off);
                    // For an external canvas, adding fDisplayLeft cancels the window's horizontal
                    // scrolling before the canvas position is applied.
                    return DisplayX(nav) + (external ? params->Pos.x + fDisplayLeft : 0);
                };
                if (fBlockSelection) {
                    if (p >= selStartPar && p <= selStopPar) {
                        // A block may have been drawn from right to left, so the columns are
                        // sorted: 12 and 4 become 4 and 12.
                        const int32_t c1 = std::min(fBlockStartCol, fBlockStopCol),
                                      c2 = std::max(fBlockStartCol, fBlockStopCol);
                        extent = true;
                        selX1 = c1 * fSpaceWidth + fLeftMargin + toX;
                        selX2 = c2 * fSpaceWidth + fLeftMargin + toX;
                        if (colourMode) {
                            // The runs are coloured by text offset, so the block's columns are
                            // also needed as offsets.
                            selA = ColToOffset(*par, c1, fTabStops, staticFormat);
                            selB = ColToOffset(*par, c2, fTabStops, staticFormat);
                        }
                    }
                } else if (sStart < L.Stop || (lastLine && sStart == L.Stop && sStop > sStart)) {
                    // An offset equal to L.Stop belongs to the next line, except on the
                    // paragraph's last line. There it counts if the selection goes on past it,
                    // which also covers an empty paragraph whose end is selected.
                    extent = true;
                    selX1 = sStart >= L.Start ? xAt(sStart) : startX;
                    // A selection that goes on below this line takes the line's end, or INT_MAX
                    // for full-line selection; the rectangles cut that to rightLimit.
                    if (sStop < L.Stop || (lastLine && sStop == L.Stop))
                        selX2 = xAt(sStop);
                    else
                        selX2 = fullLine ? INT_MAX : endX;
                    if (colourMode) {
                        selA = std::max(sStart, 0);
                        selB = sStop;
                    }
                }
                fontSet = false; // measuring changed the canvas font
            }
            // In colour mode the selection background goes down before the text, which is then
            // drawn over it transparently. The other mode inverts the finished line further down.
            if (extent && colourMode && selX2 > selX1) {
                tk::TRect sr(selX1, rect.Top, std::min<int64_t>(selX2, rightLimit), rect.Bottom);
                vmRect16(sr);
                tk::FillRect(tdc, sr, tk::CreateSolidBrush(tk::ColorToRGB(fSelBackColor)));
            }

            // Justification is set after measuring the selection, which measures without it.
            if (justified && L.Spaces > 0 && L.JustifyStart <= L.Start)
                tk::SetTextJustification(tdc, W - fLeftMargin - fRightMargin - L.LineWidth, L.Spaces);

            // 6. The runs.
            TVelaFontStyles st = L.StartAttrib;
            int32_t dn = static_cast<int32_t>(L.StartDynNb);
            const int32_t dynCount = static_cast<int32_t>(dyn.size());
            bool wavyOpen = false;
            int32_t wavyX = 0;
            bool selected = false, upper = false;
            // dn counts the attributes already passed, so the one in force is dyn[dn - 1], or
            // startDyn while none has been passed.
            auto attr = [&]() -> const DynInfoRec& { return dn > 0 ? dyn[dn - 1] : *startDyn; };
            // Takes the state at offset o (style codes consumed) and sets font and colours.
            auto updateState = [&](int32_t& o, bool atStart) {
                bool changed = atStart;
                // Style codes have no width: o steps over them and P.x stays put.
                while (staticFormat && o < L.Stop && IsStyleCode(text[o])) {
                    XORStyleCode(st, text[o]);
                    ++o;
                    changed = true;
                }
                while (dn < dynCount && dyn[dn].DynOffset <= o) ++dn, changed = true;
                if (colourMode && extent) {
                    // The selected offsets are half-open: selA is inside, selB is not.
                    const bool s = o >= selA && o < selB;
                    if (s != selected) selected = s, changed = true;
                }
                if (!changed) return;
                const DynInfoRec& a = attr();
                const TvmExtStyle ext = AttrToExtFontStyles(st, a.DynStyle);
                // Setting up a font is skipped while the style bits stay the same, also across
                // lines. tm must follow each change, because tab filling and the skipping of runs
                // use it.
                if (!fontSet || ext != lastExt) {
                    SetupFont(target->Font(), ext);
                    lastExt = ext;
                    fontSet = true;
                    tk::GetTextMetricsW(tdc, &tm);
                }
                const bool inForce = a.DynStyle & vmdsActive;
                // Level indexes KeyIndex, so its range of 0 to 15 is checked first.
                upper =
                    fKeywordsUpperCase && inForce && a.Level >= 0 && a.Level < 16 && a.KeyIndex[a.Level] >= 0;
                // The underline stays open across runs and is drawn as one wave when the style
                // ends, so a change of colour or font in between does not break it.
                if ((ext & vmesWavy) && !wavyOpen) {
                    wavyOpen = true;
                    wavyX = P.x;
                } else if (!(ext & vmesWavy) && wavyOpen) {
                    wavyOpen = false;
                    tk::SelectObject(tdc, fSpecUnderlinePen->Handle());
                    WavyLine(tdc, wavyX, P.x, rect.Top + fWavyLinePos, fWavyLineAmplitude);
                }
                // Colours.
                tk::TColor fg = parFgSet ? parFg : target->Font().Color();
                // Later sources override earlier ones: font or paragraph, highlight, attribute,
                // selection. A paragraph foreground blocks only the attribute's foreground, and
                // vmoKeepParBackgnd with a paragraph background set blocks only the attribute's
                // background.
                tk::TColor bg = tk::clNone;
                if (ext & vmesHighlight) fg = fHighlightColor, bg = fHighlightBackgnd;
                // Two zeros mean the attribute has no colours. If just one is zero, it is used as
                // a real colour, since ColorSet accepts 0.
                if (inForce && (a.Foregnd != 0 || a.Backgnd != 0)) {
                    if (!parFgSet && ColorSet(a.Foregnd)) fg = a.Foregnd;
                    if ((!keepParBg || !parBgSet) && ColorSet(a.Backgnd)) bg = a.Backgnd;
                }
                // The selection's background is already painted, so selected text is drawn
                // transparently.
                if (selected) fg = fSelTextColor, bg = tk::clNone;
                tk::SetTextColor(tdc, tk::ColorToRGB(fg));
                if (bg == tk::clNone) {
                    tk::SetBkMode(tdc, tk::TRANSPARENT);
                } else {
                    tk::SetBkMode(tdc, tk::OPAQUE);
                    tk::SetBkColor(tdc, tk::ColorToRGB(bg));
                }
            };
            int32_t o = L.Start;
            // The forced update sets font and colours afresh for the line and may move o past
            // leading style codes, even up to L.Stop.
            updateState(o, true);
            // A positive fTabStops counts spaces and a negative one pixels: 4 with a space of 8
            // gives 32, -40 gives 40. With 0, a tab adds no distance of its own.
            const int32_t tabStep = fTabStops > 0 ? fTabStops * fSpaceWidth : -fTabStops;
            while (o < L.Stop) {
                // The run is cut at the nearest attribute, selection edge, justification start,
                // tab or style code, so one font and one set of colours hold for all of it.
                int32_t end = L.Stop;
                if (dn < dynCount) end = std::min(end, static_cast<int32_t>(+dyn[dn].DynOffset));
                if (colourMode && extent) {
                    if (o < selA) end = std::min(end, selA);
                    if (o < selB) end = std::min(end, selB);
                }
                // Ending a run here lets o land on JustifyStart, where the check after the run
                // switches justification on.
                if (justified && L.JustifyStart > o) end = std::min(end, L.JustifyStart);
                for (int32_t i = o; i < end; ++i)
                    if (text[i] == u'\t' || (staticFormat && IsStyleCode(text[i]))) {
                        end = i;
                        break;
                    }
                int32_t n = end - o;
                // Spaces at the end of a wrapped line are not drawn, so P.x, and an underline
                // closed there, stops at the last visible character. o still moves past them.
                if (!showSpaces && end == L.Stop && !lastLine)
                    while (n > 0 && text[o + n - 1] == u' ') --n;
                if (n > 0 && partial.Skips(justified)) {
                    // A run that cannot reach the composed columns only moves the current point;
                    // glyphs may stray from their cells by a character's size.
                    const int32_t endX = PutTextEnd(tdc, P.x, text + o, n, fMaxOneShotChars, rightLimit,
                                                    showSpaces, fSpaceWidth, upper);
                    // With a height of 16 and a maximum character width of 14 the slack is 30, so
                    // a run ending at 90 is skipped if the composed columns start at 120 or later.
                    const int32_t slack = tm.tmHeight + tm.tmMaxCharWidth;
                    if (endX + slack <= partial.Left || P.x - slack >= partial.Right) {
                        // The point moves as if the run had been drawn, because later runs, tabs
                        // and underlines start from it.
                        P.x = endX;
                        n = 0;
                    }
                }
                if (n > 0)
                    PutText(tdc, P, text + o, n, fMaxOneShotChars, rightLimit, showSpaces, fSpaceWidth,
                            upper);
                o = end;
                if (o >= L.Stop) break;
                if (text[o] == u'\t') {
                    // The state is updated first, so that an attribute starting at the tab already
                    // colours it.
                    updateState(o, false);
                    if (o < L.Stop && text[o] == u'\t') {
                        const int32_t tabStart = P.x;
                        if (showTabs) PutText(tdc, P, &kTabMark, 1, 1, rightLimit, false, 0, false);
                        int32_t tabEnd = tabStart;
                        // Stops are counted from textLeft. With textLeft 10 and a step of 32, a
                        // tab at 50 goes to 10 + (40 / 32 + 1) * 32 = 74. A tab exactly on a stop
                        // moves on a full step, from 42 to 74.
                        if (tabStep > 0) tabEnd = textLeft + ((tabStart - textLeft) / tabStep + 1) * tabStep;
                        // No glyph covers the gap up to the stop, so an opaque background is
                        // filled in by hand, as high as the font's cell.
                        if (tk::GetBkMode(tdc) == tk::OPAQUE && tabEnd > P.x) {
                            const int32_t top = rect.Top + fLineBase - tm.tmAscent;
                            tk::TRect tr(P.x, top, std::min(tabEnd, rightLimit), top + tm.tmHeight);
                            tk::FillRect(tdc, tr, tk::CreateSolidBrush(tk::GetBkColor(tdc)));
                        }
                        // A tab mark wider than the gap may already have passed the stop; the
                        // point never moves back.
                        P.x = std::max(P.x, tabEnd);
                        ++o;
                    }
                }
                if (justified && L.Spaces > 0 && o == L.JustifyStart)
                    tk::SetTextJustification(tdc, W - fLeftMargin - fRightMargin - L.LineWidth, L.Spaces);
                updateState(o, false);
            }
            // 7. An open special underline closes at the current X.
            if (wavyOpen) {
                tk::SelectObject(tdc, fSpecUnderlinePen->Handle());
                WavyLine(tdc, wavyX, P.x, rect.Top + fWavyLinePos, fWavyLineAmplitude);
            }
            tk::SetTextJustification(tdc, 0, 0);

            // 8. The paragraph mark.
            if (showReturns && lastLine && !lastPar) {
                // Drawing the mark is also how its width is found: P.x moves from markX to its
                // end. In colour mode the selected mark is then covered and drawn again in the
                // selection colours; otherwise the inverted area is extended over it.
                const int32_t markX = P.x;
                PutText(tdc, P, &kParMark, 1, 1, rightLimit, false, 0, false);
                if (extent && breakSelected && !fullLine && !fBlockSelection) {
                    if (colourMode) {
                        tk::TRect mr(markX, rect.Top, P.x, rect.Bottom);
                        tk::FillRect(tdc, mr, tk::CreateSolidBrush(tk::ColorToRGB(fSelBackColor)));
                        tk::TPoint Q(markX, P.y);
                        tk::SetTextColor(tdc, tk::ColorToRGB(fSelTextColor));
                        tk::SetBkMode(tdc, tk::TRANSPARENT);
                        PutText(tdc, Q, &kParMark, 1, 1, rightLimit, false, 0, false);
                    } else {
                        selX2 = std::max(selX2, P.x);
                    }
                }
            }

            // 9. Inversion and the selected paragraph end.
            if (extent) {
                // Inverting comes after the text, so glyphs and background flip together.
                if (!colourMode && selX2 > selX1) {
                    tk::TRect sr(selX1, rect.Top, static_cast<int32_t>(std::min<int64_t>(selX2, rightLimit)),
                                 rect.Bottom);
                    vmRect16(sr);
                    tk::InvertRect(tdc, sr);
                }
                if (fShowEndParSelected && !fullLine && !fBlockSelection && !showReturns && lastLine &&
                    breakSelected) {
                    // A small block in the middle third of the line shows that the paragraph's end
                    // is selected: with a line height of 18 and a space of 8 it covers rows 6 to
                    // 11 and is 5 pixels wide.
                    tk::TRect br(selX2, rect.Top + lh / 3, selX2 + fSpaceWidth / 2 + 1,
                                 rect.Top + 2 * (lh / 3));
                    vmRect16(br);
                    if (colourMode)
                        tk::FillRect(tdc, br, tk::CreateSolidBrush(tk::ColorToRGB(fSelBackColor)));
                    else
                        tk::InvertRect(tdc, br);
                }
            }

            // 10. Folding marks, then the line goes to the window.
            if (!external) {
                // The marks are drawn before the copy, so they reach the window together with the
                // line and obey the clip of a partial line.
                if (fCollpsHandler) fCollpsHandler->PaintLine(this, tdc, fDisplayLeft, lh, *par, L);
                // Outside the composed columns the bitmap was not drawn for this line, so only
                // those columns may be copied.
                if (partial.Active) {
                    if (partial.Right > partial.Left)
                        tk::BitBlt(dc, partial.Left, y, partial.Right - partial.Left, lh, tdc, partial.Left,
                                   0, tk::SRCCOPY);
                    partial.End();
                } else {
                    tk::BitBlt(dc, 0, y, fLineWidth, lh, tdc, 0, 0, tk::SRCCOPY);
                }
                y += lh;
            }
            lastDrawn = line;

            // 11. The next line.
            ++line;
            if (++li >= lineCount) {
                // Hidden paragraphs take no line: the next visible one, past whole folded chunks.
                p = pars.NextVisiblePar(p);
                // The paragraph has to be laid out before its line list is read for the next pass.
                if (p < count) layOut(p);
                if (p >= count) break;
                par = pars.Par(p);
                lines.LLPar = par;
                li = 0;
                const int32_t fg = vmsGetParForegnd(*par);
                // A different paragraph foreground forces a fresh SetupFont even when the style
                // bits are unchanged.
                if (fg != prevFg) fontSet = false;
                prevFg = fg;
            }
        }
    }
    // 5. The pen the painting found.
    tk::SelectObject(tdc, oldPen);

    if (external) return;
    // 6. Below the last line, the end-of-text mark and the right margin line.
    if (y < region.Bottom)
        BackgroundFill(dc, tk::TRect(region.Left, std::max(y, region.Top), region.Right, region.Bottom),
                       usePicture, fixed, std::max(y, region.Top), fColor);
    const tk::HPEN windowPen = tk::GetCurrentPen(dc);
    // The mark is drawn only if the last visible line was among those just painted.
    if (fEndOfTextPen->Color() != -1 && visCount - 1 >= first && visCount - 1 <= lastDrawn) {
        // Half the pen's width is added so that a thick line lies below the text and not across
        // it: 10 lines of 16 with a pen of 2 and no scrolling give row 161.
        const int32_t ey = int32_t(int64_t(visCount) * lh + fEndOfTextPen->Width() / 2 - fTopOrigin);
        tk::SelectObject(dc, fEndOfTextPen->Handle());
        tk::MoveToEx(dc, 0, ey, nullptr);
        tk::LineTo(dc, region.Right, ey);
    }
    // A positive position counts columns of fSpaceWidth and a negative one pixels, both from the
    // left margin; 0 means no line.
    if (fRightLinePos != 0) {
        const int32_t x = fRightLinePos > 0 ? fLeftMargin - fDisplayLeft + fRightLinePos * fSpaceWidth
                                            : fLeftMargin - fDisplayLeft - fRightLinePos;
        const int32_t pw = fRightLinePen->Width();
        if (x + pw >= region.Left && x - pw < region.Right) {
            // Dashes are fixed to the text: they start at a multiple of the period in text rows.
            const int32_t y0 =
                region.Top - FloorMod(int64_t(region.Top) + fTopOrigin, DashPeriod(fRightLinePen->Style()));
            tk::SelectObject(dc, fRightLinePen->Handle());
            tk::MoveToEx(dc, x, y0, nullptr);
            tk::LineTo(dc, x, ClientHeight());
        }
    }
    tk::SelectObject(dc, windowPen);
}

} // namespace vela
