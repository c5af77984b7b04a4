// A single-line text edit control.
#pragma once

#include "VelaMemo/toolkit/controls/Controls.h"

namespace tk {

// The selection is the range between an anchor and the caret; SelStart is its lower end. Typing
// replaces the selection; one level of undo swaps the text with the text before the last change.
class TCustomEdit : public TCustomControl {
public:
    explicit TCustomEdit(TComponent* owner);

    int SelStart() const { return std::min(fAnchor, fCaret); }
    // Collapses the selection onto the position (clamped to the text).
    void SetSelStart(int pos);
    int SelLength() const { return std::abs(fCaret - fAnchor); }
    // Extends the selection from SelStart (clamped to the text).
    void SetSelLength(int len);
    UnicodeString SelText() const;
    // Replaces the selection (one undo step); the caret ends after the inserted text.
    void SetSelText(const UnicodeString& s);
    // The caret end of the selection.
    int CaretPos() const { return fCaret; }

    void SelectAll();
    void ClearSelection();
    void Clear();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    bool CanUndo() const { return fCanUndo; }
    void Undo();
    void ClearUndo() { fCanUndo = false; }

    bool ReadOnly() const { return fReadOnly; }
    void SetReadOnly(bool v) { fReadOnly = v; }
    bool Modified() const { return fModified; }
    void SetModified(bool v) { fModified = v; }
    // 0: no limit.
    int MaxLength() const { return fMaxLength; }
    void SetMaxLength(int n) { fMaxLength = std::max(n, 0); }

    std::function<void(TObject* sender)> OnChange;

    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void WndProc(TMessage& msg) override;

protected:
    void Paint() override;
    virtual void Change();
    void SetTextBuf(const UnicodeString& s) override;
    void Replace(int from, int to, const UnicodeString& s);
    void PlaceCaret();
    int PositionAt(int x);
    int TextX(int pos);

    int fAnchor = 0, fCaret = 0;
    bool fReadOnly = false, fModified = false, fCanUndo = false;
    int fMaxLength = 0;
    UnicodeString fUndoText;
    int fUndoCaret = 0;
    static constexpr int kMargin = 2;
};

class TEdit : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;
};

} // namespace tk
