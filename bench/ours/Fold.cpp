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

namespace {

// A function head: a line that opens a brace at its end and starts with neither a blank, a comment
// nor a closing brace.
bool IsFunctionHead(vela::TVelaMemo& memo, int32_t par) {
    const tk::UnicodeString s = memo.getParString(par);
    return !s.empty() && s.back() == u'{' && s[0] != u' ' && s[0] != u'/' && s[0] != u'}';
}

} // namespace

// The 100 MB text highlighted by the C++ highlighter with its fold sections, in a full-HD window
// without word wrap, with the folding bar in the control's left margin and a gutter of line numbers
// beside it.  The outermost block that opens at a function head is folded and unfolded in turn by
// clicks on the bar's sign (Qt mouse events to the client widget), each followed by the window's
// paint: at the middle line (the row compared with the peers, folds and unfolds together), then
// folds and unfolds apart at the first, the middle and the last function head.  Then the gutter
// alone is painted, the control shown from line 1,000,000.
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
        const int32_t lh = memo.LineHeightRT();
        const int32_t lines = memo.LineCount();
#ifdef VELA_BENCH_HAVE_QT_BACKEND
        auto* target = static_cast<QWidget*>(window.KeyTarget());
        if (!target) throw std::runtime_error("no Qt window for the mouse");
        // the level-1 sign of the bar on the head's line, five lines down the window
        const int d = std::min(handler->BarPen()->Width(), lh);
        const QPoint sign(d / 2, 5 * lh + lh / 2);
        // kFolds clicks at the head, alternately folding and unfolding; false when a click failed.
        auto clicks = [&](int32_t par, Result& both, Result& folds, Result& unfolds) {
            memo.SetTopLeft((par - 5) * lh, 0, 0);
            window.PaintNow();
            const auto all = Clock::now();
            for (int i = 0; i < kFolds; ++i) {
                const bool collapse = i % 2 == 0;
                const auto t0 = Clock::now();
                SendMouse(target, QEvent::MouseMove, sign + QPoint(0, i % 2), true); // onto the sign
                SendMouse(target, QEvent::MouseButtonPress, sign);
                SendMouse(target, QEvent::MouseButtonRelease, sign);
                window.PaintNow();
                const double s = SecondsSince(t0);
                both.perOp.push_back(s);
                (collapse ? folds : unfolds).perOp.push_back(s);
                // folded, the block's lines after its head are hidden
                if (memo.IParList()->Par(par + 1)->ParState.Contains(vela::vmpHidden) != collapse)
                    return false;
            }
            const double s = SecondsSince(all);
            both.runs.push_back(s);
            folds.runs.push_back(s / 2);
            unfolds.runs.push_back(s / 2);
            return true;
        };
        const char* const where[] = {"first", "middle", "last"};
        int32_t heads[3] = {-1, static_cast<int32_t>(head), -1};
        // the first head with five lines above it, so that the sign stands where the window's top allows
        for (int32_t p = 5; p < memo.ParagraphCount() && heads[0] < 0; ++p)
            if (IsFunctionHead(memo, p)) heads[0] = p;
        // the last head with two screens of text below it, so that the window need not move
        for (int32_t p = lines - 3 * memo.DisplayLines(); p > 0 && heads[2] < 0; --p)
            if (IsFunctionHead(memo, p)) heads[2] = p;
        Result apart[3][2];
        Result mixed;
        bool ok = clicks(heads[1], mixed, apart[1][0], apart[1][1]);
        for (int k = 0; k < 3 && ok; k += 2) {
            Result ignored;
            ok = heads[k] >= 5 && clicks(heads[k], ignored, apart[k][0], apart[k][1]);
        }
        if (!ok) {
            mixed = Failed("failed: a click on a sign at line " + std::to_string(heads[0]) + ", " +
                           std::to_string(heads[1]) + " or " + std::to_string(heads[2]) +
                           " did not fold and unfold");
            rows.push_back({"ours", std::move(mixed), "fold"});
        } else {
            mixed.note = "clicks on the folding bar's level-1 sign at line " + std::to_string(head) +
                         " (move, press, release), TCPPHighlighter with fold sections, Qt, paint after each";
            rows.push_back({"ours", std::move(mixed), "fold"});
            for (int k = 0; k < 3; ++k)
                for (int u = 0; u < 2; ++u) {
                    Result& r = apart[k][u];
                    r.note = std::string(u == 0 ? "folds" : "unfolds") +
                             " alone, by clicks on the sign at line " + std::to_string(heads[k]) +
                             ", paint after each";
                    rows.push_back({std::string("ours: ") + (u == 0 ? "fold " : "unfold ") + where[k],
                                    std::move(r), std::string(u == 0 ? "fold, " : "unfold, ") + where[k]});
                }
        }
#else
        rows.push_back({"ours", NotAvailable("built without the Qt backend"), "fold"});
#endif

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
