#include "Ours.h"
#include "OursStore.h"

#include "VelaMemo/folding_gutter/VelaGutter.h"
#include "VelaMemo/folding_gutter/vmCollapseHandler.h"
#include "VelaMemo/highlighters/CPPHilit.h"

#include <stdexcept>

#ifdef VELA_BENCH_HAVE_QT_BACKEND
#include "../peers/QtSupport.h"
#endif

namespace bench::ours {

// The 100 MB text highlighted by the C++ highlighter with its fold sections, in a full-HD window
// without word wrap, with the folding bar in the control's left margin and a gutter of line numbers
// beside it.  The outermost block that opens at or after the middle line is folded and unfolded in
// turn by clicks on the bar's sign (Qt mouse events to the client widget), each followed by the
// window's paint; then the gutter alone is painted, the control shown from line 1,000,000.
Rows FoldInMiddle(const Context& ctx) {
    Rows rows;
    try {
        const int64_t head = MiddleFunctionLine(ctx.inputs.text);
        if (head < 0) throw std::runtime_error("no function head in the text");
        vela::TCPPHighlighter cpp(nullptr);
        AddFoldSections(cpp);
        MemoWindow window(Backend::Qt, vela::umOnNeed, false, kFullWidth, kFullHeight);
        vela::TVelaMemo& memo = window.Memo();
        constexpr int gutterWidth = 80;
        window.Form().SetBounds(0, 0, kFullWidth + gutterWidth + 40, kFullHeight + 40);
        memo.SetBounds(gutterWidth, 0, kFullWidth, kFullHeight);
        memo.SetLeftMargin(36);
        auto* handler = new vela::TvmCollapseHandler(&window.Form());
        memo.SetCollapseHandler(handler);
        auto* gutter = new vela::TVelaGutter(&window.Form());
        gutter->SetBounds(0, 0, gutterWidth, kFullHeight);
        gutter->SetAlignment(vela::taRightJustify);
        gutter->SetParent(&window.Form());
        gutter->SetVelaMemo(&memo);
        memo.LoadFromStream(*StreamOf(ctx.inputs.text), true);
        memo.SetHighlighter(&cpp);
        memo.DynParseKeys(0, memo.ParagraphCount() - 1, false);
        memo.FormatNow(0, memo.ParagraphCount() - 1, true, false);
        const int32_t lh = memo.LineHeightRT(), par = static_cast<int32_t>(head);
        const int32_t lines = memo.LineCount();
        memo.SetTopLeft((par - 5) * lh, 0, 0);
        window.PaintNow();
        Result fold;
#ifdef VELA_BENCH_HAVE_QT_BACKEND
        auto* target = static_cast<QWidget*>(window.KeyTarget());
        if (!target) throw std::runtime_error("no Qt window for the mouse");
        // the level-1 sign of the bar on the head's line, five lines down the window
        const int d = std::min(handler->BarPen()->Width(), lh);
        const QPoint sign(d / 2, 5 * lh + lh / 2);
        const auto all = Clock::now();
        bool ok = true;
        for (int i = 0; i < kFolds && ok; ++i) {
            const bool collapse = i % 2 == 0;
            const auto t0 = Clock::now();
            SendMouse(target, QEvent::MouseMove, sign + QPoint(0, i % 2), true); // onto the sign
            SendMouse(target, QEvent::MouseButtonPress, sign);
            SendMouse(target, QEvent::MouseButtonRelease, sign);
            window.PaintNow();
            fold.perOp.push_back(SecondsSince(t0));
            // folded, the block's lines after its head are hidden
            ok = memo.IParList()->Par(par + 1)->ParState.Contains(vela::vmpHidden) == collapse;
        }
        fold.runs.push_back(SecondsSince(all));
        if (!ok)
            fold = Failed("failed: a click on the sign at line " + std::to_string(par) +
                          " did not fold and unfold");
        else
            fold.note = "clicks on the folding bar's level-1 sign at line " + std::to_string(par) +
                        " (move, press, release), TCPPHighlighter with fold sections, Qt, paint after each";
#else
        fold = NotAvailable("built without the Qt backend");
#endif
        rows.push_back({"ours", std::move(fold), "fold"});

        const int32_t at = std::min<int32_t>(1000000, std::max(0, lines - memo.DisplayLines() - 1));
        memo.SetTopLeft(at * lh, 0, 0);
        window.PaintNow();
        window.PaintFormNow();
        Result g;
        const auto gAll = Clock::now();
        for (int i = 0; i < kPaints; ++i) {
            const auto t0 = Clock::now();
            gutter->Invalidate();
            window.PaintFormNow();
            g.perOp.push_back(SecondsSince(t0));
        }
        g.runs.push_back(SecondsSince(gAll));
        g.note = "TVelaGutter of " + std::to_string(gutterWidth) + "x" + std::to_string(kFullHeight) +
                 " px, line numbers from line " + std::to_string(at) + ", Invalidate and repaint of the form";
        rows.push_back({"ours: gutter", std::move(g), "gutter"});
        memo.SetHighlighter(nullptr);
        gutter->SetVelaMemo(nullptr);
        memo.SetCollapseHandler(nullptr);
    } catch (const std::exception& e) {
        rows.push_back({"ours", Failed(e.what()), "fold"});
    }
    return rows;
}

} // namespace bench::ours
