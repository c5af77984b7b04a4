/*
 * A single-line text edit that draws itself and keeps its own text, selection and one-step undo.
 * The selection lies between fAnchor and fCaret, which are equal when nothing is selected. Typing,
 * deleting, pasting and setting the text go through Replace, which applies the limits, saves the
 * undo state and reports the change; Undo swaps the saved state back by itself. Pixel positions
 * come from measuring text on the canvas, so the control's font has to be selected there first.
 */
#include "VelaMemo/toolkit/controls/Clipbrd.h"
#include "VelaMemo/toolkit/controls/StdCtrls.h"

namespace tk {

TCustomEdit::TCustomEdit(TComponent* owner) : TCustomControl(owner) {
    fColor = clWindow;
    fCursor = crIBeam;
    fTabStop = true;
    fWidth = 121;
    fHeight = 21;
    // Paint fills the whole client area itself, which is what lets the control count as opaque.
    fControlStyle |= csOpaque;
}

void TCustomEdit::SetTextBuf(const UnicodeString& s) {
    // Going through Replace applies the line-break and length limits to text set by the program
    // too. Change has already been raised when the caret then moves to the start and undo is
    // switched off.
    Replace(0, static_cast<int>(fText.size()), s);
    fAnchor = fCaret = 0;
    fCanUndo = false;
    PlaceCaret();
}

void TCustomEdit::SetSelStart(int pos) {
    fAnchor = fCaret = std::clamp(pos, 0, static_cast<int>(fText.size()));
    Invalidate();
    PlaceCaret();
}

void TCustomEdit::SetSelLength(int len) {
    int start = SelStart();
    fAnchor = start;
    // The start becomes the anchor and the caret takes the far end: in a text of 5, start 3 with
    // length 10 puts the caret at 5.
    fCaret = std::clamp(start + len, 0, static_cast<int>(fText.size()));
    Invalidate();
    PlaceCaret();
}

UnicodeString TCustomEdit::SelText() const {
    return fText.substr(static_cast<size_t>(SelStart()), static_cast<size_t>(SelLength()));
}

// Needs 0 <= from <= to <= text size. fReadOnly is not looked at, so the program can still set the
// text of a read-only edit.
void TCustomEdit::Replace(int from, int to, const UnicodeString& s) {
    UnicodeString insert = s;
    // A single line: the text ends at the first line break.
    auto brk = insert.find_first_of(u"\r\n");
    if (brk != UnicodeString::npos) insert.resize(brk);
    if (fMaxLength > 0) {
        // Room counts the text that stays: with a limit of 10, 8 characters and 3 being replaced,
        // 10 - (8 - 3) leaves 5. A negative room is treated as 0, so the range is still removed
        // but nothing goes in.
        int room = fMaxLength - (static_cast<int>(fText.size()) - (to - from));
        if (room < static_cast<int>(insert.size())) insert.resize(static_cast<size_t>(std::max(room, 0)));
    }
    // Nothing removed and nothing added: the earlier undo state survives and no change is
    // reported.
    if (from == to && insert.empty()) return;
    // Must be saved before the text is touched. The whole old text is kept, one step deep.
    fUndoText = fText;
    fUndoCaret = fCaret;
    fCanUndo = true;
    fText.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), insert);
    fAnchor = fCaret = from + static_cast<int>(insert.size());
    fModified = true;
    Invalidate();
    PlaceCaret();
    // Comes last so that OnChange sees the new text, caret and modified flag.
    Change();
}

void TCustomEdit::SetSelText(const UnicodeString& s) {
    Replace(SelStart(), SelStart() + SelLength(), s);
}

void TCustomEdit::SelectAll() {
    fAnchor = 0;
    fCaret = static_cast<int>(fText.size());
    Invalidate();
    PlaceCaret();
}

void TCustomEdit::ClearSelection() {
    if (SelLength() > 0) SetSelText(UnicodeString());
}

void TCustomEdit::Clear() {
    SetText(UnicodeString());
}

void TCustomEdit::CopyToClipboard() {
    if (SelLength() > 0) Clipboard().SetAsText(SelText());
}

void TCustomEdit::CutToClipboard() {
    if (fReadOnly || SelLength() == 0) return;
    // Copying has to come first, as clearing removes the selection it reads.
    CopyToClipboard();
    ClearSelection();
}

void TCustomEdit::PasteFromClipboard() {
    if (fReadOnly || !Clipboard().HasFormat(CF_UNICODETEXT)) return;
    SetSelText(Clipboard().AsText());
}

void TCustomEdit::Undo() {
    if (!fCanUndo || fReadOnly) return;
    // Undoing twice redoes: the text before the change and after it swap places.
    UnicodeString text = fUndoText;
    int caret = fUndoCaret;
    // With "abc" changed to "abcd", the first undo shows "abc" and stores "abcd" with its caret.
    // fCanUndo stays set so the next call can swap back. Calling Replace here would overwrite the
    // saved text while it is being restored.
    fUndoText = fText;
    fUndoCaret = fCaret;
    fText = text;
    fAnchor = fCaret = std::min(caret, static_cast<int>(fText.size()));
    fModified = true;
    Invalidate();
    PlaceCaret();
    Change();
}

void TCustomEdit::Change() {
    Perform(CM_TEXTCHANGED);
    if (OnChange) OnChange(this);
}

// ---- keyboard and mouse ----

void TCustomEdit::KeyDown(WORD& key, TShiftState shift) {
    TCustomControl::KeyDown(key, shift);
    int len = static_cast<int>(fText.size());
    // -1 means that the key does not move the caret.
    int target = -1;
    switch (key) {
    case VK_LEFT:
        target = std::max(fCaret - 1, 0);
        break;
    case VK_RIGHT:
        target = std::min(fCaret + 1, len);
        break;
    case VK_HOME:
        target = 0;
        break;
    case VK_END:
        target = len;
        break;
    case VK_DELETE:
        if (fReadOnly) break;
        if (shift.Contains(ssShift))
            CutToClipboard();
        else if (SelLength() > 0)
            ClearSelection();
        else if (fCaret < len)
            Replace(fCaret, fCaret + 1, UnicodeString());
        // Zero marks the key as used, even when there was nothing to delete.
        key = 0;
        return;
    case VK_INSERT:
        if (shift.Contains(ssCtrl))
            CopyToClipboard();
        else if (shift.Contains(ssShift))
            PasteFromClipboard();
        key = 0;
        return;
    default:
        return;
    }
    if (target < 0) return;
    fCaret = target;
    // With Shift held the anchor stays put, so moving the caret stretches or shrinks the
    // selection.
    if (!shift.Contains(ssShift)) fAnchor = fCaret;
    Invalidate();
    PlaceCaret();
    key = 0;
}

void TCustomEdit::KeyPress(char16_t& key) {
    TCustomControl::KeyPress(key);
    switch (key) {
    case 0:
        return;
    case 1:
        SelectAll();
        break; // Ctrl+A
    case 3:
        CopyToClipboard();
        break; // Ctrl+C
    case 22:
        PasteFromClipboard();
        break; // Ctrl+V
    case 24:
        CutToClipboard();
        break; // Ctrl+X
    case 26:
        Undo();
        break; // Ctrl+Z
    case VK_BACK:
        if (fReadOnly) break;
        if (SelLength() > 0)
            ClearSelection();
        else if (fCaret > 0)
            Replace(fCaret - 1, fCaret, UnicodeString());
        break;
    default:
        // Other control codes, and typing into a read-only edit, leave key unchanged for the
        // caller.
        if (key < 32 || fReadOnly) return;
        SetSelText(UnicodeString(1, key));
        break;
    }
    key = 0;
}

// Client x of the left edge of character pos. It measures with whatever font the canvas has, so
// callers select the control's font first.
int TCustomEdit::TextX(int pos) {
    return kMargin + Canvas()->TextWidth(fText.substr(0, static_cast<size_t>(pos)));
}

int TCustomEdit::PositionAt(int x) {
    int len = static_cast<int>(fText.size());
    for (int i = 0; i < len; ++i) {
        int left = TextX(i), right = TextX(i + 1);
        // The middle of a character decides the side: for one spanning 10 to 18, x = 13 lands
        // before it and x = 14 after it. Points beyond the text give its end.
        if (x < (left + right) / 2) return i;
    }
    return len;
}

void TCustomEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) {
        if (CanFocus() && !Focused()) SetFocus();
        Canvas()->SetFont(*Font());
        fCaret = PositionAt(x);
        if (!shift.Contains(ssShift)) fAnchor = fCaret;
        Invalidate();
        PlaceCaret();
    }
    // Called last, so an inherited mouse handler finds the caret already moved.
    TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomEdit::PlaceCaret() {
    // The system caret is shared between windows, so an edit without the focus must not move it.
    if (!Focused()) return;
    Canvas()->SetFont(*Font());
    SetCaretPos(TextX(fCaret), kMargin);
}

void TCustomEdit::WndProc(TMessage& msg) {
    switch (msg.Msg) {
    case WM_GETDLGCODE:
        // Asks dialog navigation to leave arrow keys and characters to this control.
        msg.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
        return;
    case WM_SETFOCUS:
        TCustomControl::WndProc(msg);
        Canvas()->SetFont(*Font());
        // Create, place, then show: a new caret starts hidden. "Ag" has a tall letter and a
        // descender, so its height suits a text line.
        CreateCaret(Handle(), nullptr, 1, Canvas()->TextHeight(u"Ag"));
        PlaceCaret();
        ShowCaret(Handle());
        return;
    case WM_KILLFOCUS:
        DestroyCaret();
        TCustomControl::WndProc(msg);
        return;
    case WM_CUT:
        CutToClipboard();
        return;
    case WM_COPY:
        CopyToClipboard();
        return;
    case WM_PASTE:
        PasteFromClipboard();
        return;
    case WM_CLEAR:
        ClearSelection();
        return;
    case WM_UNDO:
        Undo();
        return;
    default:
        TCustomControl::WndProc(msg);
        return;
    }
}

void TCustomEdit::Paint() {
    TCanvas* c = Canvas();
    c->SetFont(*Font());
    c->Brush().SetColor(fColor);
    c->FillRect(ClientRect());
    c->TextOut(kMargin, kMargin, fText);
    if (SelLength() > 0) {
        int x0 = TextX(SelStart()), x1 = TextX(SelStart() + SelLength());
        // Inverts pixels already drawn, so it must follow the background and the text.
        InvertRect(c->Handle(), TRect(x0, kMargin, x1, kMargin + c->TextHeight(u"Ag")));
    }
}

} // namespace tk
