#include "Ours.h"
#include "OursStore.h"

#include "VelaMemo/highlighters/CPPHilit.h"

#include <stdexcept>

namespace bench::ours {

// The highlighted source in a full-HD window without word wrap, shown from its middle line, and the
// whole window invalidated and painted kPaints times, each timed.
Rows PaintWindow(const Context& ctx) {
    Result r;
    try {
        vela::TCPPHighlighter cpp(nullptr);
        MemoWindow window(BenchBackend(), vela::umOnNeed, false, kFullWidth, kFullHeight);
        vela::TVelaMemo& memo = window.Memo();
        memo.LoadFromStream(*StreamOf(ctx.inputs.source), true);
        memo.SetHighlighter(&cpp);
        memo.DynParseKeys(0, memo.ParagraphCount() - 1, false);
        memo.FormatNow(0, memo.ParagraphCount() - 1, true, false);
        memo.SetTopLeft(memo.LineCount() / 2 * memo.LineHeightRT(), 0, 0);
        window.PaintNow();
        const auto all = Clock::now();
        for (int i = 0; i < kPaints; ++i) {
            const auto t0 = Clock::now();
            memo.Invalidate();
            window.PaintNow();
            r.perOp.push_back(SecondsSince(t0));
        }
        r.runs.push_back(SecondsSince(all));
        r.note = std::string("TCPPHighlighter, middle of the source, Invalidate and repaint, ") +
                 BackendName(window.GetBackend()) + ", " + std::to_string(memo.DisplayLines()) +
                 " lines shown";
        memo.SetHighlighter(nullptr);
    } catch (const std::exception& e) {
        return {{"ours", Failed(e.what())}};
    }
    return {{"ours", r}};
}

// The 100 MB text in a full-HD window without word wrap, laid out beforehand; from the first, the
// middle and the last page, kScrollSteps immediate scrolls by a line or a page (SetTopLeft with no
// animation), each followed by the window's paint.
Rows ScrollText(const Context& ctx) {
    Rows rows;
    try {
        MemoWindow window(BenchBackend(), vela::umOnNeed, false, kFullWidth, kFullHeight);
        vela::TVelaMemo& memo = window.Memo();
        memo.LoadFromStream(*StreamOf(ctx.inputs.text), true);
        memo.FormatNow(0, memo.ParagraphCount() - 1, true, false);
        const int32_t lh = memo.LineHeightRT(), lines = memo.LineCount(), screen = memo.DisplayLines();
        for (bool page : {false, true})
            for (int where : {0, 1, 2}) {
                const int32_t top = (where == 0   ? 0
                                     : where == 1 ? lines / 2
                                                  : std::max(0, lines - screen)) *
                                    lh;
                memo.SetTopLeft(top, 0, 0);
                window.PaintNow();
                const int32_t by = (page ? screen : 1) * lh;
                Result r = TimeScrolls(
                    kScrollSteps, where == 2,
                    [&](int sign) { memo.SetTopLeft(memo.fTopOrigin + sign * by, 0, 0); },
                    [&] { window.PaintNow(); });
                if (memo.fTopOrigin != top)
                    r = Failed("failed: the view moved");
                else
                    r.note = std::string("SetTopLeft, no animation, ") + BackendName(window.GetBackend()) +
                             ", paint after each";
                rows.push_back({"ours", std::move(r), ScrollGroup(page, where)});
            }
    } catch (const std::exception& e) {
        rows.push_back({"ours", Failed(e.what()), ScrollGroup(false, 0)});
    }
    return rows;
}

} // namespace bench::ours
