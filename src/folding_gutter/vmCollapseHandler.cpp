// The folding bar: painting of the level bars and fold signs into a control's line bitmap, and the
// mouse protocol that turns a click on a sign into a fold or an unfold.
#include "VelaMemo/folding_gutter/vmCollapseHandler.h"

#include "VelaMemo/control/VelaMemoStrings.h"
#include "VelaMemo/toolkit/controls/Messages.h"
#include "VelaMemo/toolkit/controls/WinApi.h"
#include "VelaMemo/toolkit/graphics/DeviceContext.h"
#include "VelaMemo/toolkit/rtl/Properties.h"

#include <algorithm>
#include <cstdlib>

namespace vela {

tk::HCURSOR CollapseCursor() {
    static const tk::HCURSOR cursor = tk::LoadCursorW(tk::HInstance, u"VMCOLLAPSECURSOR");
    return cursor;
}

tk::HCURSOR ExpandCursor() {
    static const tk::HCURSOR cursor = tk::LoadCursorW(tk::HInstance, u"VMEXPANDCURSOR");
    return cursor;
}

TvmCollapseHandler::TvmCollapseHandler(tk::TComponent* AOwner)
    : TvmsCollapseHandler(AOwner), fBarPen(std::make_unique<tk::TPen>()),
      fCollapseSignPen(std::make_unique<tk::TPen>()), fNav(std::make_unique<TVelaNavigator>(nullptr)) {
    fBarPen->SetColor(tk::clSkyBlue);
    fBarPen->SetWidth(7);
    fBarPen->OnChange = [this](tk::TObject*) { RepaintMemos(); };
    fCollapseSignPen->OnChange = [this](tk::TObject*) { RepaintMemos(); };
}

TvmCollapseHandler::~TvmCollapseHandler() {
    fBarPen->OnChange = nullptr;
    fCollapseSignPen->OnChange = nullptr;
    // A control that still names this handler forgets it (and unlinks through LinkMemo).
    while (!fMemoList.empty()) {
        TVelaMemo* memo = fMemoList.back();
        if (memo->CollapseHandler() == this) memo->SetCollapseHandler(nullptr);
        if (!fMemoList.empty() && fMemoList.back() == memo) LinkMemo(memo, false);
    }
}

void TvmCollapseHandler::SetMaxLevels(int32_t v) {
    if (v == fMaxLevels) return;
    fMaxLevels = v;
    RepaintMemos();
}

void TvmCollapseHandler::RepaintMemos() {
    for (TVelaMemo* memo : fMemoList)
        if (memo->HandleAllocated()) memo->Invalidate();
}

void TvmCollapseHandler::Notification(tk::TComponent* c, tk::TOperation operation) {
    TvmsCollapseHandler::Notification(c, operation);
    if (operation != tk::opRemove) return;
    if (auto it = std::find(fMemoList.begin(), fMemoList.end(), c); it != fMemoList.end())
        fMemoList.erase(it);
}

void TvmCollapseHandler::LinkMemo(TVelaMemo* Memo, bool Link) {
    if (!Memo) return;
    auto it = std::find(fMemoList.begin(), fMemoList.end(), Memo);
    if (Link) {
        if (it != fMemoList.end()) return;
        fMemoList.push_back(Memo);
        Memo->MsgList().push_back(this);
        return;
    }
    if (it == fMemoList.end()) return;
    fMemoList.erase(it);
    // The slot stays: the control may be dispatching its list right now.
    for (IvmsNotify*& n : Memo->MsgList())
        if (n == this) n = nullptr;
}

namespace {

// The index of a display line among its paragraph's lines.
int32_t LineIndexOf(const ParInfo& par, const LineInfo& line) {
    if (!par.HasExtra() || par.ParExtra->Lines.empty() || line.Start <= par.ParExtra->FirstLine.Start)
        return 0;
    const std::vector<LineInfo>& lines = par.ParExtra->Lines;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].Start == line.Start) return static_cast<int32_t>(i) + 1;
    return 0;
}

} // namespace

void TvmCollapseHandler::PaintLine(TVelaMemo*, tk::HDC DC, int32_t LeftOrigin, int32_t LineHeight,
                                   const ParInfo& Par, const LineInfo& Line) {
    int32_t s = 0, e = 0, b = 0;
    bool c = false;
    vmsGetParLevels(Par, LineIndexOf(Par, Line), s, e, b, c);
    if (b <= 0) return;
    const int32_t w = fBarPen->Width(), h = LineHeight, o = LeftOrigin;
    tk::HPEN oldPen = tk::SelectObject(DC, fBarPen->Handle());

    // Bars combine with what the line holds, so text and selection stay readable beneath them.
    const int32_t oldRop = tk::SetROP2(DC, tk::R2_MASKPEN);
    for (int32_t L = 0; L < b && L < fMaxLevels; ++L) {
        const int32_t x = L * (w + 1) + w / 2 - o;
        tk::MoveToEx(DC, x, 0, nullptr);
        // The bar of a block that ends on this line stops one pen width short of the bottom.
        tk::LineTo(DC, x, L < e ? h : h - w);
    }
    tk::SetROP2(DC, oldRop);

    if (s != e) {
        tk::SelectObject(DC, fCollapseSignPen->Handle());
        const int32_t d = std::min(w, h), top = (h - d) / 2;
        auto signX = [&](int32_t L) {
            const int32_t column = L < fMaxLevels ? L : fMaxLevels - 1;
            return column * (w + 1) + (w - d) / 2 - o;
        };
        // Blocks starting here: a box with a minus, a cross when the innermost one is folded.
        for (int32_t L = s; L < e; ++L) {
            const int32_t x = signX(L);
            tk::Rectangle(DC, x, top, x + d, top + d);
            tk::MoveToEx(DC, x, top + d / 2, nullptr);
            tk::LineTo(DC, x + d, top + d / 2);
            if (L == e - 1 && c) {
                tk::MoveToEx(DC, x + d / 2, top, nullptr);
                tk::LineTo(DC, x + d / 2, top + d);
            }
        }
        // Blocks ending here: a closing stroke under the sign's place.
        for (int32_t L = s - 1; L >= e; --L) {
            const int32_t x = signX(L);
            tk::MoveToEx(DC, x, top + d, nullptr);
            tk::LineTo(DC, x + d, top + d);
        }
    }
    tk::SelectObject(DC, oldPen);
}

void TvmCollapseHandler::AttachNav(TVelaMemo& memo, int32_t Y) {
    fNav->fVMemo = &memo;
    fNav->Invalidate();
    fNav->SetPos(0);
    const int32_t lh = std::max(memo.LineHeightRT(), 1);
    const int64_t line = (int64_t(Y) + memo.TopOrigin()) / lh;
    const int32_t last = std::max(memo.IParList()->fVisibleLineCount - 1, 0);
    fNav->SetVisibleLineNumber(static_cast<int32_t>(std::clamp<int64_t>(line, 0, last)));
}

void TvmCollapseHandler::DetachNav() {
    fNav->fVMemo = nullptr;
    fNav->Invalidate();
    fNav->fPos = 0;
}

void TvmCollapseHandler::Notify(tk::TComponent* Sender, TvmEvents Events) {
    auto* memo = dynamic_cast<TVelaMemo*>(Sender);
    if (!memo || (memo->ComponentState() & tk::csDesigning)) return;
    if (std::find(fMemoList.begin(), fMemoList.end(), memo) == fMemoList.end()) return;
    if (Events.Contains(vmeMessage)) BeforeMessage(*memo);
    if (Events.Contains(vmeAfterMessage)) AfterMessage(*memo);
}

void TvmCollapseHandler::BeforeMessage(TVelaMemo& memo) {
    tk::TMessage& m = memo.WinMsg;
    TVelaNavigator* mouse = memo.MouseNav();
    const int32_t extra = mouse ? mouse->fExtra : 0;
    switch (m.Msg) {
    case tk::WM_MOUSEMOVE:
        // A fold click holds the button: the control must not start a selection.
        if (fMouseDown) m.Result = vmMsgConsumed;
        break;
    case tk::WM_LBUTTONDOWN: {
        if (extra == 0) break;
        const int32_t L = std::abs(extra);
        AttachNav(memo, tk::GET_Y_LPARAM(m.LParam));
        const int32_t parNb = fNav->ParNumber();
        if (BlockLevel(fNav->Par()->BlockState) != 0) {
            DetachNav();
            if (extra < 0)
                memo.ExpandBlock(parNb, L);
            else
                memo.CollapseBlock(parNb, L);
        } else {
            // The section opened by a record of that collapse level; none found: the navigator refuses.
            const int32_t count = GetDynCount(*fNav->Par());
            fNav->SetDynNb(0);
            while (DynToCollapseLevel(*fNav->GetpDynInfo()) != L && fNav->DynNb() < count)
                fNav->SetDynNb(fNav->DynNb() + 1);
            if (extra < 0)
                fNav->Expand(false);
            else
                fNav->Collapse(false);
            DetachNav();
        }
        fMouseDown = true;
        m.Result = vmMsgConsumed;
        break;
    }
    case tk::WM_LBUTTONUP:
    case tk::WM_LBUTTONDBLCLK:
        if (extra != 0) m.Result = vmMsgConsumed;
        break;
    default:
        break;
    }
}

void TvmCollapseHandler::AfterMessage(TVelaMemo& memo) {
    const tk::TMessage& m = memo.WinMsg;
    const bool move = m.Msg == tk::WM_MOUSEMOVE && !fMouseDown;
    const bool up = m.Msg == tk::WM_LBUTTONUP && fMouseDown;
    if (!move && !up) return;
    if (TVelaNavigator* mouse = memo.MouseNav()) mouse->fExtra = 0;
    fMouseDown = false;
    // While the control drags a selection its button is down: no fold signs then.
    if (move && (m.WParam & tk::MK_LBUTTON)) return;
    const int32_t X = tk::GET_X_LPARAM(m.LParam), Y = tk::GET_Y_LPARAM(m.LParam);
    HitTest(memo, X, Y);
    if (fHint) UpdateHint(memo, Y);
}

void TvmCollapseHandler::HitTest(TVelaMemo& memo, int32_t X, int32_t Y) {
    const int32_t x = X + memo.LeftOrigin();
    if (x >= memo.LeftMargin() || x < 0 || memo.ParagraphCount() == 0) return;
    const int32_t lh = std::max(memo.LineHeightRT(), 1);
    const int32_t d = std::min(fBarPen->Width(), lh);
    const int32_t y = static_cast<int32_t>(((int64_t(Y) + memo.TopOrigin()) % lh + lh) % lh);
    const int32_t top = (lh - d) / 2;
    if (y < top || y >= top + d || x >= d * fMaxLevels) return;
    int32_t k = x / (d + 1);
    AttachNav(memo, Y);
    int32_t s = 0, e = 0, b = 0;
    const bool collapsed = fNav->GetCollapseLevels(s, e, b);
    if (b > 0) {
        // The last column stands for every level beyond it: it acts on the first block starting here.
        if (k == fMaxLevels - 1 && k < s) k = s;
        if (s <= k && k < b) {
            const int32_t L = k + 1;
            bool folded = collapsed;
            if (L < b) {
                const ParInfo& par = *fNav->Par();
                if (BlockLevel(par.BlockState) != 0) {
                    folded = vmsGetParCollapsed(par, L);
                } else {
                    folded = false;
                    const int32_t parEnd = par.StartOffset + GetParLength(par);
                    while (fNav->ForwardToDyn(parEnd)) {
                        fNav->RightOfDyn();
                        const DynInfoRec& rec = *fNav->GetpDynInfo();
                        if (DynToCollapseLevel(rec) == L) {
                            folded = rec.CollpsState.Contains(vmdCollapsed);
                            break;
                        }
                        if (fNav->Pos() >= parEnd) break;
                    }
                }
            }
            memo.MouseNav()->fExtra = folded ? -L : L;
            tk::SetCursor(folded ? ExpandCursor() : CollapseCursor());
            memo.WinMsg.Result = vmMsgConsumed;
        }
    }
    DetachNav();
}

void TvmCollapseHandler::UpdateHint(TVelaMemo& memo, int32_t Y) {
    if (memo.ParagraphCount() == 0) return;
    AttachNav(memo, Y);
    const int32_t first = fNav->ParNumber();
    DetachNav();
    UnicodeString text;
    TParagraphsList& pars = *memo.IParList();
    for (int32_t p = first + 1; p < pars.Count() && pars.Par(p)->ParState.Contains(vmpHidden); ++p) {
        text += u'\r';
        text += memo.getParString(p);
    }
    // A changed text replaces the hint; the toolkit has no hint window of its own yet, so there is
    // no showing hint to cancel.
    if (text != memo.Hint()) memo.SetHint(text);
}

const tk::TPropertyTable* TvmCollapseHandler::PublishedProperties() const {
    static const tk::TPropertyTable table{
        TvmsCollapseHandler::PublishedProperties(),
        {
            tk::PersistentProperty(u"BarPen", &TvmCollapseHandler::BarPen),
            tk::PersistentProperty(u"CollapseSignPen", &TvmCollapseHandler::CollapseSignPen),
            tk::Property(u"HintCollapsedText", &TvmCollapseHandler::HintCollapsedText,
                         &TvmCollapseHandler::SetHintCollapsedText, false),
            tk::Property(u"MaxLevels", &TvmCollapseHandler::MaxLevels, &TvmCollapseHandler::SetMaxLevels, 4),
        }};
    return &table;
}

} // namespace vela
