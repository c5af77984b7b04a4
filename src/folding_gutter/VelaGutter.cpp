// The gutter: numbers and bookmark icons for the display lines of a linked control, bookmarks as
// navigators that move with edits, and the bookmark keys watched on the control's messages.
#include "VelaMemo/folding_gutter/VelaGutter.h"

#include "VelaMemo/control/VelaMemoStrings.h"
#include "VelaMemo/toolkit/controls/Messages.h"
#include "VelaMemo/toolkit/controls/WinApi.h"
#include "VelaMemo/toolkit/graphics/DeviceContext.h"
#include "VelaMemo/toolkit/rtl/Properties.h"

#include <algorithm>
#include <climits>

namespace vela {

// The list is built on the first call and shared by all gutters. It is held by a plain pointer, so
// no destructor runs for it at program exit. White pixels of the strip become transparent.
tk::TImageList& BookmarkImages() {
    static tk::TImageList* images = [] {
        auto* list = new tk::TImageList(vgIconSize, vgIconSize);
        tk::TBitmap strip;
        strip.LoadFromResourceName(u"VG_BOOKMARKICONS1");
        list->AddMasked(&strip, tk::clWhite);
        return list;
    }();
    return *images;
}

namespace {

// What a row of the gutter shows, as its record of painted rows keeps it: a line or paragraph
// number (1 and above), nothing, a bookmark icon (kRowMark - index), or not known.
constexpr int32_t kRowBlank = 0, kRowMark = -1, kRowUnknown = INT32_MIN;

} // namespace

// The steps come shortly before a count needs another digit, so the width grows a little early.
// One spare digit and 3 pixels are added: with a font width of 8, 97 lines give (2 + 1) * 8 + 3 =
// 27, and 98 lines give 35.
int32_t GutterAutoWidth(int32_t lineCount, int32_t fontWidth) {
    int32_t digits = 7;
    if (lineCount < 98)
        digits = 2;
    else if (lineCount < 990)
        digits = 3;
    else if (lineCount < 9950)
        digits = 4;
    else if (lineCount < 99950)
        digits = 5;
    else if (lineCount < 999950)
        digits = 6;
    return (digits + 1) * fontWidth + 3;
}

TVelaGutter::TVelaGutter(tk::TComponent* AOwner) : tk::TGraphicControl(AOwner) {
    // -1 stands for a slot without a bookmark, the same value that Paint and MoveRows record for
    // an empty slot.
    fBookmarkValues.fill(-1);
    SetBounds(fLeft, fTop, 30, 50);
    fControlStyle |= tk::csOpaque;
}

// Unlinking frees the bookmarks and takes the gutter out of the control's lists, which would
// otherwise keep a pointer to a dead object.
TVelaGutter::~TVelaGutter() {
    SetVelaMemo(nullptr);
    fTrackNav.reset();
}

// ---- properties ----

void TVelaGutter::SetAlignment(TAlignment v) {
    if (v == fAlignment) return;
    fAlignment = v;
    Invalidate();
}

void TVelaGutter::SetAutoWidth(bool v) {
    fAutoWidth = v;
    // Without a parent window the font cannot be measured. The width of 0 then stays, and Paint
    // measures when it finds it.
    if (v && ParentWindowExists()) {
        if (fFontWidth == 0) MeasureFont();
        SetAutoWidthNow();
    }
}

void TVelaGutter::SetIgnoreLastLineIfEmpty(bool v) {
    if (v == fIgnoreLast) return;
    fIgnoreLast = v;
    // The flag changes what CurrentCounts returns, so the stored counts must be taken again before
    // the next comparison in Notify.
    if (fVelaMemo) CurrentCounts(fLineCount, fParCount);
    Invalidate();
}

// When bookmarks are not kept, the existing ones are tied to their text: they go when it is
// deleted, and they sit at column 0. Later bookmarks get the same treatment in OfferBookmark,
// BookmarkPos and Notify.
void TVelaGutter::SetKeepBookmarks(bool v) {
    fKeepBookmarks = v;
    for (TVelaNavigator* nav : fBookmarkList) {
        if (!nav) continue;
        FollowDeletion(nav, !v);
        if (!v) nav->SetCol(0);
    }
}

void TVelaGutter::SetLineNumbers(bool v) {
    if (v == fLineNumbers) return;
    fLineNumbers = v;
    Invalidate();
}

void TVelaGutter::SetParagraphNumbers(bool v) {
    if (v == fParNumbers) return;
    fParNumbers = v;
    Invalidate();
}

void TVelaGutter::SetRightBorder(bool v) {
    if (v == fRightBorder) return;
    fRightBorder = v;
    Invalidate();
}

void TVelaGutter::SetOnDrawItem(TvgDrawItemEvent v) {
    fOnDrawItem = std::move(v);
    if (fVelaMemo) Invalidate();
}

static void RemoveFrom(std::vector<IvmsNotify*>& list, IvmsNotify* n) {
    // The slot stays: the control may be dispatching its list right now.
    for (IvmsNotify*& slot : list)
        if (slot == n) slot = nullptr;
}

// The old link is taken apart before the new one is made. Bookmarks go first, while the control
// they belong to is still linked, and the painted-row record is dropped because its keys describe
// the old text.
void TVelaGutter::SetVelaMemo(TVelaMemo* v) {
    if (v == fVelaMemo) return;
    for (int32_t i = 0; i < vgBookmarkCount; ++i) FreeBookmark(i);
    if (fVelaMemo) {
        RemoveFrom(fVelaMemo->MsgList(), this);
        RemoveFrom(fVelaMemo->NotifyList(), this);
        fVelaMemo->RemoveFreeNotification(this);
        // The work navigator must have no control when it is destroyed, since it was only lent
        // one.
        if (fTrackNav) fTrackNav->fVMemo = nullptr;
    }
    fTrackNav.reset();
    fRows.clear();
    fVelaMemo = v;
    if (v) {
        v->MsgList().push_back(this);
        v->NotifyList().push_back(this);
        v->FreeNotification(this);
        CurrentCounts(fLineCount, fParCount);
    } else {
        fLineCount = fParCount = 0;
    }
    Invalidate();
}

void TVelaGutter::Notification(tk::TComponent* c, tk::TOperation operation) {
    tk::TGraphicControl::Notification(c, operation);
    // Unlike SetVelaMemo, this path deletes no bookmark and leaves the lists of the departing
    // control alone; it only drops pointers and counts.
    if (operation == tk::opRemove && c && c == fVelaMemo) {
        // The control frees its own navigators.
        fBookmarkList.fill(nullptr);
        // The work navigator is the gutter's own; it only forgets the control.
        fTrackNav.reset();
        fRows.clear();
        fVelaMemo = nullptr;
        fLineCount = fParCount = 0;
    }
}

// Must hold before fParent->Handle() is used. MoveRows does not test it itself and relies on
// FollowShownLines having done so.
bool TVelaGutter::ParentWindowExists() const {
    return fParent && fParent->HandleAllocated();
}

// A graphic control has no window of its own, so the parent's device context is borrowed for the
// measurement. A result of 0 means not measured yet.
void TVelaGutter::MeasureFont() {
    if (!ParentWindowExists()) {
        fFontWidth = 0;
        return;
    }
    tk::HDC dc = tk::GetDC(fParent->Handle());
    tk::TCanvas canvas;
    canvas.SetHandle(dc);
    canvas.SetFont(*Font());
    fFontWidth = canvas.TextWidth(u"0");
    // The canvas lets go of the context before it is released, so that it does not hold a dead
    // handle.
    canvas.SetHandle(nullptr);
    tk::ReleaseDC(fParent->Handle(), dc);
}

void TVelaGutter::SetAutoWidthNow() {
    SetWidth(GutterAutoWidth(fLineCount, fFontWidth));
}

void TVelaGutter::FontChanged() {
    tk::TGraphicControl::FontChanged();
    if (ParentWindowExists()) {
        MeasureFont();
        if (fAutoWidth) SetAutoWidthNow();
    } else {
        // The old width belongs to the old font; 0 makes an auto-width gutter measure again in
        // Paint.
        fFontWidth = 0;
    }
    Invalidate();
}

void TVelaGutter::MouseMove(tk::TShiftState shift, int x, int y) {
    if (fVelaMemo && fVelaMemo->HandleAllocated()) {
        const tk::TPoint screen = ClientToScreen(tk::TPoint{x, y});
        const tk::TPoint client = fVelaMemo->ScreenToClient(screen);
        fMouseMemoLine = (client.y + fVelaMemo->TopOrigin()) / std::max(fVelaMemo->LineHeightRT(), 1);
    } else {
        fMouseMemoLine = -1;
    }
    tk::TGraphicControl::MouseMove(shift, x, y);
}

// The control must be linked, as the pointer is used unchecked. The line count is that of the
// shown lines, so folding lowers it while the text stays the same.
void TVelaGutter::CurrentCounts(int32_t& lines, int32_t& pars) const {
    TVelaMemo& m = *fVelaMemo;
    lines = m.IParList()->fVisibleLineCount;
    pars = m.ParagraphCount();
    if (fIgnoreLast) {
        // A text that ends with an empty line does not count it.
        lines += m.Lines()->Count() - m.LineCount();
        pars = m.Paragraphs()->Count();
    }
}

// ---- bookmarks ----

void TVelaGutter::ClearSlotOf(tk::TObject* nav) {
    // Runs as the OnFree handler set by FollowDeletion. The navigator is already being freed by
    // someone else, so its address is only compared and must not be deleted here.
    for (TVelaNavigator*& slot : fBookmarkList)
        if (slot == nav) slot = nullptr;
    Invalidate();
}

// The slot is emptied and OnFree dropped before the delete, so that ClearSlotOf is not called
// back. Nothing is repainted here; that is left to the callers.
void TVelaGutter::FreeBookmark(TBookmarkRange i) {
    TVelaNavigator* nav = fBookmarkList[size_t(i)];
    if (!nav) return;
    fBookmarkList[size_t(i)] = nullptr;
    nav->OnFree = nullptr;
    delete nav;
}

// Compares shown line numbers, not true ones. If several bookmarks share the line, the lowest
// index is returned, which is also the one RowKey shows.
int16_t TVelaGutter::GetBookmarkFromLine(int32_t ALine) {
    for (int32_t i = 0; i < vgBookmarkCount; ++i)
        if (TVelaNavigator* nav = fBookmarkList[size_t(i)]; nav && nav->VisibleLineNumber() == ALine)
            return static_cast<int16_t>(i);
    return -1;
}

// Gives the true line number, counted from 0, which can differ from the shown one in a folded
// text. An empty slot and an index out of range both give -1.
int32_t TVelaGutter::getBookmarks(TBookmarkRange BookmarkIndex) {
    if (BookmarkIndex < 0 || BookmarkIndex >= vgBookmarkCount) return -1;
    TVelaNavigator* nav = fBookmarkList[size_t(BookmarkIndex)];
    return nav ? nav->TrueLineNumber() : -1;
}

TVelaNavigator* TVelaGutter::getBookmarkList(TBookmarkRange BookmarkIndex) const {
    if (BookmarkIndex < 0 || BookmarkIndex >= vgBookmarkCount) return nullptr;
    return fBookmarkList[size_t(BookmarkIndex)];
}

// Works as a switch. If the line already has this bookmark, it is cleared, unless OnClearBookmark
// refuses; if it has another one, nothing changes and the result is false; otherwise the bookmark
// is set anew.
bool TVelaGutter::BookmarkLine(int32_t ALine, TBookmarkRange BookmarkIndex) {
    if (!fVelaMemo || BookmarkIndex < 0 || BookmarkIndex >= vgBookmarkCount) return false;
    const int32_t b = GetBookmarkFromLine(ALine);
    TVelaNavigator*& slot = fBookmarkList[size_t(BookmarkIndex)];
    if (b == BookmarkIndex) {
        bool accept = true;
        if (OnClearBookmark) OnClearBookmark(this, BookmarkIndex, slot, accept);
        if (!accept) return false;
        FreeBookmark(BookmarkIndex);
        Invalidate();
        return true;
    }
    if (b != -1) return false;
    // The bookmark moves: its old navigator goes.
    FreeBookmark(BookmarkIndex);
    auto* nav = new TVelaNavigator(fVelaMemo);
    nav->SetTrueLineNumber(ALine);
    if (!OfferBookmark(BookmarkIndex, nav)) return false;
    // The flag depends on whether the navigator stands at a paragraph start, so it is derived
    // again wherever the position may have changed, also in BookmarkPos and Notify.
    nav->SetAdjustRight(nav->ParOffset() == 0);
    Invalidate();
    return true;
}

// Takes over the navigator: a refusal deletes it, and the caller must not touch it after a false
// result. The slot must be empty on entry, because it is overwritten without a delete;
// BookmarkLine frees it first, and BookmarkPos calls only for an empty one.
bool TVelaGutter::OfferBookmark(TBookmarkRange BookmarkIndex, TVelaNavigator* nav) {
    bool accept = true;
    if (OnSetBookmark) OnSetBookmark(this, BookmarkIndex, nav, accept);
    if (!accept) {
        delete nav;
        return false;
    }
    fBookmarkList[size_t(BookmarkIndex)] = nav;
    if (!fKeepBookmarks) FollowDeletion(nav, true);
    return true;
}

// The handler captures the gutter and so must not fire after its end. FreeBookmark clears it
// before deleting.
void TVelaGutter::FollowDeletion(TVelaNavigator* nav, bool on) {
    // The control's edit fix-up frees a bookmark whose text goes, and the gutter forgets it.
    nav->SetFreeOnDelete(on);
    if (on)
        nav->OnFree = [this](tk::TObject* s) { ClearSlotOf(s); };
    else
        nav->OnFree = nullptr;
}

void TVelaGutter::BookmarkPos(int32_t Pos, TBookmarkRange BookmarkIndex) {
    if (!fVelaMemo || BookmarkIndex < 0 || BookmarkIndex >= vgBookmarkCount) return;
    // A reference to the slot, not a copy: once OfferBookmark has stored a new navigator, the
    // lines below reach it through the same name. An existing bookmark is moved in place, and
    // OnSetBookmark is not asked.
    TVelaNavigator*& slot = fBookmarkList[size_t(BookmarkIndex)];
    if (!slot) {
        auto* nav = new TVelaNavigator(fVelaMemo);
        nav->SetPos(Pos);
        if (!OfferBookmark(BookmarkIndex, nav)) return;
    }
    slot->SetPos(Pos);
    if (!fKeepBookmarks) slot->SetCol(0);
    slot->SetAdjustRight(slot->ParOffset() == 0);
    Invalidate();
}

void TVelaGutter::ClearBookmarks() {
    for (int32_t i = 0; i < vgBookmarkCount; ++i) {
        const int32_t line = getBookmarks(i);
        // Clearing goes through BookmarkLine, so OnClearBookmark can keep single bookmarks. The
        // shown line is passed because GetBookmarkFromLine compares that one.
        if (line >= 0) BookmarkLine(fBookmarkList[size_t(i)]->VisibleLineNumber(), i);
    }
}

void TVelaGutter::JumpToBookmark(TBookmarkRange BookmarkIndex) {
    // An index out of range comes back as null here and needs no test of its own.
    TVelaNavigator* nav = getBookmarkList(BookmarkIndex);
    if (!fVelaMemo || !nav) return;
    fVelaMemo->SetSelStart(nav->Pos());
    fVelaMemo->ScrollInView();
}

// ---- notifications ----

void TVelaGutter::Notify(tk::TComponent* Sender, TvmEvents Events) {
    // One call can carry several events, so each is tested on its own instead of in an else chain.
    if (!fVelaMemo || Sender != fVelaMemo) return;
    TVelaMemo& m = *fVelaMemo;
    if (Events.Contains(vmeAfterMessage)) WatchMessage(m);
    if (Events.Contains(vmeFontChanged)) Invalidate();
    if (Events.Contains(vmeChange)) {
        bool moved = false;
        for (int32_t i = 0; i < vgBookmarkCount; ++i) {
            TVelaNavigator* nav = fBookmarkList[size_t(i)];
            if (!nav) continue;
            nav->SetAdjustRight(nav->ParOffset() == 0);
            if (!fKeepBookmarks) nav->SetCol(0);
            // fBookmarkValues holds the true lines as of the last Paint or MoveRows. A difference
            // means that an icon has to move even if both counts are unchanged.
            if (nav->TrueLineNumber() != fBookmarkValues[size_t(i)]) moved = true;
        }
        int32_t lines = 0, pars = 0;
        CurrentCounts(lines, pars);
        if (lines != fLineCount || pars != fParCount || moved) FollowShownLines();
    }
    if (Events.Contains(vmeNewContent)) ClearBookmarks();
    if (Events.Contains(vmeVScroll) && ParentWindowExists()) {
        int32_t lines = 0, pars = 0;
        CurrentCounts(lines, pars);
        if (lines == fLineCount && pars == fParCount) {
            // Same counts: the painted numbers move with the control's lines. (The counts are the
            // shown ones, so a folded text scrolls by moving pixels too.)
            const tk::TRect r = BoundsRect();
            // The shift is old origin minus new: going from 160 to 208 gives -48, and the pixels
            // move up. Windows invalidates the strip this uncovers, and Paint fills it.
            tk::ScrollWindow(fParent->Handle(), 0, fTopY - m.TopOrigin(), &r, &r);
            // With the origin brought up to date, Paint keeps the row record instead of clearing
            // it, and RebaseRows later shifts it to the new first line.
            fTopY = m.TopOrigin();
        } else {
            Invalidate();
        }
    }
}

// Runs after the control has handled a message. It compares the control's state with what was last
// painted, then looks for the bookmark keys.
void TVelaGutter::WatchMessage(TVelaMemo& memo) {
    const tk::TMessage& msg = memo.WinMsg;
    const bool sameView = memo.WordWrap() == fWordWrap && memo.TopOrigin() == fTopY;
    // A message that folded or unfolded lines (a click on the folding bar) is followed at once, so
    // that the numbers move with the control's own pixels.
    const bool shownChanged = memo.IParList()->fVisibleLineCount != fPaintedVisibleLines;
    if (msg.Msg == tk::WM_PAINT) {
        if (!sameView)
            Invalidate();
        else if (shownChanged)
            FollowShownLines();
        return;
    }
    if (sameView && shownChanged && ParentWindowExists()) FollowShownLines();
    if (msg.Msg != tk::WM_KEYDOWN || !fBookmarks) return;
    // The key codes of the digit row equal the characters '0' to '9', so '3' gives index 3. Keypad
    // digits have other codes and are not taken.
    if (msg.WParam < '0' || msg.WParam > '9') return;
    const int32_t index = static_cast<int32_t>(msg.WParam - '0');
    const tk::TShiftState shift = tk::KeyDataToShiftState(msg.LParam);
    // Windows reports AltGr as Ctrl plus Alt, so refusing Alt leaves characters typed with AltGr
    // and a digit alone.
    if (shift.Contains(tk::ssAlt) || !shift.Contains(tk::ssCtrl)) return;
    if (shift.Contains(tk::ssShift)) {
        // Ctrl+Shift+digit sets the bookmark at the caret, or clears it when the caret's line
        // already has that one.
        const int32_t line = memo.SelLine();
        if (GetBookmarkFromLine(line) == index)
            BookmarkLine(line, index);
        else
            BookmarkPos(memo.SelStart(), index);
    } else if (TVelaNavigator* nav = fBookmarkList[size_t(index)]) {
        // Ctrl+digit alone jumps, and does nothing for an empty slot.
        memo.SetSelStart(nav->Pos());
        memo.ScrollInView();
    }
}

// Brings the gutter in step with changed lines at the lowest cost. The counts are stored first,
// because the auto width and the row keys in MoveRows are computed from them.
void TVelaGutter::FollowShownLines() {
    int32_t lines = 0, pars = 0;
    CurrentCounts(lines, pars);
    const bool linesChanged = lines != fLineCount;
    fLineCount = lines;
    fParCount = pars;
    if (!ParentWindowExists()) return;
    const int32_t width = Width();
    if (linesChanged && fAutoWidth) SetAutoWidthNow();
    // A new width changes where aligned numbers stand, so moving pixels would not do. MoveRows is
    // tried only when the width stayed the same, and false from it asks for a full repaint.
    if (Width() != width || !MoveRows()) Invalidate();
    // Marks this change as followed, so that WatchMessage does not react to it again at the next
    // message.
    fPaintedVisibleLines = fVelaMemo->IParList()->fVisibleLineCount;
}

// Compares the recorded rows with what they should show now, then scrolls or invalidates only the
// part that differs. False means the record cannot be used, for instance because the origin, line
// height or wrapping changed since the last painting.
bool TVelaGutter::MoveRows() {
    TVelaMemo& m = *fVelaMemo;
    const int32_t h = std::max(m.LineHeightRT(), 1);
    const int32_t offset = m.ClientOrigin().y - ClientOrigin().y;
    // Inside an update bracket the control's lines are not laid out yet.
    if (fOnDrawItem || fRows.empty() || !Visible() || !m.HandleAllocated() || m.LockedCount() > 0 ||
        h != fRowsHeight || offset != fRowsOffset || m.TopOrigin() != fTopY || m.WordWrap() != fWordWrap)
        return false;
    int32_t first = 0, n = 0;
    ViewRows(first, n);
    // Afterwards both lists have n entries, and index i means line first + i in each.
    RebaseRows(first, n);
    std::array<int32_t, vgBookmarkCount> visible;
    for (int32_t i = 0; i < vgBookmarkCount; ++i) {
        TVelaNavigator* b = fBookmarkList[size_t(i)];
        fBookmarkValues[size_t(i)] = b ? b->TrueLineNumber() : -1;
        visible[size_t(i)] = b ? b->VisibleLineNumber() : -1;
    }
    std::vector<int32_t> now(size_t(n), kRowBlank);
    TVelaNavigator& nav = AttachTrackNav(m);
    for (int32_t i = 0; i < n; ++i) now[size_t(i)] = RowKey(nav, first + i, fLineCount, visible);
    DetachTrackNav();
    const std::vector<int32_t>& old = fRows;
    int32_t a = 0;
    while (a < n && old[size_t(a)] == now[size_t(a)]) ++a;
    if (a == n) return true;

    // The shift that lines the old rows up with the new ones from row a on: s > 0 when lines went
    // (the rows below move up by s), s < 0 when lines came (they move down), 0 for none.
    auto shiftFits = [&](int32_t s) {
        // For a negative s the start is moved so that i + s does not fall above row a. Rows whose
        // source lies below the view are not compared, as they will be painted.
        for (int32_t i = std::max(a, a - s); i < n && i + s < n; ++i)
            if (now[size_t(i)] != old[size_t(i + s)]) return false;
        return true;
    };
    int32_t shift = 0;
    // Lines went: old keys 1 2 3 4 5 6 and new keys 1 2 5 6 7 8 first differ at a = 2. old[4]
    // equals now[2] and the next row fits too, so the shift is 2.
    for (int32_t s = 1; a + s < n && shift == 0; ++s)
        if (old[size_t(a + s)] == now[size_t(a)] && shiftFits(s)) shift = s;
    // Lines came, the reverse case: old 1 2 5 6 7 8 and new 1 2 3 4 5 6 give t = 2 and a shift of
    // -2. The smallest shift that fits is taken.
    for (int32_t t = 1; a + t < n && shift == 0; ++t)
        if (now[size_t(a + t)] == old[size_t(a)] && shiftFits(-t)) shift = -t;

    const tk::TRect b = BoundsRect();
    // Gives the top of row i in the parent's coordinates, limited to the gutter, since the first
    // and last rows may be cut off by its edges.
    auto rowTop = [&](int32_t i) {
        return std::clamp(b.Top + (first + i) * h + offset - fTopY, b.Top, b.Bottom);
    };
    if (shift != 0) {
        // The rows from a on that keep their content move; what the move uncovers is painted.
        const tk::TRect rows(b.Left, rowTop(a), b.Right, b.Bottom);
        tk::ScrollWindow(fParent->Handle(), 0, -shift * h, &rows, &rows);
    } else {
        // No shift fits, so only the span from the first to the last differing row is repainted.
        // The loop needs no lower bound, because row a is known to differ.
        int32_t last = n - 1;
        while (old[size_t(last)] == now[size_t(last)]) --last;
        InvalidateControl(tk::TRect(b.Left, rowTop(a), b.Right, rowTop(last + 1)));
    }
    // The record now runs ahead of the pixels until Paint has handled the invalid area. The
    // reference old must not be read after this.
    fRows = std::move(now);
    return true;
}

void TVelaGutter::ViewRows(int32_t& first, int32_t& count) const {
    const TVelaMemo& m = *fVelaMemo;
    const int32_t h = std::max(m.LineHeightRT(), 1);
    const int32_t offset = m.ClientOrigin().y - ClientOrigin().y;
    first = std::max((m.TopOrigin() - offset) / h, 0);
    const int32_t y = first * h + offset - m.TopOrigin();
    count = y < ClientHeight() ? (ClientHeight() - y + h - 1) / h : 0;
}

// Carries keys over by line, not by row. If first goes from 10 to 12 with 7 rows, new row 0 takes
// old row 2, and the last two rows become unknown, which matches no key from RowKey.
void TVelaGutter::RebaseRows(int32_t first, int32_t count) {
    if (first == fRowsFirst && static_cast<int32_t>(fRows.size()) == count) return;
    std::vector<int32_t> rows(size_t(std::max(count, 0)), kRowUnknown);
    const int32_t had = static_cast<int32_t>(fRows.size());
    for (int32_t i = 0; i < count; ++i)
        if (const int32_t k = first + i - fRowsFirst; k >= 0 && k < had) rows[size_t(i)] = fRows[size_t(k)];
    fRows = std::move(rows);
    fRowsFirst = first;
}

// Needs the navigator attached by AttachTrackNav, as it is moved to line j. Bookmark 3 gives -1 -
// 3 = -4, so icons stay apart from numbers.
int32_t TVelaGutter::RowKey(TVelaNavigator& nav, int32_t j, int32_t lines,
                            const std::array<int32_t, vgBookmarkCount>& visible) const {
    if (j >= lines) return kRowBlank;
    // A bookmark hides the number of its line; the lowest one shows.
    for (int32_t i = 0; i < vgBookmarkCount; ++i)
        if (visible[size_t(i)] == j) return kRowMark - i;
    if (!fLineNumbers && !fParNumbers) return kRowBlank;
    nav.SetVisibleLineNumber(j);
    // Paragraph numbers win when both kinds are on. Only the first line of a wrapped paragraph
    // gets one.
    if (fParNumbers) return nav.ParLine() == 0 ? nav.ParNumber() + 1 : kRowBlank;
    return nav.TrueLineNumber() + 1;
}

// The work navigator is created once and lent the control for one pass. Its cached state is
// dropped after the switch, and it starts at the top of the display. Each call needs a matching
// DetachTrackNav.
TVelaNavigator& TVelaGutter::AttachTrackNav(TVelaMemo& m) {
    if (!fTrackNav) fTrackNav = std::make_unique<TVelaNavigator>(nullptr);
    TVelaNavigator& nav = *fTrackNav;
    nav.fVMemo = &m;
    nav.Invalidate();
    if (TVelaNavigator* top = m.DisplayStartNav()) nav.SetPos(top->Pos());
    return nav;
}

void TVelaGutter::DetachTrackNav() {
    TVelaNavigator& nav = *fTrackNav;
    nav.fVMemo = nullptr;
    nav.Invalidate();
    nav.fPos = 0;
}

// ---- painting ----

void TVelaGutter::Paint() {
    tk::TCanvas& canvas = *Canvas();
    if (fAutoWidth && fFontWidth == 0) {
        MeasureFont();
        SetAutoWidthNow();
        return;
    }
    tk::TRect clip = tk::IntersectRect(canvas.ClipRect(), ClientRect());
    // The border takes the last two pixels, and right aligned content ends before it: a client
    // width of 30 leaves 28.
    const int32_t right = fRightBorder ? ClientWidth() - 2 : ClientWidth();
    canvas.Brush().SetColor(Color());
    canvas.FillRect(clip);
    if (fRightBorder && right >= clip.Left && right < clip.Right) {
        canvas.Pen().SetWidth(1);
        canvas.Pen().SetColor(tk::clBtnHighlight);
        canvas.MoveTo(right, clip.Top);
        canvas.LineTo(right, clip.Bottom);
        canvas.Pen().SetColor(tk::clBtnShadow);
        canvas.MoveTo(right + 1, clip.Top);
        canvas.LineTo(right + 1, clip.Bottom);
    }
    if (!fVelaMemo || !fVelaMemo->HandleAllocated()) {
        fRows.clear();
        return;
    }
    TVelaMemo& m = *fVelaMemo;
    TVelaNavigator& nav = AttachTrackNav(m);
    // Rows recorded at another scroll position, not moved since, stand elsewhere now.
    if (m.TopOrigin() != fTopY) fRows.clear();
    fTopY = m.TopOrigin();
    const int32_t h = std::max(m.LineHeightRT(), 1);
    std::array<int32_t, vgBookmarkCount> visible;
    // Bookmark lines are looked up once per painting rather than for each row. The true lines go
    // into fBookmarkValues for the comparison in Notify.
    for (int32_t i = 0; i < vgBookmarkCount; ++i) {
        TVelaNavigator* b = fBookmarkList[size_t(i)];
        fBookmarkValues[size_t(i)] = b ? b->TrueLineNumber() : -1;
        visible[size_t(i)] = b ? b->VisibleLineNumber() : -1;
    }

    // The gutter lines up with the control's lines by screen position, wherever it stands.
    const int32_t gutterY = ClientOrigin().y, memoY = m.ClientOrigin().y;
    int32_t j = std::max((gutterY + clip.Top + fTopY - memoY) / h, 0);
    CurrentCounts(fLineCount, fParCount);
    fWordWrap = m.WordWrap();
    fPaintedVisibleLines = m.IParList()->fVisibleLineCount;
    // The rows painted whole now are recorded, so that a later fold can move them instead; of a
    // row painted in part the rest may show something else.
    if (fOnDrawItem || h != fRowsHeight || memoY - gutterY != fRowsOffset) fRows.clear();
    fRowsHeight = h;
    fRowsOffset = memoY - gutterY;
    {
        // After a clear above, this yields a record of unknown rows, and the loop below fills in
        // the ones it paints.
        int32_t first = 0, count = 0;
        ViewRows(first, count);
        RebaseRows(first, count);
    }

    const bool numbers = fLineNumbers || fParNumbers || fOnDrawItem;
    int32_t w = 0;
    if (numbers) {
        canvas.SetFont(*Font());
        // Text is placed by its baseline, which is why the loop passes y + base and lines up with
        // the control's text even in another font size.
        tk::SetTextAlign(canvas.Handle(), tk::TA_BASELINE);
        if (fAlignment != taLeftJustify) w = canvas.TextWidth(u"0");
    }
    int32_t y = j * h + memoY - fTopY - gutterY;
    const int32_t base = m.LineBase();
    int32_t t = (h - vgIconSize) / 2;
    // The icon sits on the baseline when that is lower.
    if (t + vgIconSize < base) t = base - vgIconSize;
    UnicodeString text;
    tk::TGraphic* graphic = nullptr;
    const bool wholeRows = clip.Left <= 0 && clip.Right >= ClientWidth();
    for (; y < clip.Bottom; ++j, y += h) {
        int32_t key = kRowBlank;
        if (j >= fLineCount) {
            // Below the text: the background alone.
        } else if (fOnDrawItem) {
            // text and graphic live outside the loop and keep their values from row to row, so a
            // handler has to set both each time.
            fOnDrawItem(this, j, text, graphic);
            const int32_t tw = canvas.TextWidth(text);
            const int32_t x = fAlignment == taLeftJustify    ? 0
                              : fAlignment == taRightJustify ? right - tw
                                                             : (right - tw) / 2;
            canvas.TextOut(x, y + base, text);
            if (graphic) canvas.Draw(0, y, graphic);
        } else if ((key = RowKey(nav, j, fLineCount, visible)) <= kRowMark) {
            const int32_t x = fAlignment == taLeftJustify    ? 2
                              : fAlignment == taRightJustify ? right - vgIconSize
                                                             : (right - vgIconSize) / 2;
            // Undoes the coding of RowKey: key -4 gives -1 + 4 = 3, the index of the icon.
            BookmarkImages().Draw(canvas, x, y + t, kRowMark - key);
        } else if (key != kRowBlank) {
            const UnicodeString s = tk::IntToStr(key);
            const int32_t len = static_cast<int32_t>(s.size());
            // Each digit is taken to be as wide as "0". With right 28, w 8 and three digits, x is
            // 4 when right aligned and 2 when centered.
            const int32_t x = fAlignment == taLeftJustify    ? 0
                              : fAlignment == taRightJustify ? right - len * w
                                                             : (right - len * w) / 2;
            canvas.TextOut(x, y + base, s);
        }
        // A key is recorded only if the clip covered all of the row that is visible; a row cut by
        // the gutter's own edge still counts as whole. Rows drawn by OnDrawItem have no key and
        // are left unknown.
        if (const int32_t k = j - fRowsFirst;
            !fOnDrawItem && k >= 0 && k < static_cast<int32_t>(fRows.size()))
            fRows[size_t(k)] =
                wholeRows && std::max(y, 0) >= clip.Top && std::min(y + h, ClientHeight()) <= clip.Bottom
                    ? key
                    : kRowUnknown;
    }
    DetachTrackNav();
}

const tk::TPropertyTable* TVelaGutter::PublishedProperties() const {
    // Built on the first call and kept from then on. It extends the inherited table, so the base
    // class's properties stay published.
    static const tk::TPropertyTable table{
        tk::TGraphicControl::PublishedProperties(),
        {
            tk::Property(u"Alignment", &TVelaGutter::Alignment, &TVelaGutter::SetAlignment, taCenter),
            tk::Property(u"AutoWidth", &TVelaGutter::AutoWidth, &TVelaGutter::SetAutoWidth, false),
            tk::Property(u"Bookmarks", &TVelaGutter::Bookmarks, &TVelaGutter::SetBookmarks, true),
            tk::Property(u"IgnoreLastLineIfEmpty", &TVelaGutter::IgnoreLastLineIfEmpty,
                         &TVelaGutter::SetIgnoreLastLineIfEmpty, false),
            tk::Property(u"KeepBookmarks", &TVelaGutter::KeepBookmarks, &TVelaGutter::SetKeepBookmarks, true),
            tk::Property(u"LineNumbers", &TVelaGutter::LineNumbers, &TVelaGutter::SetLineNumbers, true),
            tk::Property(u"ParagraphNumbers", &TVelaGutter::ParagraphNumbers,
                         &TVelaGutter::SetParagraphNumbers, false),
            tk::ComponentProperty(u"VelaMemo", &TVelaGutter::VelaMemo, &TVelaGutter::SetVelaMemo),
            tk::Property(u"RightBorder", &TVelaGutter::RightBorder, &TVelaGutter::SetRightBorder, true),
        }};
    return &table;
}

} // namespace vela
