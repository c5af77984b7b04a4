// The view: the two origins and how they move (immediate or animated), bringing the caret into view,
// the scroll bars and their scale factors for long texts, resizing, the caret's geometry and life with
// focus, and the input-method composition window.
#include "VelaMemo/control/VelaMemo.h"

#include "VelaMemo/navigation_layout/DisplayCoords.h"
#include "VelaMemo/toolkit/controls/WinApi.h"
#include "VelaMemo/toolkit/rtl/Application.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vela {

namespace {

// Scroll positions travel as 16-bit values: bar units are pixels divided by a factor.
constexpr int32_t kBarUnits = 32760;
// Scrolling repeated within this time is not animated.
constexpr uint32_t kRepeatMillis = 200;

// Used on pixel shifts: a distance outside this range makes ScrollPixels repaint the whole window
// instead of moving pixels.
bool Fits16(int32_t v) {
    return v >= -32768 && v <= 32767;
}

} // namespace

// ---- the origins ----

void TVelaMemo::MoveDisplayTop() {
    const int32_t lh = std::max(fLineHeight, 1);
    const int32_t vis = std::max(fParagraphs->fVisibleLineCount, 1);
    fDisplayTop->SetVisibleLineNumber(std::clamp(fTopOrigin / lh, 0, vis - 1));
}

// Positive values move the picture right and down. The strip that ScrollWindow uncovers becomes
// invalid and is painted later. A fixed background bitmap must stay where it is while the text
// moves, so then the whole window is repainted.
void TVelaMemo::ScrollPixels(int32_t dx, int32_t dy) {
    if (dx == 0 && dy == 0) return;
    if (fFixedBMPBackground || !Fits16(dx) || !Fits16(dy)) {
        tk::InvalidateRect(fHandle, nullptr, false);
        return;
    }
    const tk::TRect r = EditRect();
    tk::ScrollWindow(fHandle, dx, dy, &r, &r);
}

// ScTime selects the kind of move: 0 jumps, a negative value moves at constant speed for about
// that many milliseconds, and a positive value starts slowly and speeds up. Without a live display
// just the origins and the caret coordinates change, with no pixels moved and no events sent.
void TVelaMemo::SetTopLeft(int32_t NewTopOrigin, int32_t NewLeftOrigin, int32_t ScTime) {
    const bool live = LiveDisplay();
    const int32_t oldTop = fTopOrigin, oldLeft = fDisplayLeft;
    int32_t dx = 0, dy = 0;
    TvmEvents ev;
    if (NewLeftOrigin != fDisplayLeft) {
        // The shift is old minus new, because the content moves against the origin. Going from
        // left origin 0 to 30 gives dx = -30, so a caret at x = 100 lands at 70 and needs no new
        // measuring.
        dx = fDisplayLeft - NewLeftOrigin;
        fCaretX += dx;
        fDisplayLeft = NewLeftOrigin;
        if (live && HasHScrollBar())
            tk::SetScrollPos(fHandle, tk::SB_HORZ, fDisplayLeft / fHScrollFact, true);
        ev.Include(vmeHScroll);
    }
    if (NewTopOrigin != fTopOrigin) {
        dy = fTopOrigin - NewTopOrigin;
        fTopOrigin = NewTopOrigin;
        if (live) MoveDisplayTop();
        fCaretY += dy;
        ev.Include(vmeVScroll);
        if (live && HasVScrollBar()) tk::SetScrollPos(fHandle, tk::SB_VERT, fTopOrigin / fVScrollfact, true);
    }
    if (!live || (dx == 0 && dy == 0)) return;
    const uint32_t now = tk::GetTickCount();
    // A scroll from the bars that follows the previous one within the repeat time jumps, so held
    // buttons do not queue up animations. The unsigned subtraction stays right when the tick count
    // wraps around.
    if (ScTime == 0 || fLockedCount > 0 || (fInternalScroll && now - fLastScrollTime <= kRepeatMillis)) {
        ScrollPixels(dx, dy);
    } else {
        // The animation moves the origins back from their old values to the targets.
        fTopOrigin = oldTop;
        fDisplayLeft = oldLeft;
        const uint32_t start = now;
        const int32_t duration = std::abs(ScTime);
        fLastScrollTime = start + static_cast<uint32_t>(duration);
        double remX = NewLeftOrigin - oldLeft, remY = NewTopOrigin - oldTop;
        const double wholeX = remX, wholeY = remY;
        uint32_t prev = start;
        auto stepToward = [](double want, int32_t at, int32_t target) {
            // The wish is cut to whole pixels and then held between one pixel and the remaining
            // distance, in the direction of the target. So each step makes progress and none
            // overshoots, which is what ends the loop: with 10 pixels left, a wish of 0.4 gives 1
            // and a wish of 25 gives 10.
            int32_t s = static_cast<int32_t>(want);
            const int32_t left = target - at;
            if (left == 0) return 0;
            if (left > 0) return std::clamp(s, 1, left);
            return std::clamp(s, left, -1);
        };
        while (fTopOrigin != NewTopOrigin || fDisplayLeft != NewLeftOrigin) {
            uint32_t t;
            // Spins until the tick count changes, so that a step has a time difference above zero
            // to work with.
            while ((t = tk::GetTickCount()) == prev) {
            }
            double wantX, wantY;
            // Constant speed takes the share of the whole distance that belongs to this tick: 100
            // pixels in 200 ms with 16 ms passed gives 8 pixels.
            if (ScTime < 0) {
                wantX = wholeX * (t - prev) / duration;
                wantY = wholeY * (t - prev) / duration;
            } else {
                // Here the share is of the remaining distance and grows with the time since the
                // start. For 100 pixels and ScTime 200, 16 ms gives 100 * 16 / 400 = 4 pixels; at
                // 32 ms the remaining 96 give 7.
                wantX = remX * (t - start) / (2.0 * ScTime);
                wantY = remY * (t - start) / (2.0 * ScTime);
            }
            prev = t;
            const int32_t sx = stepToward(wantX, fDisplayLeft, NewLeftOrigin);
            const int32_t sy = stepToward(wantY, fTopOrigin, NewTopOrigin);
            remX -= sx;
            remY -= sy;
            fDisplayLeft += sx;
            fTopOrigin += sy;
            // The origins and the top line must match this step before UpdateWindow, which paints
            // the uncovered strip at once.
            if (sy != 0) MoveDisplayTop();
            ScrollPixels(-sx, -sy);
            tk::UpdateWindow(fHandle);
        }
    }
    // Taken after the move, so the repeat time counts from the end of an animation and not from
    // its start.
    if (fInternalScroll) fLastScrollTime = tk::GetTickCount();
    if (dy != 0) MoveDisplayTop();
    if (fFocused) PlaceCaret();
    // Handlers run last, when origins, top line and caret agree, and each one just for an axis
    // that really moved.
    if (dx != 0 && OnHScroll) OnHScroll(this);
    if (dy != 0 && OnVScroll) OnVScroll(this);
    Notify(ev);
}

void TVelaMemo::SetFirstVisibleLine(int32_t v) {
    const int32_t vis = std::max(fParagraphs->fVisibleLineCount, 1);
    fDisplayTop->SetVisibleLineNumber(std::clamp(v, 0, vis - 1));
    SetTopOrigin(fDisplayTop->VisibleLineNumber() * fLineHeight);
}

// Relies on fCaretX and fCaretY being current, as UpdateCaret leaves them. It works out new
// origins from them and hands both to SetTopLeft in one call, which does nothing when neither
// differs.
void TVelaMemo::ScrollInView() {
    if (fLockedCount > 0 || !LiveDisplay()) return;
    TParagraphsList& pars = *fParagraphs;
    int32_t caretPar = fcp->ParNumber();
    // The caret's line number depends on the layout of its paragraph, so that comes first.
    if (!pars.Par(caretPar)->ParState.Contains(vmpFormatted)) FormatPar(caretPar);
    if (pars.Par(caretPar)->ParState.Contains(vmpHidden)) {
        // A caret inside a collapsed block opens it.
        Updating([&] { fcp->ExpandAllLevels(); });
        caretPar = fcp->ParNumber();
    }
    const int32_t sw = std::max(fSpaceWidth, 1);
    const int32_t lh = std::max(fLineHeight, 1);
    // Horizontally in steps of five space widths, with a margin.
    int32_t left = fDisplayLeft;
    // Text wrapped at the window has nothing to the side, so the view returns to the left edge.
    // Centred or right-aligned text that is not scrolled stays that way.
    if ((fWordWrap && fColumnWrap == 0) || (fAlignment != taLeftJustify && fDisplayLeft == 0)) {
        left = 0;
    } else {
        const int32_t s = 5 * sw;
        // With a space width of 8 a step is 40 pixels. A caret at 450 in a width of 400 gives (50
        // / 40 * 5 + 5) * 8 = 80, which brings it to 370. To the left, a caret at -50 moves the
        // origin back by 80, but not below 0.
        if (fCaretX >= fLineWidth) left += ((fCaretX - fLineWidth) / s * 5 + 5) * sw;
        if (fCaretX < 0) left = std::max(left + (fCaretX / s * 5 - 5) * sw, 0);
    }
    int32_t top = fTopOrigin;
    const int32_t bottom = EditRect().Bottom;
    if (fCaretY < 0) {
        top = fcp->VisibleLineNumber() * lh;
    } else if (fCaretY > bottom - lh - 3) {
        // Formatting can change how many lines lie above the caret, so its line is read after it.
        // A jump needs just the paragraphs near the caret; an animation passes over everything
        // from the present top, so that is laid out too.
        const int32_t from = (fScrollTime == 0 || fInternalScroll) ? std::max(0, caretPar - fDisplayLines - 1)
                                                                   : fDisplayTop->ParNumber();
        FormatNow(from, caretPar, false, false);
        const int32_t line = fcp->VisibleLineNumber();
        int32_t a;
        if (HasOption(vmoNoFineScroll))
            a = std::max(line - fDisplayLines + 2, 0) * lh;
        else
            a = (line + 1) * lh + (line == pars.fVisibleLineCount - 1 ? 2 : 0) - bottom + 1;
        top = std::min(a, line * lh);
    }
    SetTopLeft(top, left, fScrollTime);
}

// ---- scroll bars ----

void TVelaMemo::SetHScrollParams() {
    // Derives the scale factor, range and page of the horizontal bar from the widest known line.
    // fHScrollWidth keeps the width this was done for, and FollowWidestLine compares against it.
    if (!HandleAllocated()) return;
    const int32_t w = fMaxLineWidth + fLeftMargin + fRightMargin;
    fHScrollWidth = fMaxLineWidth;
    // A width of 100000 gives factor 4 and so 25000 units; anything below 32760 pixels keeps
    // factor 1.
    fHScrollFact = w / kBarUnits + 1;
    if (HasHScrollBar()) {
        const int32_t page = std::max(0, (fLineWidth - fLeftMargin - fRightMargin) / fHScrollFact);
        // Windows lets the thumb go up to nMax - nPage + 1, hence the page - 1. A total width of
        // 1000 in a window of 600 with margins of 10 gives page 580 and max 979, so the last
        // position is 400, just the hidden part.
        int32_t max = std::max(0, (w - fLineWidth) / fHScrollFact) + page - 1;
        // A range no larger than the page makes Windows hide the bar. Without automatic bars, the
        // extra unit in the next step keeps it there.
        if (fWordWrap && fColumnWrap == 0) max = page - 1;
        if (!HasOption(vmoAutoScrollBars)) ++max;
        if (fAlignment != taLeftJustify) max = page;
        tk::SCROLLINFO si;
        si.fMask = tk::SIF_RANGE | tk::SIF_PAGE;
        si.nMin = 0;
        si.nMax = std::max(max, 0);
        si.nPage = static_cast<tk::UINT>(page);
        // Showing or hiding a bar resizes the client area and can lead back into SetBounds, which
        // leaves the bars alone while this flag is set.
        fInSetScroll = true;
        tk::SetScrollInfo(fHandle, tk::SB_HORZ, &si, false);
        fInSetScroll = false;
        // With nothing left to scroll, a view still moved aside could not be brought back with the
        // bar.
        if (max < page && fDisplayLeft != 0) SetTopLeft(fTopOrigin, 0, 0);
    }
    // Counts the partly visible row as well: a height of 300 with lines of 16 gives 19.
    fDisplayLines = fLineHeight < 1 ? 1 : ClientHeight() / fLineHeight + 1;
}

// Sets up the vertical bar, then adopts the client width that results. Returns true when the line
// bitmap had to change its width.
bool TVelaMemo::SetVScrollParams() {
    if (!HandleAllocated()) return false;
    const int32_t h = ClientHeight();
    // 64 bits, since line count times line height can pass the 32-bit range in a long text.
    const int64_t textHeight = int64_t(fParagraphs->fVisibleLineCount) * fLineHeight;
    // 100000 lines of 16 pixels are 1600000 pixels: the factor becomes 49 and the range 32653
    // units.
    fVScrollfact = static_cast<int32_t>(textHeight / kBarUnits) + 1;
    bool needed = false;
    if (HasVScrollBar()) {
        int32_t max = std::max(static_cast<int32_t>(textHeight / fVScrollfact), h - fLineHeight - 1);
        const int32_t page = std::max(0, (h - 3) / fVScrollfact);
        if (max < h && !HasOption(vmoAutoScrollBars)) ++max;
        needed = page < max;
        tk::SCROLLINFO cur;
        cur.fMask = tk::SIF_RANGE | tk::SIF_PAGE;
        // The present settings are read first so that an unchanged bar is not set and redrawn
        // again.
        tk::GetScrollInfo(fHandle, tk::SB_VERT, &cur);
        if (cur.nMin != 0 || cur.nMax != max || cur.nPage != static_cast<tk::UINT>(page)) {
            tk::SCROLLINFO si;
            si.fMask = tk::SIF_RANGE | tk::SIF_PAGE;
            si.nMin = 0;
            si.nMax = std::max(max, 0);
            si.nPage = static_cast<tk::UINT>(page);
            fInSetScroll = true;
            tk::SetScrollInfo(fHandle, tk::SB_VERT, &si, true);
            fInSetScroll = false;
        }
    }
    // A bar that came or went changes the client width, and the line bitmap follows it.
    bool widthChanged = false;
    fLineWidth = ClientWidth();
    if (fLineBmp && fLineBmp->Width() != std::max(fLineWidth, 1)) {
        fLineBmp->SetWidth(std::max(fLineWidth, 1));
        widthChanged = true;
        if (fLockedCount == 0) {
            // Unwrapped, left-aligned lines do not depend on the window width, so the horizontal
            // bar is all that needs adjusting; other layouts must be redone.
            if (!fWordWrap && fAlignment == taLeftJustify) {
                SetHScrollParams();
            } else if (TVelaMemoLayout::fCanvas) {
                // While a canvas is set, the paragraphs are just marked and the new width noted,
                // instead of being laid out again on the spot.
                fParagraphs->MarkUnformatted();
                fW = fLineWidth;
            } else {
                Reformat();
                Invalidate();
            }
        }
    }
    // The whole text fits now, so an origin below its start would leave lines above that no bar
    // can reach.
    if (HasVScrollBar() && !needed && fTopOrigin != 0) SetTopLeft(0, fDisplayLeft, 0);
    return widthChanged;
}

void TVelaMemo::FollowWidestLine(int32_t FromPar, int32_t ToPar) {
    TrackWidestLines(FromPar, ToPar);
    if (fMaxLineWidth != fHScrollWidth) SetHScrollParams();
}

// Raises fMaxLineWidth and remembers the line that caused it; it does not lower the width when
// lines get shorter. The result tells whether it grew. Text wrapped at the window has no use for
// it.
bool TVelaMemo::TrackWidestLines(int32_t FromPar, int32_t ToPar) {
    if (fWordWrap && fColumnWrap == 0) return false;
    TParagraphsList& pars = *fParagraphs;
    bool grew = false;
    for (int32_t p = std::max(FromPar, 0); p <= ToPar && p < pars.Count(); ++p) {
        ParInfo* par = pars.Par(p);
        // Unformatted paragraphs have no valid line widths yet, and hidden ones do not take part
        // in the display.
        if (!par->ParState.Contains(vmpFormatted) || par->ParState.Contains(vmpHidden)) continue;
        TLinesList lines;
        lines.LLPar = par;
        for (int32_t i = 0; i < lines.Count(); ++i) {
            const int32_t w = lines.GetLinesPointer(i)->TotalWidth;
            if (w > fMaxLineWidth) {
                fMaxLineWidth = w;
                fMaxLineNumber = par->StartLine + i;
                grew = true;
            }
        }
    }
    return grew;
}

// Turns bar messages into new top origins. The examples below use a line height of 16, a client
// height of 300 and so 19 display lines, with a text of 30 lines.
void TVelaMemo::WMVScroll(tk::TMessage& msg) {
    msg.Result = 0;
    if (fLockedCount > 0) return;
    // Tells SetTopLeft that the move comes from a bar, so quick repeats jump. It must be cleared
    // again at the end, or later caret moves would count as bar scrolling.
    fInternalScroll = true;
    const int32_t lh = std::max(fLineHeight, 1);
    const int32_t vis = fParagraphs->fVisibleLineCount;
    const int32_t top = fTopOrigin / lh;
    const int32_t h = ClientHeight();
    tk::TWMScroll m{msg};
    switch (m.ScrollCode()) {
    case tk::SB_LINEUP:
        // A partly scrolled line is first brought fully into view: origin 50 goes to 48, and the
        // next click to 32.
        if (fTopOrigin > 0) SetTopOrigin(fTopOrigin % lh != 0 ? top * lh : fTopOrigin - lh);
        break;
    case tk::SB_LINEDOWN:
        if (top < vis - 1 && top < vis - fDisplayLines + 2) SetTopOrigin((top + 1) * lh);
        break;
    case tk::SB_PAGEUP: {
        // Goes up 17 lines, so some of the lines seen before stay in view.
        const int32_t line = std::max(top - fDisplayLines + 2, 0);
        TVelaNavigator nav(this);
        nav.SetVisibleLineNumber(std::min(line, std::max(vis - 1, 0)));
        // Lays out what the move will uncover, from the new top down to the old one.
        FormatNow(nav.ParNumber(), fDisplayTop->ParNumber(), false, false);
        SetTopOrigin(line * lh);
        break;
    }
    case tk::SB_PAGEDOWN:
        // The second value is the origin that shows the text's end with 3 pixels below it: 480 -
        // 300 + 3 = 183, which is less than the 288 of a full page.
        SetTopOrigin(static_cast<int32_t>(std::min<int64_t>(
            int64_t(top + fDisplayLines - 1) * lh, std::max<int64_t>(0, int64_t(vis) * lh - h + 3))));
        break;
    case tk::SB_THUMBTRACK:
    case tk::SB_THUMBPOSITION: {
        // The message carries 16 bits, read as unsigned, and the factor turns them back into
        // pixels: position 1000 with factor 49 is pixel 49000. The thumb moves without animation
        // so the text keeps up with the drag.
        const int64_t at = int64_t(m.Pos() & 0xFFFF) * fVScrollfact;
        if (HasOption(vmoNoFineScroll))
            SetTopLeft(static_cast<int32_t>(std::nearbyint(double(at) / lh)) * lh, fDisplayLeft, 0);
        else
            SetTopLeft(static_cast<int32_t>(at), fDisplayLeft, 0);
        break;
    }
    case tk::SB_TOP:
        SetTopOrigin(0);
        break;
    case tk::SB_BOTTOM:
        SetTopOrigin(std::max(vis - fDisplayLines + 2, 0) * lh);
        break;
    default:
        break;
    }
    tk::UpdateWindow(fHandle);
    fInternalScroll = false;
}

// Works like WMVScroll, in pixels. An arrow moves a twentieth of the client width plus one, 31 at
// a width of 600; a page moves 570 and keeps 30 pixels of the old view.
void TVelaMemo::WMHScroll(tk::TMessage& msg) {
    msg.Result = 0;
    if (fLockedCount > 0) return;
    fInternalScroll = true;
    const int32_t c = ClientWidth();
    const int32_t left = fDisplayLeft;
    tk::TWMScroll m{msg};
    switch (m.ScrollCode()) {
    case tk::SB_LINELEFT:
        SetLeftOrigin(std::max(left - c / 20 - 1, 0));
        break;
    case tk::SB_LINERIGHT:
        SetLeftOrigin(left + c / 20 + 1);
        break;
    case tk::SB_PAGELEFT:
        SetLeftOrigin(std::max(left + c / 20 - c, 0));
        break;
    case tk::SB_PAGERIGHT:
        SetLeftOrigin(left + c - c / 20);
        break;
    case tk::SB_THUMBTRACK:
    case tk::SB_THUMBPOSITION:
        SetTopLeft(fTopOrigin, (m.Pos() & 0xFFFF) * fHScrollFact, 0);
        break;
    case tk::SB_LEFT:
        SetLeftOrigin(0);
        break;
    case tk::SB_RIGHT:
        SetLeftOrigin(std::max(fMaxLineWidth + fLeftMargin + fRightMargin - fLineWidth + 2, 0));
        break;
    default:
        break;
    }
    tk::UpdateWindow(fHandle);
    fInternalScroll = false;
}

// ---- size ----

void TVelaMemo::SetBounds(int left, int top, int width, int height) {
    // Display state and text position are taken before the inherited call, because the new size
    // changes both the client area and the line layout.
    const bool live = LiveDisplay();
    const int64_t textHeight = int64_t(fParagraphs->fVisibleLineCount) * fLineHeight;
    // With 480 pixels of text and a bottom of 300 this holds for origins below 185. A view already
    // scrolled further past the end keeps its place.
    const bool reachedBelow = live && fTopOrigin < textHeight - EditRect().Bottom + 5;
    tk::TCustomControl::SetBounds(left, top, width, height);
    if (!live || fInSetScroll || !LiveDisplay()) return;
    // The vertical bar goes first: it settles fLineWidth, from which the horizontal range is
    // computed.
    SetVScrollParams();
    SetHScrollParams();
    // The factors may have changed, so the same origins can mean other bar positions.
    if (HasVScrollBar()) tk::SetScrollPos(fHandle, tk::SB_VERT, fTopOrigin / fVScrollfact, true);
    if (HasHScrollBar()) tk::SetScrollPos(fHandle, tk::SB_HORZ, fDisplayLeft / fHScrollFact, true);
    const int64_t limit = int64_t(fParagraphs->fVisibleLineCount) * fLineHeight - EditRect().Bottom + 3;
    // No empty band stays below the text's end once it was visible.
    if (reachedBelow && fTopOrigin > limit)
        SetTopLeft(static_cast<int32_t>(std::max<int64_t>(0, limit)), fDisplayLeft, 0);
}

// Pulls the top back when the text has become shorter and repaints everything. The origin is set
// directly, without scroll events or moved pixels, since the whole window is redrawn anyway.
void TVelaMemo::RefreshDisplay() {
    if (!LiveDisplay()) return;
    const int32_t lh = std::max(fLineHeight, 1);
    const int32_t limit = std::max(fParagraphs->fVisibleLineCount - fDisplayLines + 1, 0);
    if (fTopOrigin / lh > limit) {
        fTopOrigin = limit * lh;
        MoveDisplayTop();
        if (HasVScrollBar()) tk::SetScrollPos(fHandle, tk::SB_VERT, fTopOrigin / fVScrollfact, true);
    }
    Invalidate();
    tk::UpdateWindow(fHandle);
    UpdateCaret(false);
}

// ---- the caret ----

void TVelaMemo::UpdateCaret() {
    UpdateCaret(false);
}

// Recomputes the caret's pixel position from fcp and the current origins, then compares position,
// virtual columns and style with the last reported ones and tells listeners what changed. The
// reporting part also runs without a live display.
void TVelaMemo::UpdateCaret(bool Recreate) {
    if (TVelaMemoLayout::fCanvas || fLockedCount > 0) return;
    TvmEvents ev;
    if (LiveDisplay()) {
        const int32_t p = fcp->ParNumber();
        if (!fParagraphs->Par(p)->ParState.Contains(vmpFormatted)) FormatPar(p);
        fCaretX = DisplayX(*fcp);
        // Virtual columns beyond the text: spaces, and tabs to the next stop from the left margin.
        const int32_t step = fTabStops > 0 ? fTabStops * fSpaceWidth : -fTabStops;
        for (char16_t c : fExtraCols) {
            if (c == u'\t') {
                if (step > 0) {
                    // Stops are counted in text coordinates, free of margin and scrolling. With a
                    // step of 40, a margin of 10 and a caret at 75, xt is 65 and the caret goes to
                    // 2 * 40 + 10 = 90.
                    const int32_t xt = fCaretX + fDisplayLeft - fLeftMargin;
                    fCaretX = (xt / step + 1) * step + fLeftMargin - fDisplayLeft;
                }
            } else {
                fCaretX += fSpaceWidth;
            }
        }
        fCaretY = fcp->VisibleLineNumber() * fLineHeight - fTopOrigin;
        if (fFocused && !fDisplayOnly) {
            // The wide overwrite caret is as wide as the character under it, and a Windows caret
            // cannot change its size, so it is built anew at each update.
            if (Recreate || (fOverwrite && HasOption(vmoWideOverwriteCaret))) {
                tk::DestroyCaret();
                tk::CreateCaret(fHandle, nullptr, std::max(1, GetCaretWidth()), fLineHeight);
                tk::ShowCaret(fHandle);
            }
            PlaceCaret();
        }
    }
    if (fcp->Pos() != fsPos || fExtraCols != fsExtraCols) {
        // Stored before Notify, so a handler that leads back here does not report the same move
        // twice.
        fsPos = fcp->Pos();
        fsExtraCols = fExtraCols;
        fsPosDirty = true;
        ev.Include(vmeSelMove);
    }
    DoSelMove();
    const TvmExtStyle style = getCurrentStyle();
    if (style != fsExtStyle) {
        fsExtStyle = style;
        if (OnStyleChange) OnStyleChange(this);
        ev.Include(vmeStyleChange);
    }
    if (!ev.Empty()) Notify(ev);
}

void TVelaMemo::PlaceCaret() {
    // Spaces at the end of a wrapped line can run past the window; the caret then waits in the
    // last pixel column.
    tk::SetCaretPos(fWordWrap && fCaretX >= fLineWidth ? fLineWidth - 1 : fCaretX, fCaretY);
}

int32_t TVelaMemo::GetCaretWidth() {
    if (fSelLen == 0 && fOverwrite && HasOption(vmoWideOverwriteCaret) && LiveDisplay())
        return DisplayWidth(*fcp);
    // The default grows with the font: 2 pixels for a line height of 16, 3 for 28.
    return fCaretWidth > 0 ? fCaretWidth : fLineHeight / 14 + 1;
}

void TVelaMemo::RecreateCaret() {
    if (!HandleAllocated() || !fFocused || fDisplayOnly) return;
    tk::DestroyCaret();
    tk::CreateCaret(fHandle, nullptr, std::max(1, GetCaretWidth()), fLineHeight);
    PlaceCaret();
    tk::ShowCaret(fHandle);
}

// Called when focus comes or goes. The selection looks different without focus just when it is set
// to hide, so otherwise nothing needs repainting.
void TVelaMemo::InvalidateSelection() {
    if (!fHideSelection || fSelLen == 0 || fLockedCount > 0 || !HandleAllocated()) return;
    InvalidateLines(fSelStart->VisibleLineNumber(), fSelStop->VisibleLineNumber(), false);
}

// ---- messages ----

void TVelaMemo::SetCompositionWindow(bool WithFont) {
    tk::HIMC imc = tk::ImmGetContext(fHandle);
    if (!imc) return;
    if (WithFont) {
        tk::LOGFONTW lf;
        // The inner call asks for the size of the font description and the outer one fills it, so
        // composed text appears in the control's font.
        if (tk::GetObjectW(Font()->Handle(), tk::GetObjectW(Font()->Handle(), 0, nullptr), &lf) > 0)
            tk::ImmSetCompositionFontW(imc, &lf);
    }
    tk::COMPOSITIONFORM cf;
    cf.dwStyle = tk::CFS_POINT;
    cf.ptCurrentPos = tk::TPoint(fCaretX, fCaretY);
    tk::ImmSetCompositionWindow(imc, &cf);
    tk::ImmReleaseContext(fHandle, imc);
}

// Returns true for messages dealt with completely and false for those left to the caller.
bool TVelaMemo::ViewMessage(tk::TMessage& msg) {
    switch (msg.Msg) {
    case tk::WM_PAINT:
        WMPaint(msg);
        return true;
    case tk::WM_ERASEBKGND:
        // Painting draws every background pixel itself.
        msg.Result = 1;
        return true;
    case tk::WM_VSCROLL:
        WMVScroll(msg);
        return true;
    case tk::WM_HSCROLL:
        WMHScroll(msg);
        return true;
    case tk::WM_SETFOCUS:
        tk::TCustomControl::WndProc(msg);
        // Must be set before UpdateCaret, which places the caret just for a focused control.
        fFocused = true;
        if (!fDisplayOnly && HandleAllocated()) {
            tk::CreateCaret(fHandle, nullptr, std::max(1, GetCaretWidth()), fLineHeight);
            UpdateCaret(false);
            // UpdateCaret returns early while updates are locked, so the new caret is placed here
            // in any case.
            PlaceCaret();
            tk::ShowCaret(fHandle);
        }
        InvalidateSelection();
        return true;
    case tk::WM_KILLFOCUS:
        tk::TCustomControl::WndProc(msg);
        fFocused = false;
        // The system caret is shared by the windows of a thread, so it is given up with the focus.
        if (!fDisplayOnly) tk::DestroyCaret();
        InvalidateSelection();
        return true;
    case tk::WM_IME_STARTCOMPOSITION:
        fInComposition = true;
        tk::TCustomControl::WndProc(msg);
        SetCompositionWindow(true);
        return true;
    case tk::WM_IME_ENDCOMPOSITION:
        fInComposition = false;
        tk::TCustomControl::WndProc(msg);
        return true;
    case tk::WM_CHAR:
        tk::TCustomControl::WndProc(msg);
        // The composition window follows the caret.
        if (fInComposition) SetCompositionWindow(false);
        return true;
    default:
        return false;
    }
}

} // namespace vela
