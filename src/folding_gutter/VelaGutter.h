// TVelaGutter: a windowless strip beside a TVelaMemo that shows line or paragraph numbers and ten
// numbered bookmarks, follows the control's scrolling, font and edits through its notifications, and
// gives the control the bookmark keys Ctrl+Shift+digit (set, move or clear) and Ctrl+digit (jump).
#pragma once

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/toolkit/controls/Controls.h"

#include <array>
#include <functional>
#include <vector>

namespace vela {

using TBookmarkRange = int32_t; // 0..9
constexpr int32_t vgBookmarkCount = 10;
constexpr int32_t vgIconSize = 10;

using TvgDrawItemEvent =
    std::function<void(tk::TObject* Sender, int32_t LineIndex, UnicodeString& Text, tk::TGraphic*& Graphic)>;
using TvgBookmarkEvent = std::function<void(tk::TObject* Sender, TBookmarkRange BookmarkIndex,
                                            TVelaNavigator* Navigator, bool& Accept)>;

class TVelaGutter : public tk::TGraphicControl, public IvmsNotify {
public:
    explicit TVelaGutter(tk::TComponent* AOwner = nullptr);
    ~TVelaGutter() override;

    // ---- properties ----
    TAlignment Alignment() const { return fAlignment; }
    void SetAlignment(TAlignment v);
    bool AutoWidth() const { return fAutoWidth; }
    void SetAutoWidth(bool v);
    bool Bookmarks() const { return fBookmarks; }
    void SetBookmarks(bool v) { fBookmarks = v; }
    bool IgnoreLastLineIfEmpty() const { return fIgnoreLast; }
    void SetIgnoreLastLineIfEmpty(bool v);
    bool KeepBookmarks() const { return fKeepBookmarks; }
    void SetKeepBookmarks(bool v);
    bool LineNumbers() const { return fLineNumbers; }
    void SetLineNumbers(bool v);
    bool ParagraphNumbers() const { return fParNumbers; }
    void SetParagraphNumbers(bool v);
    TVelaMemo* VelaMemo() const { return fVelaMemo; }
    void SetVelaMemo(TVelaMemo* v);
    bool RightBorder() const { return fRightBorder; }
    void SetRightBorder(bool v);
    // The display line of the control under the mouse, -1 without a control window.
    int32_t MouseMemoLine() const { return fMouseMemoLine; }
    const TvgDrawItemEvent& OnDrawItem() const { return fOnDrawItem; }
    void SetOnDrawItem(TvgDrawItemEvent v);
    TvgBookmarkEvent OnSetBookmark, OnClearBookmark;

    // ---- bookmarks (they need a linked control) ----
    // Toggles bookmark BookmarkIndex on true line ALine; false when refused or another bookmark is there.
    virtual bool BookmarkLine(int32_t ALine, TBookmarkRange BookmarkIndex);
    // Sets the bookmark at Pos, or moves it there when it is set.
    virtual void BookmarkPos(int32_t Pos, TBookmarkRange BookmarkIndex);
    // The lowest bookmark on visible line ALine, -1 for none.
    int16_t GetBookmarkFromLine(int32_t ALine);
    // The bookmark's true line, -1 when unset.
    int32_t getBookmarks(TBookmarkRange BookmarkIndex);
    TVelaNavigator* getBookmarkList(TBookmarkRange BookmarkIndex) const;
    void ClearBookmarks();
    void JumpToBookmark(TBookmarkRange BookmarkIndex);

    // IvmsNotify
    void Notify(tk::TComponent* Sender, TvmEvents Events) override;

    const tk::TPropertyTable* PublishedProperties() const override;

protected:
    void Paint() override;
    void FontChanged() override;
    void MouseMove(tk::TShiftState shift, int x, int y) override;
    void Notification(tk::TComponent* c, tk::TOperation operation) override;

private:
    bool ParentWindowExists() const;
    void MeasureFont();
    void SetAutoWidthNow();
    // Line and paragraph counts of the control as the gutter shows them.
    void CurrentCounts(int32_t& lines, int32_t& pars) const;
    void ClearSlotOf(tk::TObject* nav);
    void WatchMessage(TVelaMemo& memo);
    void FreeBookmark(TBookmarkRange i);
    // Asks OnSetBookmark; an accepted navigator takes the slot, a refused one is freed.
    bool OfferBookmark(TBookmarkRange BookmarkIndex, TVelaNavigator* nav);
    void FollowDeletion(TVelaNavigator* nav, bool on);
    // The display lines of the rows the gutter's height holds at the control's scroll position.
    void ViewRows(int32_t& first, int32_t& count) const;
    // What display line j shows: kRowBlank, a bookmark (kRowMark - index) or a number; nav and
    // visible (the bookmarks' display lines) belong to the control.
    int32_t RowKey(TVelaNavigator& nav, int32_t j, int32_t lines,
                   const std::array<int32_t, vgBookmarkCount>& visible) const;
    // The record of painted rows rebased onto display lines [first, first + count), keeping what it
    // knows of them.
    void RebaseRows(int32_t first, int32_t count);
    // Follows a change of the control's shown lines at an unchanged scroll position: rows whose
    // content moved move as pixels, and only rows that show something new are painted again.
    void FollowShownLines();
    // The part of FollowShownLines that moves and repaints rows; false when the record of painted
    // rows cannot tell (the whole gutter is painted again then).
    bool MoveRows();
    // The work navigator on the control, near its first display line; DetachTrackNav lets it go.
    TVelaNavigator& AttachTrackNav(TVelaMemo& m);
    void DetachTrackNav();

    TAlignment fAlignment = taCenter;
    bool fAutoWidth = false;
    TVelaMemo* fVelaMemo = nullptr;
    bool fLineNumbers = true;
    bool fBookmarks = true;
    bool fParNumbers = false;
    bool fIgnoreLast = false;
    bool fKeepBookmarks = true;
    bool fRightBorder = true;
    int32_t fMouseMemoLine = -1;
    TvgDrawItemEvent fOnDrawItem;
    int32_t fFontWidth = 0;
    int32_t fTopY = 0;
    int32_t fLineCount = 0, fParCount = 0;
    bool fWordWrap = false;
    int32_t fPaintedVisibleLines = -1;
    // What each row shows (RowKey), by display line from fRowsFirst; kRowUnknown where not known.
    // The row height and the control's offset below the gutter are those it was painted at.
    std::vector<int32_t> fRows;
    int32_t fRowsFirst = 0, fRowsHeight = 0, fRowsOffset = 0;
    std::array<int32_t, vgBookmarkCount> fBookmarkValues;
    std::unique_ptr<TVelaNavigator> fTrackNav;
    std::array<TVelaNavigator*, vgBookmarkCount> fBookmarkList{};
};

// The width AutoWidth gives a gutter: one digit more than the line count needs, plus 3 pixels.
int32_t GutterAutoWidth(int32_t lineCount, int32_t fontWidth);

// The bookmark icons shared by every gutter.
tk::TImageList& BookmarkImages();

} // namespace vela
