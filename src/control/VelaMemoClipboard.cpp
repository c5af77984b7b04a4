// The edit-action interface, the clipboard with its column-block marker, keeping a block around an
// edit, and the editing messages of the window procedure.
#include "VelaMemo/control/VelaMemo.h"

#include "VelaMemo/navigation_layout/Layout.h"
#include "VelaMemo/toolkit/controls/Clipbrd.h"

namespace vela {

namespace {

// The registered format whose one-byte block marks the clipboard text as a column block.
constexpr const char16_t* kBlockFormatName = u"Borland IDE Block Type";
constexpr uint8_t kColumnBlockMark = 2;

tk::UINT BlockFormat() {
    static const tk::UINT format = tk::RegisterClipboardFormatW(kBlockFormatName);
    return format;
}

// Whether the clipboard marks its text as a column block. A marker of any size is read only as far
// as it reaches: an empty one, or one whose first byte is not the mark, means plain text.
bool ClipboardHoldsColumnBlock() {
    tk::TClipboard& cb = tk::Clipboard();
    if (!cb.HasFormat(BlockFormat())) return false;
    cb.Open();
    bool column = false;
    if (tk::HGLOBAL h = tk::GetClipboardData(BlockFormat())) {
        const auto* bytes = static_cast<const uint8_t*>(tk::GlobalLock(h));
        column = bytes && tk::GlobalSize(h) != 0 && bytes[0] == kColumnBlockMark;
        tk::GlobalUnlock(h);
    }
    cb.Close();
    return column;
}

// Closes the clipboard on leaving the scope, also when a write throws.
struct TClipboardSession {
    TClipboardSession() { tk::Clipboard().Open(); }
    ~TClipboardSession() { tk::Clipboard().Close(); }
    TClipboardSession(const TClipboardSession&) = delete;
    TClipboardSession& operator=(const TClipboardSession&) = delete;
};

} // namespace

// ---- the queries ----

bool TVelaMemo::CanCut() {
    return !fReadOnly && !fDisplayOnly && fSelLen != 0;
}

bool TVelaMemo::CanCopy() {
    return !fDisplayOnly && fSelLen != 0;
}

bool TVelaMemo::CanPaste() {
    return !fReadOnly && !fDisplayOnly;
}

bool TVelaMemo::CanSelectAll() {
    return !fDisplayOnly && CharCount() != 0;
}

bool TVelaMemo::CanDelete() {
    return CanCut();
}

// The scrolling module replaces this with the full rule; without it the caret is placed again.
// ---- clipboard ----

void TVelaMemo::CopyToClipboard() {
    if (fSelLen == 0) return;
    TClipboardSession session;
    const bool column = fBlockSelection;
    // A column block is its rows, each followed by a line break.
    UnicodeString text = SelText();
    if (!column && HasOption(vmoPlainClipboard)) text = StripCodes(text);
    tk::Clipboard().SetAsText(text);
    if (column) {
        tk::HGLOBAL h = tk::GlobalAlloc(tk::GMEM_MOVEABLE | tk::GMEM_DDESHARE, 1);
        *static_cast<uint8_t*>(tk::GlobalLock(h)) = kColumnBlockMark;
        tk::GlobalUnlock(h);
        try {
            tk::Clipboard().SetAsHandle(BlockFormat(), h);
        } catch (...) {
            tk::GlobalFree(h);
            throw;
        }
    }
}

void TVelaMemo::CutToClipboard() {
    CopyToClipboard();
    SetSelTextBuf(nullptr);
}

void TVelaMemo::PasteFromClipboard() {
    const bool keep = HasOption(vmoNoOverwriteBlocks);
    if (keep) KeepBlock();
    auto paste = [&] {
        const bool column = HasOption(vmoBlockSelection) && ClipboardHoldsColumnBlock();
        if (!tk::Clipboard().HasFormat(tk::CF_UNICODETEXT)) return;
        const UnicodeString text = tk::Clipboard().AsText();
        // The paste is an undo step of its own.
        fUndoBreak = true;
        if (column)
            InsertBlock(text);
        else
            SetSelTextBuf(text.c_str());
        fUndoBreak = true;
    };
    if (!keep) return paste();
    try {
        paste();
    } catch (...) {
        RestoreBlock();
        throw;
    }
    RestoreBlock();
}

// ---- keeping a block around an edit ----

void TVelaMemo::KeepBlock() {
    if (!HasOption(vmoPersistentBlocks)) {
        SetSelLength(0);
        return;
    }
    const bool sf = StaticFormat();
    fKeptColumns = fBlockSelection;
    if (fKeptColumns) {
        fKeptStartOver =
            fBlockStartCol - OffsetToCol(*fSelStart->Par(), fSelStart->ParOffset(), fTabStops, sf);
        fKeptStopOver = fBlockStopCol - OffsetToCol(*fSelStop->Par(), fSelStop->ParOffset(), fTabStops, sf);
    }
    fBlockSelection = false;
    delete fKeptStart;
    delete fKeptStop;
    // Text put at the block's start stays outside it, and so does text put at its end.
    fKeptStart = new TVelaNavigator(this);
    fKeptStart->SetPos(fSelStart->Pos());
    fKeptStart->SetAdjustRight(true);
    fKeptStop = new TVelaNavigator(this);
    fKeptStop->SetPos(fSelStop->Pos());
    CollapseTo(fcp->Pos());
    BeginUpdate();
}

void TVelaMemo::RestoreBlock() {
    if (!fKeptStart || !fKeptStop) return;
    fIndependantCpNav->SetPos(fcp->Pos());
    const int32_t start = fKeptStart->Pos(), stop = fKeptStop->Pos();
    delete fKeptStart;
    delete fKeptStop;
    fKeptStart = fKeptStop = nullptr;
    fSelStart->SetPos(start);
    fSelStop->SetPos(std::max(start, stop));
    if (fKeptColumns) {
        const bool sf = StaticFormat();
        SelectBlock(OffsetToCol(*fSelStart->Par(), fSelStart->ParOffset(), fTabStops, sf) + fKeptStartOver,
                    fSelStart->ParNumber(),
                    OffsetToCol(*fSelStop->Par(), fSelStop->ParOffset(), fTabStops, sf) + fKeptStopOver,
                    fSelStop->ParNumber());
    } else {
        fSelLen = fSelStop->Pos() - fSelStart->Pos();
    }
    fExtraCols.clear();
    fcp = fIndependantCpNav;
    EndUpdate();
    if (fLockedCount == 0) ScrollInView();
}

// ---- messages ----

bool TVelaMemo::EditMessage(tk::TMessage& msg) {
    switch (msg.Msg) {
    case tk::WM_CUT:
        CutToClipboard();
        ScrollInView();
        return true;
    case tk::WM_COPY:
        CopyToClipboard();
        return true;
    case tk::WM_PASTE:
        PasteFromClipboard();
        ScrollInView();
        return true;
    case tk::WM_CLEAR:
        ClearSelection();
        return true;
    case tk::WM_UNDO:
        Undo();
        msg.Result = 1;
        return true;
    default:
        return false;
    }
}

} // namespace vela
