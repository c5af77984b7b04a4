// The mouse: click, Shift+click, drag selection, word-wise selection after a double click, line
// selection in the left margin, Alt+drag column blocks, automatic scrolling while the pointer is held
// outside the text, drag and drop of the selection, context clicks, attribute cursors, the wheel and
// the internal popup menu.
#include "VelaMemo/control/VelaMemo.h"

#include "VelaMemo/navigation_layout/DisplayCoords.h"
#include "VelaMemo/toolkit/controls/Clipbrd.h"
#include "VelaMemo/toolkit/controls/Menus.h"
#include "VelaMemo/toolkit/controls/WinApi.h"
#include "VelaMemo/toolkit/controls/WindowHost.h"
#include "VelaMemo/toolkit/rtl/Application.h"

#include <algorithm>

namespace vela {

using tk::ssAlt;
using tk::ssCtrl;
using tk::ssLeft;
using tk::ssShift;

namespace {

// The application cursor id under which the drag-copy cursor is registered.
constexpr tk::TCursor crVMDragCopy = 0x7E02;
// The id of the automatic-scroll timer (keyed by the control).
constexpr uintptr_t kAutoScrollTimer = 1;

// The last mouse position seen by any control, in its client coordinates.
tk::TPoint gLastMouse;

// Milliseconds between two automatic-scroll steps: the faster, the farther out the pointer is.
uint32_t AutoScrollDelay(int32_t rate) {
    // The rate is a third of the pointer's distance in pixels beyond the edge: 12 pixels out gives
    // rate 4 and a step after 130 ms. The range test keeps the table index valid, and a rate
    // outside 1 to 7 yields 0.
    static constexpr uint32_t delays[] = {400, 300, 200, 130, 78, 48, 30};
    return rate >= 1 && rate <= 7 ? delays[rate - 1] : 0;
}

bool CtrlHeld() {
    // GetKeyState puts the pressed state in the top bit of a signed 16-bit value, so a key that is
    // down reads as negative.
    return tk::GetKeyState(tk::VK_CONTROL) < 0;
}

} // namespace

// ---- cursors ----

tk::TCursor TVelaMemo::DragCopyCursorId() {
    // The static initialiser runs on the first call and registers the cursor then; later calls
    // just return the id.
    static const bool registered = [] {
        tk::Screen().SetCursors(crVMDragCopy, tk::LoadCursorW(nullptr, u"VMEMODRAGCOPY"));
        return true;
    }();
    (void)registered;
    return crVMDragCopy;
}

void TVelaMemo::ShowOwnCursor(tk::TCursor c) {
    // The cursor is saved on the first override alone. Going straight from one override to another
    // would otherwise store the first override as the cursor to go back to.
    if (!fCursorSaved) {
        fSavedCursor = Cursor();
        fCursorSaved = true;
    }
    SetCursor(c);
}

void TVelaMemo::RestoreCursor() {
    // Without a saved cursor there is nothing to undo, so callers may call this without knowing
    // whether an override is in force.
    if (!fCursorSaved) return;
    fCursorSaved = false;
    SetCursor(fSavedCursor);
}

void TVelaMemo::RefreshCursor() {
    // Windows asks for a cursor when the mouse moves, so a change of state under a resting pointer
    // needs this message sent by hand. While some window of the thread holds the capture the
    // cursor is left alone.
    if (HandleAllocated() && tk::GetCapture() == nullptr)
        tk::SendMessage(fHandle, tk::WM_SETCURSOR, reinterpret_cast<tk::WPARAM>(fHandle),
                        tk::MAKELPARAM(tk::HTCLIENT, tk::WM_MOUSEMOVE));
}

bool TVelaMemo::SetCursorMessage(tk::TMessage& msg) {
    // A negative fStartLineSelection means that no line selection is armed. Returning false then
    // leaves the message to the caller, as it does outside the client area.
    if (fStartLineSelection < 0 || tk::TWMSetCursor{msg}.HitTest() != tk::HTCLIENT) return false;
    tk::SetCursor(tk::LoadCursorW(nullptr, u"VMRIGHTARROW"));
    // A nonzero result tells Windows that the cursor is set and stops further processing of
    // WM_SETCURSOR.
    msg.Result = 1;
    return true;
}

// ---- hit testing and selection ----

void TVelaMemo::MouseNavAt(int X, int Y) {
    // Before a line height is known the divisor would be 0; 1 keeps the division valid.
    const int32_t lh = std::max(fLineHeight, 1);
    const int32_t vis = fParagraphs->fVisibleLineCount;
    int32_t line = std::max((Y + fTopOrigin) / lh, 0);
    // In live display the result is held to the last line on screen, so a pointer below the window
    // cannot pick a line that is not displayed.
    if (LiveDisplay())
        line = std::min(line, fDisplayTop->VisibleLineNumber() + std::max(fDisplayLines - 1, 0));
    // The second test is needed because the clamp above may have pulled the line back into range.
    // With 5 lines of 20 pixels and no scrolling, Y 110 lies past 100 and still goes to the end of
    // the text. The 64-bit products avoid overflow in long texts.
    if (line >= vis || int64_t(Y) >= int64_t(vis) * lh - fTopOrigin) {
        fMouseNav->SetPos(CharCount());
        return;
    }
    fMouseNav->SetVisibleLineNumber(line);
    const int32_t p = fMouseNav->ParNumber();
    // The paragraph is formatted on demand, before SetDisplayX has to turn the pixel X into a
    // character position within it.
    if (!fParagraphs->Par(p)->ParState.Contains(vmpFormatted)) FormatPar(p);
    SetDisplayX(*fMouseNav, X);
    fMouseNav->RightOfDyn();
}

// Start and Stop may come in either order, and CaretAtStop refers to the higher end after the
// swap. fSelLen is the fixed end minus the caret end: 10 to 15 with the caret at 15 stores -5,
// with the caret at 10 it stores 5. So fcp->Pos() + fSelLen gives the anchor in both cases, which
// MouseMove and MouseDown rely on when they extend a selection.
void TVelaMemo::MouseSelect(int32_t Start, int32_t Stop, bool CaretAtStop) {
    if (Stop < Start) std::swap(Start, Stop);
    // These are read before the ends move, because fcp points to one of the two navigators changed
    // below.
    const int32_t oldLen = fSelLen, oldCaret = fcp->Pos();
    const bool wasEmpty = fSelStart->Pos() == fSelStop->Pos();
    // Only the lines between an end's old and new place change their look.
    auto moveEnd = [&](TVelaNavigator* end, int32_t to) {
        if (end->Pos() == to) return;
        const int32_t from = end->VisibleLineNumber();
        end->SetPos(to);
        InvalidateLines(from, end->VisibleLineNumber(), false);
    };
    // Ranges that merely touch count as separate here, since the comparisons include equality.
    if (wasEmpty || Start >= fSelStop->Pos() || Stop <= fSelStart->Pos()) {
        // The old and new ranges do not overlap: both are repainted whole.
        if (!wasEmpty) InvalidateLines(fSelStart->VisibleLineNumber(), fSelStop->VisibleLineNumber(), false);
        fSelStart->SetPos(Start);
        fSelStop->SetPos(Stop);
        InvalidateLines(fSelStart->VisibleLineNumber(), fSelStop->VisibleLineNumber(), false);
    } else {
        moveEnd(fSelStart, Start);
        moveEnd(fSelStop, Stop);
    }
    fSelLen = CaretAtStop ? Start - Stop : Stop - Start;
    fcp = CaretAtStop ? fSelStop : fSelStart;
    // The flag is raised only on a real change of length or caret, so pointer moves within one
    // character do not report a new selection.
    if (fSelLen != oldLen || fcp->Pos() != oldCaret) fsSelLenDirty = true;
}

// Widens the current selection to word borders. The start is always moved back to the start of its
// word, while the stop moves forward only with ExtendStop. The caret stays at the end where it
// was.
void TVelaMemo::SelectWords(bool ExtendStop) {
    // The caret's side is read from the pointer fcp, not from positions, so it is also known when
    // the selection is empty.
    const bool caretAtStart = fcp == fSelStart;
    TVelaNavigator n(this);
    n.Assign(*fSelStart);
    n.ToStartOfWord(fDelimiters);
    if (n.Pos() != fSelStart->Pos()) {
        InvalidateLines(n.VisibleLineNumber(), fSelStart->VisibleLineNumber(), false);
        fSelStart->Assign(n);
    }
    if (ExtendStop) {
        n.Assign(*fSelStop);
        n.ToEndOfWord(fDelimiters);
        // With this option the delimiters after the word are taken too, but the scan halts at
        // character 13, so the selection does not run into the next paragraph.
        if (HasOption(vmoLargeWordSelect))
            while (n.Text() != 13 && fDelimiters[vmChar(n.Text())]) n.SetPos(n.Pos() + 1);
        if (n.Pos() != fSelStop->Pos()) {
            InvalidateLines(fSelStop->VisibleLineNumber(), n.VisibleLineNumber(), false);
            fSelStop->Assign(n);
        }
    }
    // Both ends may have moved, so the signed length is rebuilt: positive with the caret at the
    // start, negative with it at the stop.
    const int32_t len = fSelStop->Pos() - fSelStart->Pos();
    fSelLen = caretAtStart ? len : -len;
    fcp = caretAtStart ? fSelStart : fSelStop;
    fsSelLenDirty = true;
}

// ---- moves ----

void TVelaMemo::MouseMove(tk::TShiftState Shift, int X, int Y) {
    // The position is recorded even when the control is locked. The drag branch below and
    // AutoScrollStep read it later.
    gLastMouse = tk::TPoint(X, Y);
    if (fLockedCount > 0) {
        tk::TCustomControl::MouseMove(Shift, X, Y);
        return;
    }
    // From here on the count must be lowered again before the method ends. The single DoSelMove at
    // the bottom follows that, once the selection is complete.
    ++fSelMoveUpdateCount;
    MouseNavAt(X, Y);
    const int32_t pos = fMouseNav->Pos();
    // The text begins at fLeftMargin - fDisplayLeft in client pixels, less 2 pixels of tolerance.
    // A margin of 20 unscrolled makes X below 18 the margin; scrolled right by 15, X below 3.
    const bool inMargin = X < fLeftMargin - fDisplayLeft - 2;
    // Both signs are required: a press that this control accepted, and a button that is still
    // down. Otherwise the move is treated as hovering.
    const bool held = fMouseDown && Shift.Contains(ssLeft);

    if (!held) {
        bool handled = false;
        if (!inMargin || HasOption(vmoNoLineSelection)) {
            // Leaving the margin disarms the line selection. The index must be reset before
            // RefreshCursor, or SetCursorMessage would show the margin arrow again.
            if (fStartLineSelection >= 0) {
                fStartLineSelection = -1;
                RestoreCursor();
                RefreshCursor();
            }
            if (!HasOption(vmoNoDragnDrop)) {
                // The stop position itself is not part of the selection. With 10 to 15 selected,
                // positions 10 to 14 offer a drag and 15 does not.
                const bool overSel = !fBlockSelection && fSelLen != 0 && pos >= fSelStart->Pos() &&
                                     pos < fSelStop->Pos() && !fReadOnly && !fDisplayOnly;
                if (overSel) {
                    // MouseDown looks at this flag to decide between dragging the selection and
                    // starting a new one.
                    fMouseInSel = true;
                    fMouseInContext = false;
                    ShowOwnCursor(tk::crArrow);
                    handled = true;
                } else if (fMouseInSel) {
                    fMouseInSel = false;
                    RestoreCursor();
                }
            }
        } else {
            // The margin arms a line selection; WM_SETCURSOR shows its cursor.
            if (fStartLineSelection < 0 && !fCursorSaved) {
                // The cursor is saved without showing another, because SetCursorMessage sets the
                // margin arrow itself. RestoreCursor then works as it does after ShowOwnCursor.
                fSavedCursor = Cursor();
                fCursorSaved = true;
            }
            fStartLineSelection = fMouseNav->VisibleLineNumber();
            fMouseInSel = fMouseInContext = false;
            handled = true;
            RefreshCursor();
        }
        // An attribute's cursor has the lowest rank: it is considered only when neither the
        // selection nor the margin has claimed the pointer.
        if (!handled) {
            const DynInfoRec d = fMouseNav->DynAttr();
            if (d.Active() && d.Cursor != 0 && pos < CharCount()) {
                fMouseInContext = true;
                ShowOwnCursor(d.Cursor);
            } else if (fMouseInContext) {
                fMouseInContext = false;
                RestoreCursor();
            }
        }
    } else {
        const int32_t cw = ClientWidth(), ch = ClientHeight();
        const int32_t lh = std::max(fLineHeight, 1);
        // The pointer counts no lower than the last row of the text.
        const int64_t lastRow = int64_t(fParagraphs->fVisibleLineCount) * lh - fTopOrigin - 1;
        // Once the last row is inside the window, Y can no longer exceed the client height, so
        // downward scrolling ends there by itself. The limit keeps the narrowing to int in range.
        if (Y > lastRow) Y = static_cast<int>(std::max<int64_t>(lastRow, INT32_MIN));
        // Extending a selection scrolls at any distance. A text drag scrolls only in a band of
        // about 24 pixels around the window, so that the pointer can go farther out and leave the
        // control.
        const bool far = !fDragging;
        TMouseScrollType d = msNoScroll;
        int32_t rate = 0;
        // Later tests override earlier ones, so at a corner the vertical direction wins. An X of
        // cw + 12 gives msRight with rate 4.
        if (X < 0 && (X >= -23 || far)) d = msLeft, rate = -X / 3;
        if (X > cw && (X < cw + 24 || far)) d = msRight, rate = (X - cw) / 3;
        if (Y < -3 && (Y >= -26 || far)) d = msUp, rate = -Y / 3;
        if (Y > ch && (Y < ch + 24 || far)) d = msDown, rate = (Y - ch) / 3;
        // A text drag that is off the window sideways as well as above or below counts as leaving
        // and does not scroll.
        if (fDragging && (d == msUp || d == msDown) && (X < -3 || X > cw + 3)) d = msNoScroll, rate = 0;
        fScrollRate = rate;
        // The timer is touched only when the direction changes. A new rate in the same direction
        // is picked up by AutoScrollStep when it sets the next delay, so steady mouse movement
        // does not keep restarting the wait.
        if (d != fMouseScroll) {
            fMouseScroll = d;
            if (d == msNoScroll)
                tk::Application().KillTimer(this, kAutoScrollTimer);
            else
                tk::Application().SetTimer(this, kAutoScrollTimer, AutoScrollDelay(rate),
                                           [this] { AutoScrollStep(); });
        }

        if (fStartLineSelection >= 0) {
            // Whole display lines from the anchored line to the pointer's line.
            const int32_t anchor = fStartLineSelection;
            const int32_t line = fMouseNav->VisibleLineNumber();
            const int32_t vis = fParagraphs->fVisibleLineCount;
            TVelaNavigator n(this);
            // A line index past the end stands for the end of the text, so the last line can be
            // selected with the same "start of the next line" rule as the others.
            auto lineStart = [&](int32_t l) {
                if (l >= vis) return CharCount();
                n.SetVisibleLineNumber(l);
                return n.Pos();
            };
            int32_t start, stop;
            bool caretAtStop = false;
            if (line < anchor) {
                start = lineStart(line);
                stop = lineStart(anchor + 1);
            } else if (line > anchor) {
                start = lineStart(anchor);
                stop = lineStart(line + 1);
                caretAtStop = true;
            } else {
                start = lineStart(anchor);
                stop = lineStart(anchor + 1);
            }
            const int32_t caret = caretAtStop ? stop : start;
            // fSelLen carries the caret's side in its sign, so lengths are compared by magnitude.
            // Moves within one line change nothing and skip the repaint.
            if (caret != fcp->Pos() || stop - start != std::abs(fSelLen)) {
                MouseSelect(start, stop, caretAtStop);
                UpdateCaret();
            }
        } else if (fDragging) {
            // The unmodified pointer is used here, because Y may have been pulled up to the last
            // row above.
            const tk::TPoint m = gLastMouse;
            if (m.x >= 1 && m.y >= 1 && m.x < cw && m.y < ch) {
                // During a drag the caret marks the drop place by following fMouseNav. The
                // selection's own navigators and fSelLen stay untouched, which is how EndDrag and
                // DragHandedOut find the caret's old side.
                fcp = fMouseNav;
                UpdateCaret();
                if (fDraggingOutside) {
                    fDraggingOutside = false;
                    tk::Screen().SetCursor(CtrlHeld() ? DragCopyCursorId() : tk::crDrag);
                }
            } else if (fMouseScroll == msNoScroll && !fDraggingOutside) {
                // The flag lets the no-drop cursor and the hand-over to the host happen once per
                // exit; coming back inside clears it.
                fDraggingOutside = true;
                tk::Screen().SetCursor(tk::crNoDrop);
                // Other programs may take the text where the system can carry the drag on.
                tk::IWindowHost* host = tk::WindowHost();
                if (host && host->StartTextDrag(fHandle, SelText())) DragHandedOut();
            }
        } else if (fDblClick) {
            // Word by word from the word that was double-clicked.
            int32_t start, stop;
            bool caretAtStop;
            // Going forward, the lower end keeps the start already reached; going back, the upper
            // end keeps the stop. In this way the word first double-clicked remains selected when
            // the pointer turns round.
            if (fMouseDownPos < pos) {
                start = std::min(fMouseDownPos, fSelStart->Pos());
                stop = pos;
                caretAtStop = true;
            } else {
                start = pos;
                stop = std::max(fMouseDownPos, fSelStop->Pos());
                caretAtStop = false;
            }
            MouseSelect(start, stop, caretAtStop);
            // Going forward, stop equals pos and is widened to the end of its word. Going back,
            // the stop normally lies beyond pos and is left as it is, and only the start is
            // widened.
            SelectWords(pos >= stop);
            UpdateCaret();
        } else {
            // A block may reach past the end of a line, and the gap is counted in space widths.
            // With the line ending at 100, the pointer at 130 and spaces 8 wide, 30 / 8 gives 3
            // extra columns.
            int32_t extra = 0;
            if (fBlockSelection && fMouseNav->Text() == 13)
                extra = std::max((X - DisplayX(*fMouseNav)) / std::max(SpaceWidth(), 1), 0);
            if (pos != fcp->Pos() || extra != static_cast<int32_t>(fExtraCols.size())) {
                // The anchor is recovered from the signed length: caret 15 with fSelLen -5 gives
                // 10. It must be read before MouseSelect changes both.
                const int32_t anchor = fcp->Pos() + fSelLen;
                fExtraCols.assign(static_cast<size_t>(extra), u' ');
                MouseSelect(anchor, pos, pos > anchor);
                if (fBlockSelection) {
                    // The columns of a block apply to the lines between its ends as well, so
                    // repainting only the lines around the moved end would not be enough.
                    Invalidate();
                    UpdateCaret();
                    // Read after UpdateCaret, because the column is taken from the caret's pixel
                    // position. fCaretX 84, scrolled by 16, with a margin of 20 and spaces 8 wide,
                    // gives 80 / 8 = column 10.
                    fBlockStopCol = (fCaretX + fDisplayLeft - fLeftMargin) / std::max(SpaceWidth(), 1);
                } else {
                    UpdateCaret();
                }
            }
        }
    }
    tk::TCustomControl::MouseMove(Shift, X, Y);
    --fSelMoveUpdateCount;
    DoSelMove();
}

void TVelaMemo::AutoScrollStep() {
    // A timer call may still arrive after the button is up or the window handle is gone; it then
    // stops the timer instead of scrolling.
    if (fMouseScroll == msNoScroll || !fMouseDown || !HandleAllocated()) {
        tk::Application().KillTimer(this, kAutoScrollTimer);
        return;
    }
    // Direction and rate are copied first, because the MouseMove call below can change both
    // fields.
    const TMouseScrollType d = fMouseScroll;
    const int32_t rate = fScrollRate;
    const int32_t cw = ClientWidth(), ch = ClientHeight();
    tk::TPoint at = gLastMouse;
    tk::TMessage m;
    switch (d) {
    // The position is rebuilt from the rate so that MouseMove works out the same one again: rate 4
    // gives Y -12, and 12 / 3 is 4. The other directions do the same at their own edges.
    case msUp:
        m.Msg = tk::WM_VSCROLL, m.WParam = tk::SB_LINEUP, at.y = -3 * rate;
        break;
    case msDown:
        m.Msg = tk::WM_VSCROLL, m.WParam = tk::SB_LINEDOWN, at.y = ch + 3 * rate;
        break;
    case msLeft:
        // At the left end of the scroll range no message is prepared, but the MouseMove below
        // still runs.
        if (fDisplayLeft > 0) m.Msg = tk::WM_HSCROLL, m.WParam = tk::SB_LINELEFT;
        at.x = -3 * rate;
        break;
    case msRight:
        if (fDisplayLeft < fMaxLineWidth - cw) m.Msg = tk::WM_HSCROLL, m.WParam = tk::SB_LINERIGHT;
        at.x = cw + 3 * rate;
        break;
    default:
        break;
    }
    if (m.Msg == tk::WM_VSCROLL)
        WMVScroll(m);
    else if (m.Msg == tk::WM_HSCROLL)
        WMHScroll(m);
    // MouseMove treats a move without ssLeft as hovering, so the held button has to be put into
    // the made-up shift state. The move then extends the selection over the text just scrolled in.
    tk::TShiftState shift;
    shift.Include(ssLeft);
    if (CtrlHeld()) shift.Include(ssCtrl);
    MouseMove(shift, at.x, at.y);
    // The next step comes at the pace of the rate now in force.
    if (fMouseScroll == d)
        tk::Application().SetTimer(this, kAutoScrollTimer, AutoScrollDelay(fScrollRate),
                                   [this] { AutoScrollStep(); });
}

// ---- presses ----

void TVelaMemo::MouseDown(tk::TMouseButton Button, tk::TShiftState Shift, int X, int Y) {
    tk::TCustomControl::MouseDown(Button, Shift, X, Y);
    ++fSelMoveUpdateCount;
    // The closing steps for a press: focus is taken before OnAfterMouseDown runs, so the handler
    // finds the control focused where it can be, and DoSelMove comes last.
    auto finish = [&] {
        if (!fFocused && CanFocus()) SetFocus();
        if (OnAfterMouseDown) OnAfterMouseDown(this, Button, Shift, X, Y);
        --fSelMoveUpdateCount;
        DoSelMove();
    };
    if (Button == tk::mbLeft) {
        fBlockSelection = false;
        MouseNavAt(X, Y);
        // MouseUp compares with this position to recognise a click that did not move, and
        // word-wise selection uses it as its fixed point.
        fMouseDownPos = fMouseNav->Pos();
        fXCaretRunningPos = vmNoRunningPos;
        if (!fDisplayOnly) {
            fMouseDown = true;
            // DblClick has already selected the word, and placing the caret here would undo that.
            // This exit skips finish, so it lowers the count itself.
            if (fDblClick) {
                --fSelMoveUpdateCount;
                DoSelMove();
                return;
            }
            fExtraCols.clear();
            bool newBlock = false;
            const bool inMargin = X < fLeftMargin - fDisplayLeft - 2;
            // The pointer must still be on the selection: keys may have moved it since the hover.
            const int32_t at = fMouseNav->Pos();
            if (fMouseInSel && !fReadOnly && !fBlockSelection && fSelLen != 0 && at >= fSelStart->Pos() &&
                at < fSelStop->Pos()) {
                // A press on the selection starts dragging it; the caret follows the pointer.
                fDragging = true;
                fDraggingOutside = false;
                // The caret is lent to the mouse navigator while the selection stays as it is; the
                // sign of fSelLen remembers the caret's side until the drag ends.
                fcp = fMouseNav;
                tk::Screen().SetCursor(tk::crDrag);
                tk::ShowCursor(true);
                RecreateCaret();
            } else if (!inMargin || fStartLineSelection < 0) {
                fStartLineSelection = -1;
                const bool shift = Shift.Contains(ssShift);
                // The left button is removed so that the comparison can ask for Alt and nothing
                // else. Alt+Shift or Ctrl+Alt therefore does not begin a column block, nor does
                // Alt while word wrap is on.
                tk::TShiftState keys = Shift;
                keys.Exclude(ssLeft);
                if (keys == tk::TShiftState{ssAlt} && HasOption(vmoBlockSelection) && !fWordWrap) {
                    fBlockSelection = true;
                    newBlock = true;
                }
                TVelaNavigator n(this);
                n.Assign(*fMouseNav);
                int32_t extra = 0;
                // Below the last line there is no line end to measure from, so no extra columns
                // are added there.
                const bool inText = int64_t(Y) + fTopOrigin <
                                    int64_t(fParagraphs->fVisibleLineCount) * std::max(fLineHeight, 1);
                if ((HasOption(vmoKeepColumnPos) || fBlockSelection) && inText &&
                    (n.Text() == 13 || n.Text() == u'\t'))
                    extra = std::max((X - DisplayX(n)) / std::max(SpaceWidth(), 1), 0);
                if (shift) {
                    // Shift keeps the anchor of the existing selection, or the caret when nothing
                    // is selected, since fSelLen is then 0.
                    const int32_t anchor = fcp->Pos() + fSelLen;
                    MouseSelect(anchor, n.Pos(), n.Pos() > anchor);
                } else {
                    // The old selection is invalidated before the collapse, while its two ends
                    // still tell which lines were highlighted.
                    if (fSelLen != 0)
                        InvalidateLines(fSelStart->VisibleLineNumber(), fSelStop->VisibleLineNumber(), false);
                    CollapseTo(n.Pos());
                    // The flag is set after CollapseTo, so the new block starts with it whatever
                    // the collapse did to the old selection.
                    fBlockSelection = newBlock;
                    fsSelLenDirty = true;
                }
                fExtraCols.assign(static_cast<size_t>(extra), u' ');
            } else {
                // A press in the margin selects the display line, with its paragraph break when it
                // ends a paragraph that is not the last.
                fStartLineSelection = fMouseNav->VisibleLineNumber();
                TVelaNavigator n(this);
                n.SetVisibleLineNumber(fStartLineSelection);
                const int32_t start = n.Pos();
                const int32_t line = fStartLineSelection;
                int32_t stop;
                if (line + 1 < fParagraphs->fVisibleLineCount) {
                    n.SetVisibleLineNumber(line + 1);
                    stop = n.Pos();
                } else {
                    stop = CharCount();
                }
                fBlockSelection = false;
                MouseSelect(start, stop, false);
            }
            fUndoBreak = true;
            UpdateCaret();
            // A new block has both columns at the caret, and this has to follow UpdateCaret
            // because it reads fCaretX.
            if (newBlock)
                fBlockStartCol = fBlockStopCol =
                    (fCaretX + fDisplayLeft - fLeftMargin) / std::max(SpaceWidth(), 1);
        }
    }
    finish();
}

// ---- drops ----

void TVelaMemo::InsertSelected(int32_t At, const UnicodeString& Text) {
    // Collapsing first means that SetSelTextBuf has no selection to replace, so text selected
    // elsewhere survives a drop. Afterwards the inserted text is selected with the caret behind
    // it: "abc" at 10 gives 10 to 13 and fSelLen -3.
    CollapseTo(At);
    SetSelTextBuf(Text.c_str());
    const int32_t len = static_cast<int32_t>(Text.size());
    fSelStart->SetPos(At);
    fSelStop->SetPos(At + len);
    fSelLen = -len;
    fcp = fSelStop;
    fsSelLenDirty = true;
}

// Ends the visible side of a drag only. fcp may still point to fMouseNav afterwards, and it is up
// to the caller to place it.
void TVelaMemo::StopDragging() {
    fDragging = fDraggingOutside = false;
    tk::Screen().SetCursor(tk::crDefault);
    RestoreCursor();
    fMouseInSel = false;
}

void TVelaMemo::EndDrag(bool Copy, bool Outside) {
    StopDragging();
    // The drop position is copied now, because the edits below change the text under the
    // navigator.
    const int32_t drop = fMouseNav->Pos();
    // The selection gets its caret back on the side given by the sign of fSelLen, before any text
    // is taken or removed.
    fcp = fSelLen >= 0 ? fSelStart : fSelStop;
    if (!Outside) {
        const int32_t a = fSelStart->Pos(), b = fSelStop->Pos();
        // A drop within the selection or at either of its ends moves nothing; it acts like a click
        // and leaves the caret there.
        if (drop < a || drop > b) {
            // Moved or copied in one update, so one undo step takes it back.
            Updating([&] {
                const UnicodeString text = SelText();
                int32_t at = drop;
                if (!Copy) {
                    SetSelTextBuf(nullptr);
                    // Removing the selection shifts what follows it. With 10 to 15 selected and a
                    // drop at 30, the text goes in at 25.
                    if (at > b) at -= b - a;
                }
                InsertSelected(at, text);
            });
        } else {
            CollapseTo(drop);
            fsSelLenDirty = true;
            if (OnSelMove) OnSelMove(this);
        }
    }
    RecreateCaret();
    UpdateCaret(true);
    ScrollInView();
    fMouseInSel = false;
}

// Clears the state that MouseUp would otherwise clear, since the host now carries the drag. The
// selection itself stays, with its caret back on its old side.
void TVelaMemo::DragHandedOut() {
    StopDragging();
    fMouseDown = false;
    fMouseScroll = msNoScroll;
    tk::Application().KillTimer(this, kAutoScrollTimer);
    fcp = fSelLen >= 0 ? fSelStart : fSelStop;
    // The capture is released only if this control holds it, so that another window does not lose
    // its own.
    if (tk::GetCapture() == fHandle) tk::ReleaseCapture();
    UpdateCaret(true);
}

// The same message asks and delivers. With Drop unset nothing is inserted, and a result of 1
// merely says that text would be accepted here.
void TVelaMemo::DropTextMessage(tk::TMessage& msg) {
    auto* t = reinterpret_cast<tk::TDropText*>(msg.LParam);
    msg.Result = 0;
    if (!t || fReadOnly || fDisplayOnly || fLockedCount > 0 || t->Text.empty()) return;
    if (t->Drop) DropText(t->Text, t->Pt);
    msg.Result = 1;
}

void TVelaMemo::CancelDrag() {
    if (!fDragging) return;
    StopDragging();
    SetSelStart(fMouseNav->Pos());
}

void TVelaMemo::DropText(const UnicodeString& Text, tk::TPoint At) {
    if (fReadOnly || fDisplayOnly || Text.empty()) return;
    MouseNavAt(At.x, At.y);
    // Fixed before the update starts, so the insertion goes to the place under the pointer in the
    // text as the user saw it.
    const int32_t at = fMouseNav->Pos();
    Updating([&] { InsertSelected(at, Text); });
    UpdateCaret();
    ScrollInView();
}

// ---- releases ----

void TVelaMemo::MouseUp(tk::TMouseButton Button, tk::TShiftState Shift, int X, int Y) {
    if (fDblClick) {
        fExtraCols.clear();
        UpdateCaret();
    }
    // These are reset before anything else can call MouseMove, so that the move at the end of a
    // drop takes the hovering branch and no scroll step follows.
    fMouseDown = false;
    fDblClick = false;
    fMouseScroll = msNoScroll;
    tk::Application().KillTimer(this, kAutoScrollTimer);
    if (Button == tk::mbRight && fMouseInSel) {
        fMouseInSel = false;
        RestoreCursor();
    }
    gLastMouse = tk::TPoint(X, Y);
    if (fDragging) {
        const bool outside = fDraggingOutside || X < 0 || Y < 0 || X >= ClientWidth() || Y >= ClientHeight();
        // EndDrag reads the drop place from fMouseNav, so it must first be brought to the point of
        // release.
        MouseNavAt(X, Y);
        EndDrag(Shift.Contains(ssCtrl), outside);
        tk::TCustomControl::MouseUp(Button, Shift, X, Y);
        // Works out the hover state and cursor anew, because the text under the resting pointer
        // may have changed with the drop.
        MouseMove(Shift, X, Y);
        return;
    }
    bool popupAllowed = true;
    // MouseDown places fMouseNav for the left button only, so a right click finds its position
    // here.
    if (Button == tk::mbRight) MouseNavAt(X, Y);
    // A left release counts as a click only if the position is still that of the press; a right
    // release always looks for a context.
    if (fMouseNav->Pos() == fMouseDownPos || Button == tk::mbRight) {
        const int32_t pos = fMouseNav->Pos();
        // At the end of the text there is no character whose attribute could be read, so an empty
        // record stands in.
        const DynInfoRec d = pos < CharCount() ? fMouseNav->DynAttr() : DynInfoRec{};
        const int32_t context = d.Active() ? DynToContext(d) : 0;
        if (context != 0) {
            LastContext = context;
            TvmEvents ev;
            ev.Include(Button == tk::mbRight ? vmeRightContext : vmeContext);
            Notify(ev);
            if (OnContext) {
                // The reported range runs from the nearest attribute border before the click to
                // the nearest one after it. Where a search finds none, the start or the end of the
                // text is used.
                TVelaNavigator a(this), b(this);
                a.Assign(*fMouseNav);
                a.RightOfDyn();
                const int32_t start = a.BackToDyn(0) ? a.Pos() : 0;
                b.Assign(*fMouseNav);
                b.RightOfDyn();
                const int32_t stop = b.ForwardToDyn(CharCount()) ? b.Pos() : CharCount();
                OnContext(this, context, start, stop);
            }
            // A handler can set LastContext to 0 to keep the internal popup from opening after a
            // context click.
            popupAllowed = LastContext != 0;
        }
    }
    tk::TCustomControl::MouseUp(Button, Shift, X, Y);
    if (Button == tk::mbRight && popupAllowed && !PopupMenu() && !HasOption(vmoNoDefaultPopup)) {
        const tk::TPoint at = ClientToScreen(tk::TPoint(X, Y));
        InternalPopup()->Popup(at.x, at.y);
    }
    if (Button == tk::mbLeft && !fDisplayOnly) ScrollInView();
}

void TVelaMemo::DblClick() {
    if (!fDisplayOnly) {
        // Set until MouseUp: it makes MouseDown keep the word just selected and MouseMove extend
        // the selection word by word.
        fDblClick = true;
        SelectWords(true);
        UpdateCaret();
        InvalidateLines(fSelStart->VisibleLineNumber(), fSelStop->VisibleLineNumber(), false);
    }
    tk::TCustomControl::DblClick();
}

// ---- the wheel ----

bool TVelaMemo::DoMouseWheel(tk::TShiftState Shift, int WheelDelta, tk::TPoint MousePos) {
    // A negative factor means the system's wheel setting. The 3 stays in force if the query fails,
    // and the page setting scrolls two lines less than the window shows, but at least one.
    int32_t perNotch = fMouseWheelFactor;
    if (perNotch < 0) {
        tk::UINT lines = 3;
        tk::SystemParametersInfoW(tk::SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        perNotch =
            lines == tk::WHEEL_PAGESCROLL ? std::max(1, fDisplayLines - 2) : static_cast<int32_t>(lines);
    }
    const int32_t lh = std::max(fLineHeight, 1);
    const int32_t vis = fParagraphs->fVisibleLineCount;
    // A notch is 120 units, and finer wheels send parts of it, so the remainder is kept between
    // calls. At one line per notch, three messages of 40 move one line together; at three lines, a
    // single 120 adds 360 and moves three.
    fMouseWheelAcc += WheelDelta * perNotch;
    int32_t line = fTopOrigin / lh;
    while (fMouseWheelAcc <= -120) ++line, fMouseWheelAcc += 120;
    while (fMouseWheelAcc >= 120) --line, fMouseWheelAcc -= 120;
    // With 100 lines and 20 displayed, the top line can be at most 81.
    line = std::clamp(line, 0, std::max(vis - fDisplayLines + 1, 0));
    int32_t top = line * lh;
    // Fine scrolling lets the top stop between lines, so the text ends just above the lower edge.
    // With 100 lines of 20 pixels and a bottom of 395 the limit is 1608 instead of 81 * 20 = 1620.
    if (!HasOption(vmoNoFineScroll)) top = std::min(top, std::max(vis * lh - EditRect().Bottom + 3, 0));
    if (top != fTopOrigin) SetTopLeft(top, fDisplayLeft, 0);
    tk::TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos);
    return true;
}

// ---- the internal popup ----

tk::TPopupMenu* TVelaMemo::InternalPopup() {
    // The menu is built on first use and kept, so changes made to it by an OnInternalPopup handler
    // are still there the next time.
    if (fInternalPopup) return fInternalPopup;
    fInternalPopup = new tk::TPopupMenu(this);
    struct Item {
        const char16_t* caption;
        int tag;
    };
    // The tag, not the caption, links an item to its command in InternalPopupAction; a new command
    // needs a tag here and a case in both switches there. The separators' 0 matches no case.
    static constexpr Item items[] = {{u"&Undo", 100}, {u"&Redo", 101},  {u"-", 0}, {u"Cu&t", 102},
                                     {u"&Copy", 103}, {u"&Paste", 104}, {u"-", 0}, {u"&Select all", 105}};
    for (const Item& it : items) {
        auto* mi = new tk::TMenuItem(fInternalPopup);
        mi->SetCaption(it.caption);
        mi->SetTag(it.tag);
        mi->OnClick = [this](tk::TObject* s) { InternalPopupAction(s); };
        fInternalPopup->Items()->Add(mi);
    }
    fInternalPopup->OnPopup = [this](tk::TObject* s) { InternalPopupAction(s); };
    return fInternalPopup;
}

void TVelaMemo::InternalPopupAction(tk::TObject* Sender) {
    // One handler serves the menu's opening and the clicks on its items. The menu itself as sender
    // means that it is about to open, so the items are enabled or disabled now.
    if (Sender == fInternalPopup) {
        // A column block counts as a selection even when fSelLen is 0, as when it spans only the
        // extra columns past a line end.
        const bool editable = !fReadOnly && !fDisplayOnly, sel = fSelLen != 0 || fBlockSelection;
        tk::TMenuItem* root = fInternalPopup->Items();
        for (int i = 0; i < root->Count(); ++i) {
            tk::TMenuItem* mi = root->Items(i);
            switch (mi->Tag()) {
            case 100:
                mi->SetEnabled(CanUndo());
                break;
            case 101:
                mi->SetEnabled(CanRedo());
                break;
            case 102:
                mi->SetEnabled(sel && editable);
                break;
            case 103:
                mi->SetEnabled(sel);
                break;
            case 104:
                mi->SetEnabled(editable && tk::Clipboard().HasFormat(tk::CF_UNICODETEXT));
                break;
            default:
                break;
            }
        }
        // Called after the states are set, so that the handler can override them.
        if (OnInternalPopup) OnInternalPopup(fInternalPopup);
        return;
    }
    auto* mi = dynamic_cast<tk::TMenuItem*>(Sender);
    if (!mi) return;
    switch (mi->Tag()) {
    case 100:
        Undo();
        ScrollInView();
        break;
    case 101:
        Redo();
        ScrollInView();
        break;
    case 102:
        CutToClipboard();
        ScrollInView();
        break;
    case 103:
        CopyToClipboard();
        break;
    case 104:
        PasteFromClipboard();
        ScrollInView();
        break;
    case 105:
        SelectAll();
        break;
    default:
        break;
    }
}

} // namespace vela
