// Keyboard commands: virtual keys in KeyDown (caret movement with virtual columns, persistent and
// column blocks, deletion, hot keys, the view keys of a display-only control), characters in KeyPress
// (typing, overwrite, Enter with auto-indent, Tab with smart tabs, control characters) and KeyUp.
// Every change of text goes through SetSelTextBuf.
#include "VelaMemo/control/VelaMemo.h"

#include "VelaMemo/navigation_layout/DisplayCoords.h"
#include "VelaMemo/navigation_layout/Layout.h"
#include "VelaMemo/toolkit/controls/Menus.h"
#include "VelaMemo/toolkit/controls/WinApi.h"

#include <algorithm>

namespace vela {

namespace {

using tk::ssAlt;
using tk::ssCtrl;
using tk::ssShift;

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

int32_t LeadingBlanks(const UnicodeString& s) {
    // Counts characters, not columns: a tab adds one, so "\t  x" gives 3.
    int32_t n = 0;
    while (n < static_cast<int32_t>(s.size()) && IsBlank(s[static_cast<size_t>(n)])) ++n;
    return n;
}

bool IsArrow(tk::WORD key) {
    return key == tk::VK_LEFT || key == tk::VK_RIGHT || key == tk::VK_UP || key == tk::VK_DOWN;
}

// The character at an absolute position: 13 and 10 for the two halves of a break.
char16_t CharAt(TVelaMemo& m, int32_t pos) {
    // A navigator of its own reads the character, so the caret and the selection ends stay where
    // they are.
    TVelaNavigator n(&m);
    n.SetPos(pos);
    return n.Text();
}

// The end of the navigator's display line: the paragraph end on its last line, else the last
// character before the wrap.
int32_t LineEndOffset(TVelaNavigator& nav) {
    const int32_t line = nav.ParLine();
    TLinesList& lines = nav.NavLines();
    const LineInfo li = *lines.GetLinesPointer(line);
    if (line == lines.Count() - 1) return GetParLength(*nav.Par());
    // Offset Stop already belongs to the next display line, so End on a wrapped line halts one
    // character earlier: a line from 0 to 40 gives 39. The maximum keeps the result from falling
    // before the line's start.
    return std::max(li.Stop - 1, li.Start);
}

} // namespace

// ---- shared pieces ----

tk::LRESULT TVelaMemo::DialogCode() const {
    tk::LRESULT code = tk::DLGC_WANTARROWS | tk::DLGC_WANTALLKEYS | tk::DLGC_WANTCHARS;
    // Without this flag a dialog keeps Tab for moving the focus, which is what a display-only
    // control leaves it to do.
    if (fWantTabs && !fDisplayOnly) code |= tk::DLGC_WANTTAB;
    return code;
}

// The caret's x in text coordinates: adding fDisplayLeft makes it independent of sideways
// scrolling. The virtual columns in fExtraCols, which have no characters in the text, are then
// added one by one.
int32_t TVelaMemo::CaretTextX() {
    if (!LiveDisplay()) return 0;
    int32_t x = DisplayX(*fcp) + fDisplayLeft;
    for (char16_t c : fExtraCols) {
        if (c != u'\t') {
            x += SpaceWidth();
            continue;
        }
        // A tab reaches the next stop, measured from the left margin.
        const int32_t stop = fTabStops > 0 ? fTabStops * SpaceWidth() : -fTabStops;
        // A positive fTabStops counts spaces, a negative one is a width in pixels. With a margin
        // of 10 and stops 40 apart, x = 55 goes to 10 + (45 / 40 + 1) * 40 = 90; an x already on a
        // stop, such as 50, also moves on to 90.
        if (stop > 0) x = fLeftMargin + ((x - fLeftMargin) / stop + 1) * stop;
    }
    return x;
}

// ---- helpers of the key handlers ----

// The key handler's working state for one key-down; it works on the control's selection state
// directly, as a friend of the control.
struct TKeyCommand {
    TVelaMemo& m;
    // A working copy of the caret. Movement commands shift it and set moved, and ApplyMove then
    // brings the caret and the selection to it. Editing commands work on the control's selection
    // and leave both alone.
    TVelaNavigator& target;
    bool shift, ctrl, alt;
    bool moved = false;

    bool Persistent() const { return m.HasOption(vmoPersistentBlocks); }

    // Both ends collapse onto the caret; virtual columns stay.
    void DropSelection() {
        if (m.fSelLen != 0) {
            m.fsSelLenDirty = true;
            if (m.LiveDisplay()) m.Invalidate();
        }
        const int32_t caret = m.fcp->Pos();
        m.fSelLen = 0;
        m.fSelStart->SetPos(caret);
        m.fSelStop->SetPos(caret);
        // With both ends at the caret, fSelStart serves as the caret again, also when it stood on
        // the independent navigator before.
        m.fcp = m.fSelStart;
    }
    // Without Shift and persistent blocks a movement drops the selection and the column block.
    void DropUnlessKept() {
        // With Shift the old selection must survive until ApplyMove, which works out the anchor
        // from it.
        if (shift || Persistent()) return;
        DropSelection();
        m.fBlockSelection = false;
    }

    // Selects [a, b) with the caret at b (SelectBack) or at a (SelectForward).
    void Select(int32_t a, int32_t b, bool caretAtEnd) {
        m.fSelStart->SetPos(a);
        m.fSelStop->SetPos(b);
        // The sign of fSelLen tells where the caret is: Select(5, 8, true) stores -3 with the
        // caret on fSelStop, false stores 3 with the caret on fSelStart. Caret position plus
        // fSelLen therefore gives the opposite end, which ApplyMove relies on.
        m.fSelLen = caretAtEnd ? a - b : b - a;
        m.fcp = caretAtEnd ? m.fSelStop : m.fSelStart;
        m.fsSelLenDirty = true;
    }
    void SelectBack(int32_t a, int32_t b) { Select(a, b, true); }
    void SelectForward(int32_t a, int32_t b) { Select(a, b, false); }
    // A column block counts even when its two ends share one text position and fSelLen is 0.
    bool HasSelection() const { return m.fSelLen != 0 || m.fBlockSelection; }

    // Formats the paragraphs of the range that are not laid out yet, so that a vertical move meets
    // real display lines. The range is clipped to the text, so callers may pass the paragraph
    // before the first or after the last.
    void LayOut(int32_t from, int32_t to) {
        if (!m.LiveDisplay() || m.fLockedCount > 0) return;
        for (int32_t p = std::max(from, 0); p <= std::min(to, m.ParagraphCount() - 1); ++p)
            if (!m.fParagraphs->Par(p)->ParState.Contains(vmpFormatted)) m.FormatPar(p);
    }

    void VerticalMove(int32_t line) {
        // Measured before fExtraCols is cleared, because CaretTextX counts the virtual columns.
        const int32_t caretX = m.CaretTextX();
        m.fExtraCols.clear();
        if (!Persistent() && !shift) {
            DropSelection();
            m.fBlockSelection = false;
        }
        // The remembered x lasts over successive vertical moves, so the caret finds its column
        // again after crossing a short line. Left, Right, Home, End and Backspace reset it to
        // vmNoRunningPos, which makes the next vertical move take the caret's x afresh.
        if (m.fXCaretRunningPos == vmNoRunningPos ||
            (!m.WordWrap() && m.HasOption(vmoPutExtraSpaces) && !m.HasOption(vmoKeepColumnPos)))
            m.fXCaretRunningPos = caretX;
        const int32_t left = m.LeftOrigin();
        target.SetVisibleLineNumber(line);
        SetDisplayX(target, m.fXCaretRunningPos - left);
        // The target line may end left of the remembered x. The gap is then filled with virtual
        // spaces: with the wanted x at 100, the target at 60 and a space width of 8, five of them.
        // A plain Shift selection gets none, since its ends are text positions.
        if (m.fBlockSelection || m.HasOption(vmoKeepColumnPos)) {
            const char16_t c = target.Text();
            if ((c == 13 || c == 9) && (!shift || m.fBlockSelection || Persistent())) {
                const int32_t x = DisplayX(target);
                if (x + left < m.fXCaretRunningPos) {
                    const int32_t n = (m.fXCaretRunningPos - left - x) / std::max(m.SpaceWidth(), 1);
                    m.fExtraCols.assign(static_cast<size_t>(std::max(n, 0)), u' ');
                }
            }
        }
        moved = true;
    }

    // A target hidden in a collapsed block goes to the end of the visible paragraph before it.
    void OutOfCollapsedBackward() {
        if (target.IsVisible()) return;
        int32_t p = target.ParNumber();
        while (p > 0 && m.fParagraphs->Par(p)->ParState.Contains(vmpHidden)) --p;
        target.SetParNumber(p);
        target.SetParOffset(GetParLength(*target.Par()));
    }
    // ... and forward to the start of the next visible paragraph (the text end when there is none).
    void OutOfCollapsedForward() {
        if (target.IsVisible()) return;
        int32_t p = target.ParNumber();
        const int32_t n = m.ParagraphCount();
        while (p < n && m.fParagraphs->Par(p)->ParState.Contains(vmpHidden)) ++p;
        if (p >= n)
            target.SetPos(m.CharCount());
        else
            target.SetParNumber(p);
    }

    // One step or word back. Virtual columns are used up before the real text is entered, and a
    // column block does not cross into the previous paragraph.
    bool Left() {
        m.fXCaretRunningPos = vmNoRunningPos;
        DropUnlessKept();
        // Nothing lies further left, so the key is not taken and KeyDown hands it back to the
        // caller. The selection has already been dropped by then.
        if (target.Pos() <= 0 && m.fExtraCols.empty()) return false;
        moved = true;
        if (ctrl) {
            m.fExtraCols.clear();
            target.ToPreviousWord(m.Delimiters());
        } else if (!m.fExtraCols.empty()) {
            // The target keeps its text position, as the caret merely comes one virtual column
            // nearer to the paragraph end.
            m.fExtraCols.pop_back();
            return true;
        } else if (target.ParOffset() > 0) {
            target.SetPos(target.Pos() - 1);
            // A step that lands on a style code goes on to the character before it, so the caret
            // does not stop between the codes.
            if (m.PassOverCodes() && m.StaticFormat())
                while (target.ParOffset() > 0 && IsStyleCode(target.Text())) target.SetPos(target.Pos() - 1);
        } else if (!m.fBlockSelection) {
            // From a paragraph start to the end of the previous paragraph.
            target.SetPos(target.Pos() - 2);
            // Trailing blanks are no caret stops with this option: coming back into "ab  " the
            // target goes from offset 4 over 3 to 2, just after the b.
            if (m.HasOption(vmoDiscardTrailingSpaces))
                while (target.ParOffset() > 0 && IsBlank(CharAt(m, target.Pos() - 1)))
                    target.SetPos(target.Pos() - 1);
        }
        OutOfCollapsedBackward();
        return true;
    }

    // One step or word forward. Unlike Left it takes the key at the far end of the text too, where
    // the target simply stays.
    bool Right() {
        m.fXCaretRunningPos = vmNoRunningPos;
        DropUnlessKept();
        moved = true;
        const int32_t textEnd = m.CharCount();
        if (ctrl) {
            m.fExtraCols.clear();
            if (m.HasOption(vmoLargeWordSelect) || !shift) {
                // Without Shift, or with vmoLargeWordSelect, the target goes to the start of the
                // next word, so a selection includes the blanks between. Otherwise the branch
                // below ends the selection at a word's end.
                target.ToNextWord(m.Delimiters());
            } else {
                const int32_t from = target.Pos();
                target.ToEndOfWord(m.Delimiters());
                // No movement means the caret was already at a word's end, so the next word is
                // taken up to its end.
                if (target.Pos() == from) {
                    const int32_t par = target.ParNumber();
                    const bool atParEnd = target.Text() == 13;
                    target.ToNextWord(m.Delimiters());
                    // If the next word lies in a later paragraph, the selection first stops at the
                    // end of the paragraph before that one. Starting from a paragraph end it goes
                    // on into the next word, as otherwise it could not get past the break.
                    if (target.ParNumber() > par && !atParEnd) {
                        target.SetParNumber(target.ParNumber() - 1);
                        target.SetParOffset(GetParLength(*target.Par()));
                    } else {
                        target.ToEndOfWord(m.Delimiters());
                    }
                }
            }
        } else if (target.Text() == 13 &&
                   ((m.HasOption(vmoKeepColumnPos) && !m.HasOption(vmoWrapCaret)) || m.fBlockSelection)) {
            // Past the paragraph end the caret moves on by a virtual column and the target keeps
            // its position; ApplyMove changes no text position for it.
            m.fExtraCols += u' ';
            return true;
        } else if (target.Pos() < textEnd) {
            m.fExtraCols.clear();
            const int32_t len = GetParLength(*target.Par());
            if (m.StaticFormat() && m.PassOverCodes())
                while (target.ParOffset() < len && IsStyleCode(target.Text()))
                    target.SetPos(target.Pos() + 1);
            // Blanks are skipped as a whole when they reach the paragraph end. In "ab  " from
            // offset 2 the walk gets to 4 and the step below crosses the break; in "a b" from
            // offset 1 it meets the b, and the target goes back to 1 for a normal step.
            if (m.HasOption(vmoDiscardTrailingSpaces) && !m.fBlockSelection) {
                const int32_t from = target.Pos();
                while (target.ParOffset() < len && IsBlank(target.Text())) target.SetPos(target.Pos() + 1);
                if (target.ParOffset() < len) target.SetPos(from);
            }
            // A break is two characters, 13 and 10, and is crossed in one step so that the caret
            // never rests between its halves.
            target.SetPos(std::min(target.Pos() + (target.Text() == 13 ? 2 : 1), textEnd));
        }
        OutOfCollapsedForward();
        return true;
    }

    bool HomeEnd(bool end) {
        m.fExtraCols.clear();
        // Unless blocks are persistent, Home and End close the column block even with Shift; a
        // normal selection is still stretched then.
        if (!Persistent()) {
            m.fBlockSelection = false;
            if (!shift) DropSelection();
        }
        m.fXCaretRunningPos = vmNoRunningPos;
        if (ctrl)
            target.SetPos(end ? m.CharCount() : 0);
        else if (end)
            target.SetParOffset(LineEndOffset(target));
        else
            target.SetParLine(target.ParLine());
        moved = true;
        return true;
    }

    bool Page(bool down) {
        const int32_t lh = std::max(m.LineHeightRT(), 1), lines = m.DisplayLines();
        const int32_t visible = m.fParagraphs->fVisibleLineCount;
        const int32_t caretLine = m.fcp->VisibleLineNumber();
        const int32_t caretY = caretLine * lh - m.TopOrigin();
        // The view is moved here only if the caret is inside the window and Ctrl is up. Otherwise
        // just the caret moves, and ScrollInView in KeyDown brings it into sight.
        const bool caretShown = caretY >= 0 && caretY < m.ClientHeight();
        int32_t line;
        if (down) {
            line = std::min(caretLine + lines - 1, visible - 1);
            TVelaNavigator far(&m);
            far.SetVisibleLineNumber(line);
            // Paragraphs on the way are formatted first, since wrapping can change the number of
            // display lines. The far line is an estimate for this purpose.
            LayOut(m.fcp->ParNumber(), far.ParNumber());
            if (!ctrl && caretShown) {
                const int32_t bottom = std::max(visible * lh - m.ClientHeight() + 3, 0);
                m.SetTopLeft(std::min(m.TopOrigin() + (lines - 1) * lh, bottom), m.LeftOrigin(), 0);
            }
            // Worked out again because the layout above may have changed the visible line count.
            line = std::min(caretLine + lines - 1, m.fParagraphs->fVisibleLineCount - 1);
        } else {
            // One line more than the caret will travel, so the layout covers the whole stretch
            // above.
            line = std::max(caretLine - lines, 0);
            TVelaNavigator far(&m);
            far.SetVisibleLineNumber(line);
            LayOut(far.ParNumber(), m.fcp->ParNumber());
            if (!ctrl && caretShown)
                m.SetTopLeft(std::max(m.TopOrigin() - (lines - 1) * lh, 0), m.LeftOrigin(), 0);
            line = std::max(caretLine - lines + 1, 0);
        }
        VerticalMove(line);
        return true;
    }

    bool UpDown(bool down) {
        const int32_t caretLine = m.fcp->VisibleLineNumber();
        if (!down) {
            // On the first line the key is left untaken, and KeyDown restores it for the caller.
            if (caretLine <= 0) return false;
            if (m.fcp->ParLine() == 0) LayOut(m.fcp->ParNumber() - 1, m.fcp->ParNumber() - 1);
            VerticalMove(caretLine - 1);
            return true;
        }
        // On the last line the key is taken but moved stays false, so neither the caret nor the
        // selection changes.
        if (caretLine >= m.fParagraphs->fVisibleLineCount - 1) return true;
        if (m.fcp->ParLine() == m.fcp->NavLines().Count() - 1)
            LayOut(m.fcp->ParNumber() + 1, m.fcp->ParNumber() + 1);
        VerticalMove(caretLine + 1);
        return true;
    }

    // Deletion works by selecting what has to go and replacing it with nothing. KeepBlock comes
    // first so that a persistent block is set aside instead of deleted. It may open an update that
    // RestoreBlock closes, so no early return may come between the two.
    void Backspace() {
        m.fXCaretRunningPos = vmNoRunningPos;
        if (m.ReadOnly()) return;
        if (m.HasOption(vmoNoOverwriteBlocks)) m.KeepBlock();
        if (!HasSelection()) SelectBackspaceRange();
        // The selection can still be empty here, at the start of the text or when just virtual
        // columns were taken back.
        if (HasSelection()) m.SetSelTextBuf(nullptr);
        m.RestoreBlock();
        m.ScrollInView();
    }

    void SelectBackspaceRange() {
        TVelaNavigator& c = *m.fcp;
        const int32_t pos = c.Pos();
        if (ctrl) {
            TVelaNavigator word(&m);
            word.Assign(c);
            word.ToPreviousWord(m.Delimiters());
            if (word.Pos() < pos) SelectBack(word.Pos(), pos);
            return;
        }
        // At a paragraph start the break before it goes, both characters at once, which joins the
        // two paragraphs.
        if (c.ParOffset() == 0 && m.fExtraCols.empty()) {
            if (pos > 0) SelectBack(pos - 2, pos);
            return;
        }
        if (m.HasOption(vmoBackIndent) && BackIndent()) return;
        if (!m.fExtraCols.empty()) {
            // A virtual column is not stored in the text, so taking one back leaves nothing to
            // delete.
            m.fExtraCols.pop_back();
            return;
        }
        int32_t start = pos - 1;
        if (m.StaticFormat()) {
            // Style codes go with the character before them.
            TVelaNavigator s(&m);
            s.SetPos(start);
            // With two codes after a letter at 0 and the caret at 3, start goes from 2 over 1 to
            // 0, and [0, 3) is selected. At a paragraph start the step is 2, over both halves of
            // the break.
            while (start > 0 && IsStyleCode(s.Text())) {
                start -= s.ParOffset() == 0 ? 2 : 1;
                s.SetPos(start);
            }
        }
        SelectBack(std::max(start, 0), pos);
    }

    // At the end of a line's indentation, back to the indentation of the nearest less indented line
    // above. True when that changed the selection or the virtual columns.
    bool BackIndent() {
        TVelaNavigator& c = *m.fcp;
        const int32_t realCol = c.Col();
        const int32_t col = realCol + static_cast<int32_t>(m.fExtraCols.size());
        // Virtual columns after an all-blank start count as indentation too.
        if (col <= 0 || realCol != LeadingBlanks(c.Line())) return false;
        // Column 0 is the goal if no line above is indented less.
        int32_t want = 0;
        TVelaNavigator above(&m);
        for (int32_t l = c.VisibleLineNumber() - 1; l >= 0; --l) {
            above.SetVisibleLineNumber(l);
            const int32_t b = LeadingBlanks(above.Line());
            // With 6 blanks before the caret and lines above indented by 6 and then 4, the second
            // one wins and 2 blanks are removed. An empty line counts as indented by 0 and ends
            // the walk.
            if (b < col) {
                want = b;
                break;
            }
        }
        // The goal lies within the virtual columns, so no text is touched. With 2 real blanks, 4
        // virtual ones and a goal of 4, two virtual ones remain. As want is below col, this cannot
        // lengthen fExtraCols.
        if (want >= realCol) {
            m.fExtraCols.resize(static_cast<size_t>(want - realCol));
            return true;
        }
        m.fExtraCols.clear();
        SelectBack(c.Pos() - (realCol - want), c.Pos());
        return true;
    }

    void Delete() {
        if (m.ReadOnly()) return;
        const bool keepColumn = !HasSelection() && m.HasOption(vmoKeepColumnPos);
        // Taken before the deletion, which can lose the virtual columns that hold the caret in its
        // place.
        const int32_t keptX = keepColumn ? m.CaretTextX() : 0;
        if (shift) {
            if (HasSelection()) {
                m.CutToClipboard();
            } else {
                const int32_t pos = m.fcp->Pos();
                if (pos > 0) SelectBack(pos - (m.fcp->ParOffset() == 0 ? 2 : 1), pos);
            }
        } else if (ctrl && m.fSelStart->VisibleLineNumber() == m.fSelStop->VisibleLineNumber()) {
            TVelaNavigator& s = *m.fSelStart;
            const int32_t line = s.ParLine();
            TLinesList& lines = s.NavLines();
            // Ctrl+Delete clears from the selection's start to the end of that display line, so on
            // a wrapped line the rest of the paragraph stays. With the paragraph at 100, the caret
            // at offset 5 and Stop at 20, it removes [105, 120).
            const int32_t end =
                line == lines.Count() - 1 ? GetParLength(*s.Par()) : lines.GetLinesPointer(line)->Stop;
            const int32_t from = s.Pos(), to = s.Pos() - s.ParOffset() + end;
            m.fBlockSelection = false;
            if (to > from) {
                SelectForward(from, to);
                m.SetSelTextBuf(nullptr);
            }
        } else {
            if (m.HasOption(vmoNoOverwriteBlocks)) m.KeepBlock();
            if (!HasSelection()) SelectDeleteRange();
            if (HasSelection()) m.SetSelTextBuf(nullptr);
            if (keepColumn && !m.WordWrap()) {
                const int32_t x = m.CaretTextX();
                // If the caret ended up further left, virtual spaces fill the gap and it keeps its
                // column. The divisor is at least 1, so a space width of 0 does no harm.
                if (keptX > x)
                    m.fExtraCols.assign(static_cast<size_t>((keptX - x) / std::max(m.SpaceWidth(), 1)), u' ');
            }
            m.RestoreBlock();
        }
        m.ScrollInView();
    }

    void SelectDeleteRange() {
        TVelaNavigator n(&m);
        n.Assign(*m.fcp);
        const int32_t pos = n.Pos(), textEnd = m.CharCount();
        if (pos >= textEnd) return;
        if (n.Text() == 13) {
            SelectForward(pos, std::min(pos + 2, textEnd));
            return;
        }
        // Codes in front of the next character are deleted with it: two codes at 10 and a letter
        // at 12 give [10, 13). If the codes run up to the paragraph end, the break goes too.
        if (m.StaticFormat())
            while (n.Text() != 13 && IsStyleCode(n.Text())) n.SetPos(n.Pos() + 1);
        const int32_t end = n.Text() == 13 ? n.Pos() + 2 : n.Pos() + 1;
        SelectForward(pos, std::min(end, textEnd));
    }

    void Insert() {
        if (shift) {
            if (!m.ReadOnly()) m.PasteFromClipboard();
        } else if (ctrl) {
            m.CopyToClipboard();
        } else if (m.HasOption(vmoInsertKeyActive)) {
            m.SetOverwrite(!m.Overwrite());
            if (m.OnStyleChange) m.OnStyleChange(&m);
        }
        m.ScrollInView();
    }

    // The table of editing and movement keys; false for a key it does not take.
    bool Act(tk::WORD key) {
        // Alt with an arrow is a command just inside a column block; otherwise the key goes back
        // to the caller.
        const bool arrowsAllowed = !alt || m.fBlockSelection;
        switch (key) {
        case tk::VK_BACK:
            Backspace();
            return true;
        case tk::VK_TAB:
            // Taken here without any action, as the tab itself arrives as character 9 in KeyPress.
            return !alt;
        case tk::VK_PRIOR:
        case tk::VK_NEXT:
            return !alt && Page(key == tk::VK_NEXT);
        case tk::VK_END:
        case tk::VK_HOME:
            return !alt && HomeEnd(key == tk::VK_END);
        case tk::VK_LEFT:
            return arrowsAllowed && Left();
        case tk::VK_RIGHT:
            return arrowsAllowed && Right();
        case tk::VK_UP:
        case tk::VK_DOWN:
            return arrowsAllowed && UpDown(key == tk::VK_DOWN);
        case tk::VK_INSERT:
            if (alt) return false;
            Insert();
            return true;
        case tk::VK_DELETE:
            Delete();
            return true;
        default:
            return false;
        }
    }

    // Puts the caret on the target: with Shift the selection stretches from its anchor to the target.
    void ApplyMove() {
        const int32_t oldLen = m.fSelLen;
        if (shift) {
            if (Persistent()) {
                // A persistent block may lie away from the caret. If the caret is on one of its
                // ends the block is stretched from there, with the sign of fSelLen set to match;
                // otherwise a new selection starts at the caret.
                if (m.fcp->Pos() == m.fSelStart->Pos())
                    m.fSelLen = m.fSelStop->Pos() - m.fSelStart->Pos();
                else if (m.fcp->Pos() == m.fSelStop->Pos())
                    m.fSelLen = m.fSelStart->Pos() - m.fSelStop->Pos();
                else {
                    m.fSelLen = 0;
                    m.fcp = m.fIndependantCpNav;
                }
            }
            // Keeps the anchor, which is the caret position plus fSelLen. For a selection of 10 to
            // 15 with the caret at 15, fSelLen is -5; a target at 8 makes it -5 + 15 - 8 = 2, so
            // the selection becomes 8 to 10 with the caret at its start. The caret must be read
            // before either end is moved.
            m.fSelLen += m.fcp->Pos() - target.Pos();
            if (m.fSelLen < 0) {
                m.fSelStart->SetPos(target.Pos() + m.fSelLen);
                m.fSelStop->Assign(target);
                m.fcp = m.fSelStop;
            } else {
                m.fSelStart->Assign(target);
                m.fSelStop->SetPos(target.Pos() + m.fSelLen);
                m.fcp = m.fSelStart;
            }
            if (m.LiveDisplay()) m.Invalidate();
        } else if (m.fSelLen != 0 && Persistent()) {
            // The block stays as it is, and the caret leaves it on a navigator of its own.
            m.fIndependantCpNav->Assign(target);
            m.fcp = m.fIndependantCpNav;
        } else {
            if (m.fSelLen != 0 && m.LiveDisplay()) m.Invalidate();
            m.fSelLen = 0;
            m.fSelStart->Assign(target);
            m.fSelStop->Assign(target);
            m.fcp = m.fSelStart;
        }
        if (m.fSelLen != oldLen) m.fsSelLenDirty = true;
    }
};

// ---- key-down ----

void TVelaMemo::KeyDown(tk::WORD& Key, tk::TShiftState Shift) {
    tk::TCustomControl::KeyDown(Key, Shift);
    const bool shift = Shift.Contains(ssShift), ctrl = Shift.Contains(ssCtrl), alt = Shift.Contains(ssAlt);
    const bool altShift = alt && shift && !ctrl;
    // Set by Alt+Shift and held while Alt stays down, so that KeyPress can drop the character such
    // a key produces.
    fBlockOperation = (fBlockOperation && alt) || altShift;
    // The inherited handler may have used the key up by setting it to 0. An open update also
    // blocks commands, since they rely on a current layout.
    if (Key == 0 || fLockedCount >= 1) return;
    if (fDragging) {
        // While the selection is dragged, Ctrl shows the copy cursor and Escape gives the drag up.
        if (Key == tk::VK_CONTROL && !fDraggingOutside)
            tk::Screen().SetCursor(DragCopyCursorId());
        else if (Key == tk::VK_ESCAPE)
            CancelDrag();
        return;
    }

    // Up for the length of the command; each return below has to clear it again.
    fInternalScroll = true;
    // There is no caret to move here, so the keys scroll the view: vertically by whole lines,
    // sideways by about a fifth of the window's width.
    if (fDisplayOnly) {
        const int32_t lh = std::max(fLineHeight, 1), top = fTopOrigin / lh;
        const int32_t cw = ClientWidth();
        const int32_t maxTop = std::max(fParagraphs->fVisibleLineCount - fDisplayLines + 1, 0);
        const int32_t maxLeft = std::max(fMaxLineWidth + fRightMargin - cw, 0);
        int32_t newTop = top, newLeft = fDisplayLeft;
        switch (Key) {
        case tk::VK_PRIOR:
            newTop = ctrl ? 0 : std::max(top - fDisplayLines + 1, 0);
            break;
        case tk::VK_NEXT:
            newTop = ctrl ? maxTop : std::min(top + fDisplayLines - 1, maxTop);
            break;
        case tk::VK_END:
            newLeft = maxLeft;
            break;
        case tk::VK_HOME:
            newLeft = 0;
            break;
        case tk::VK_LEFT:
            newLeft = std::max(fDisplayLeft - cw / 5 - 1, 0);
            break;
        case tk::VK_UP:
            newTop = std::max(top - 1, 0);
            break;
        case tk::VK_RIGHT:
            newLeft = std::min(fDisplayLeft + cw / 5 + 1, maxLeft);
            break;
        case tk::VK_DOWN:
            newTop = std::min(top + 1, maxTop);
            break;
        default:
            break;
        }
        if (newTop != top || newLeft != fDisplayLeft)
            SetTopLeft(newTop == top ? fTopOrigin : newTop * lh, newLeft, fScrollTime);
        fInternalScroll = false;
        return;
    }

    if (ctrl && !alt) {
        // The caret placement after a hot key then reports the style it changed.
        fsExtStyle = getCurrentStyle();
        fsPos = fcp->Pos();
        if (!fReadOnly && fEnableHotKeys) {
            bool handled = true;
            switch (Key) {
            case 'B':
                SetBold();
                break;
            case 'F':
                SetAltFontStyle();
                break;
            case 'H':
                SetHighlight();
                break;
            case 'J':
                SetItalic();
                break;
            case 'P':
                SetSelText(u"\r\n\f");
                break;
            case 'T':
                SetSelText(u"\t");
                break;
            case 'U':
                SetUnderline();
                break;
            case 'Z':
                if (shift)
                    Redo();
                else
                    Undo();
                break;
            default:
                handled = false;
                break;
            }
            if (handled) {
                ScrollInView();
                fInternalScroll = false;
                // Marks the key as used. The control character that follows, such as 2 for B or 26
                // for Z, falls into the default case in KeyPress, so the command does not run
                // twice.
                Key = 0;
                return;
            }
        }
    }

    // The application key shows the context menu at the caret; the key goes on to the inherited
    // handling.
    if (Key == tk::VK_APPS) {
        tk::TPopupMenu* menu = PopupMenu();
        if (!menu && !HasOption(vmoNoDefaultPopup)) menu = InternalPopup();
        if (menu) {
            const tk::TPoint at = ClientToScreen(tk::TPoint(CaretTextX() - fDisplayLeft, fCaretY));
            menu->Popup(at.x, at.y);
        }
    }
    // Digits, letters and function keys are no commands of the table. They keep their value in
    // Key, and typed text arrives through KeyPress.
    if (Key >= 48) {
        fInternalScroll = false;
        return;
    }

    const tk::WORD key = Key;
    // The key counts as used from here on; it is put back below if Act does not take it.
    Key = 0;
    if (LiveDisplay() && !fParagraphs->Par(fcp->ParNumber())->ParState.Contains(vmpFormatted))
        FormatPar(fcp->ParNumber());
    TVelaNavigator target(this);
    target.Assign(*fcp);
    if (altShift && HasOption(vmoBlockSelection) && !fWordWrap && !fBlockSelection && IsArrow(key)) {
        // Alt+Shift with an arrow starts a column block at the caret.
        fBlockSelection = true;
        // The block starts with no width, at the caret's column with its virtual columns included.
        fBlockStartCol = fBlockStopCol = fcp->ParOffset() + static_cast<int32_t>(fExtraCols.size());
    }
    // Raised while the caret and the selection change in several steps. Both ways out lower it
    // before calling DoSelMove, so the two must stay paired.
    ++fSelMoveUpdateCount;
    TKeyCommand cmd{*this, target, shift, ctrl, alt};
    if (!cmd.Act(key)) {
        Key = key;
        fInternalScroll = false;
        --fSelMoveUpdateCount;
        DoSelMove();
        return;
    }
    if (cmd.moved) cmd.ApplyMove();
    // Typing after a command key starts an undo step of its own.
    fUndoBreak = true;
    UpdateCaret();
    // Read after UpdateCaret, from the caret's final place: with a margin of 4, x = 84 and a space
    // width of 8 the block ends at column 10.
    if (fBlockSelection && shift) fBlockStopCol = (CaretTextX() - fLeftMargin) / std::max(SpaceWidth(), 1);
    ScrollInView();
    fReceivedKeyUp = false;
    if (HandleAllocated()) Update();
    fInternalScroll = false;
    --fSelMoveUpdateCount;
    DoSelMove();
}

// ---- characters ----

void TVelaMemo::KeyPress(char16_t& Key) {
    tk::TCustomControl::KeyPress(Key);
    if (fBlockOperation) {
        // The character of an Alt+Shift key.
        fBlockOperation = false;
        return;
    }
    // A read-only control still lets character 3 through, which is Ctrl+C.
    if (Key == 0 || fLockedCount > 0 || fDragging || fDisplayOnly || (fReadOnly && Key != 3)) return;
    fInternalScroll = true;
    const char16_t ch = Key;
    // Copy and cut need the selection as it is, and PasteFromClipboard calls KeepBlock itself, so
    // these three are left out.
    if (HasOption(vmoNoOverwriteBlocks) && ch != 3 && ch != 22 && ch != 24) KeepBlock();
    // While the block is held aside the update is open; the caret must still follow the typing.
    auto placeCaret = [this] {
        // KeepBlock opens an update just when it really sets a block aside, which fKeptStart
        // shows; without persistent blocks there is nothing to take off.
        const int32_t held = fKeptStart ? 1 : 0;
        fLockedCount -= held;
        UpdateCaret();
        fLockedCount += held;
    };
    // Read after KeepBlock, which may have collapsed the selection onto the caret.
    const bool atParEnd = fcp->Text() == 13;
    bool scroll = true;
    if (ch <= 30 || ch == 127) {
        switch (ch) {
        case 1:
            SelectAll();
            scroll = false;
            break;
        case 3:
            CopyToClipboard();
            scroll = false;
            break;
        case 5:
            Invalidate();
            Update();
            CheckIntegrity();
            break;
        case 9:
            if (HasOption(vmoSmartTabs)) {
                // The selected text is put back in front of the blanks, so a smart tab does not
                // delete the selection.
                const UnicodeString t = SelText() + SmartTabText();
                SetSelText(t);
            } else if (fSelLen == 0 && !fBlockSelection && HasOption(vmoDiscardTrailingSpaces) && atParEnd) {
                fExtraCols += u'\t';
                placeCaret();
            } else {
                SetSelText(u"\t");
            }
            break;
        case 13:
            TypeEnter();
            break;
        case 22:
            PasteFromClipboard();
            break;
        case 24:
            CutToClipboard();
            break;
        default:
            break;
        }
    } else if (fOverwrite && fSelLen == 0 && !fBlockSelection && !atParEnd) {
        // Overwrite: the next character is replaced.
        const int32_t pos = fcp->Pos();
        // The character after the caret is selected so that SetSelText replaces it. The paragraph
        // end is excluded above, so typing never overwrites a line break.
        fSelStart->SetPos(pos);
        fSelStop->SetPos(pos + 1);
        fSelLen = 1;
        fcp = fSelStart;
        SetSelText(UnicodeString(1, ch));
    } else if (ch == u' ' && fSelLen == 0 && !fBlockSelection && HasOption(vmoDiscardTrailingSpaces) &&
               atParEnd) {
        // A trailing space is not stored: it becomes a virtual column.
        fExtraCols += u' ';
        placeCaret();
    } else {
        SetSelText(UnicodeString(1, ch));
    }
    // Closes the update KeepBlock opened, and so has to come before scrolling; with no block kept
    // it does nothing.
    RestoreBlock();
    if (scroll) ScrollInView();
    fInternalScroll = false;
    // The first character after a key release leaves painting to the normal paint message. Further
    // ones without a release, as from a key held down, are painted at once so that the text keeps
    // up.
    if (fReceivedKeyUp)
        fReceivedKeyUp = false;
    else if (HandleAllocated())
        Update();
}

void TVelaMemo::TypeEnter() {
    if (fOverwrite && fSelLen == 0) {
        // Overwrite: Enter goes to the start of the next line, making one at the end of the text.
        const int32_t line = fcp->VisibleLineNumber();
        if (line < fParagraphs->fVisibleLineCount - 1) {
            TVelaNavigator next(this);
            next.SetVisibleLineNumber(line + 1);
            CollapseTo(next.Pos());
            UpdateCaret();
        } else {
            // On the last line there is no next one, so a break is added at the text's end,
            // wherever in the line the caret was.
            CollapseTo(CharCount());
            SetSelTextBuf(u"\r\n");
        }
        return;
    }
    if (fSelLen != 0 || fBlockSelection || !HasOption(vmoAutoIndent)) {
        SetSelText(u"\r\n");
        return;
    }
    // The indentation of the nearest non-empty line at or above the caret, up to the caret column.
    UnicodeString text = fcp->Line();
    TVelaNavigator above(this);
    // A line of blanks is not empty and ends the search, so its blanks serve as the indentation.
    for (int32_t l = fcp->VisibleLineNumber() - 1; text.empty() && l >= 0; --l) {
        above.SetVisibleLineNumber(l);
        text = above.Line();
    }
    const int32_t col = fcp->Col() + static_cast<int32_t>(fExtraCols.size());
    // For "    foo" the indentation is 4 with the caret at column 7 but 2 at column 2, so Enter
    // inside the indentation does not push the rest of the line further right.
    const UnicodeString indent = text.substr(0, static_cast<size_t>(std::min(LeadingBlanks(text), col)));
    if (HasOption(vmoDiscardTrailingSpaces) && fcp->Text() == 13) {
        // Trailing blanks are not kept: the indentation stays virtual until something is typed.
        SetSelTextBuf(u"\r\n");
        UnicodeString virt;
        for (char16_t c : indent) {
            if (c == u'\t' && fTabStops > 0)
                virt.append(static_cast<size_t>(fTabStops), u' ');
            else
                virt += u' ';
        }
        // Set after the break is inserted, as these columns belong to the new line. A tab in the
        // indentation has become fTabStops spaces, or a single one if fTabStops is not positive.
        fExtraCols = virt;
        UpdateCaret();
        return;
    }
    SetSelText(u"\r\n" + indent);
}

// ---- key-up ----

void TVelaMemo::KeyUp(tk::WORD& Key, tk::TShiftState Shift) {
    // Tells KeyPress that the key was let go, so the next character is not taken for a repeat.
    fReceivedKeyUp = true;
    tk::TCustomControl::KeyUp(Key, Shift);
    // Letting Ctrl go while dragging inside the control turns the copy back into a move.
    if (fDragging && !fDraggingOutside && Key == tk::VK_CONTROL) tk::Screen().SetCursor(tk::crDrag);
}

// ---- smart tabs ----

UnicodeString TVelaMemo::SmartTabText() {
    if (fWordWrap) return u"\t";
    const int32_t p = fcp->ParNumber();
    if (p == 0) return UnicodeString();
    const bool codes = StaticFormat();
    const int32_t c = OffsetToCol(*fcp->Par(), fcp->ParOffset(), fTabStops, codes) +
                      static_cast<int32_t>(fExtraCols.size());
    for (int32_t q = p - 1; q >= 0; --q) {
        const ParInfo& par = *fParagraphs->getParPointers(q);
        const int32_t len = GetParLength(par);
        // Paragraphs that end at or before the caret's column offer nothing to align with, so the
        // nearest longer one is used.
        if (OffsetToCol(par, len, fTabStops, codes) <= c) continue;
        // Past the rest of the word at column c, then past the blanks after it.
        int32_t o = ColToOffset(par, c, fTabStops, codes);
        while (o < len && !IsBlank(par.ParText[o])) ++o;
        while (o < len && IsBlank(par.ParText[o])) ++o;
        // Under "ab  cdef" a caret at column 1 passes the b and the two blanks, reaches column 4
        // and gets 3 spaces. If no word follows, the paragraph's end is the goal.
        const int32_t reached = OffsetToCol(par, o, fTabStops, codes);
        return UnicodeString(static_cast<size_t>(std::max(reached - c, 0)), u' ');
    }
    return UnicodeString();
}

} // namespace vela
