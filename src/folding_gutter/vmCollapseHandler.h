// TvmCollapseHandler, the folding bar: it draws the block levels of every display line into the left
// margin of the controls it serves and turns clicks on its signs into folds and unfolds.
#pragma once

#include "VelaMemo/control/VelaMemo.h"

#include <memory>
#include <vector>

namespace vela {

class TvmCollapseHandler : public TvmsCollapseHandler, public IvmsNotify, public IvmCollapseHandler {
public:
    explicit TvmCollapseHandler(tk::TComponent* AOwner = nullptr);
    ~TvmCollapseHandler() override;

    tk::TPen* BarPen() const { return fBarPen.get(); }
    void SetBarPen(const tk::TPen& v) { fBarPen->Assign(v); }
    tk::TPen* CollapseSignPen() const { return fCollapseSignPen.get(); }
    void SetCollapseSignPen(const tk::TPen& v) { fCollapseSignPen->Assign(v); }
    bool HintCollapsedText() const { return fHint; }
    void SetHintCollapsedText(bool v) { fHint = v; }
    int32_t MaxLevels() const { return fMaxLevels; }
    void SetMaxLevels(int32_t v);
    const std::vector<TVelaMemo*>& MemoList() const { return fMemoList; }
    bool MouseIsDown() const { return fMouseDown; }

    // IvmCollapseHandler
    void LinkMemo(TVelaMemo* Memo, bool Link) override;
    void PaintLine(TVelaMemo* Memo, tk::HDC DC, int32_t LeftOrigin, int32_t LineHeight, const ParInfo& Par,
                   const LineInfo& Line) override;
    // IvmsNotify
    void Notify(tk::TComponent* Sender, TvmEvents Events) override;

    const tk::TPropertyTable* PublishedProperties() const override;

protected:
    void Notification(tk::TComponent* c, tk::TOperation operation) override;

private:
    void RepaintMemos();
    // The work navigator placed on the display line at window row Y of the control.
    void AttachNav(TVelaMemo& memo, int32_t Y);
    void DetachNav();
    void BeforeMessage(TVelaMemo& memo);
    void AfterMessage(TVelaMemo& memo);
    void HitTest(TVelaMemo& memo, int32_t X, int32_t Y);
    void UpdateHint(TVelaMemo& memo, int32_t Y);

    std::unique_ptr<tk::TPen> fBarPen;
    std::unique_ptr<tk::TPen> fCollapseSignPen;
    int32_t fMaxLevels = 4;
    bool fHint = false;
    std::vector<TVelaMemo*> fMemoList;
    std::unique_ptr<TVelaNavigator> fNav;
    bool fMouseDown = false;
};

// The cursors of the folding bar, loaded once and kept.
tk::HCURSOR CollapseCursor();
tk::HCURSOR ExpandCursor();

} // namespace vela
