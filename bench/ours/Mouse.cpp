#include "Ours.h"
#include "OursStore.h"

#include <cstdlib>
#include <stdexcept>

#ifdef VELA_BENCH_HAVE_QT_BACKEND
#include "../peers/QtSupport.h"
#endif

namespace bench::ours {

// The 100 MB text in a full-HD window without word wrap, shown from its middle line.  Clicks go as Qt
// mouse events to the control's client widget, each followed by event processing and the window's
// repaint; then a drag selection from the window's first line to its last.
Rows MouseInMiddle(const Context& ctx) {
    Rows rows;
#ifdef VELA_BENCH_HAVE_QT_BACKEND
    try {
        MemoWindow window(Backend::Qt, vela::umOnNeed, false, kFullWidth, kFullHeight);
        auto* target = static_cast<QWidget*>(window.KeyTarget());
        if (!target) throw std::runtime_error("no Qt window for the mouse");
        vela::TVelaMemo& memo = window.Memo();
        memo.LoadFromStream(*StreamOf(ctx.inputs.text), true);
        memo.FormatNow(0, memo.ParagraphCount() - 1, true, false);
        const int32_t lh = memo.LineHeightRT(), top = memo.LineCount() / 2;
        memo.SetTopLeft(top * lh, 0, 0);
        window.PaintNow();
        const int32_t low = memo.getParsOffset(top), high = memo.getParsOffset(top + memo.DisplayLines());
        auto paint = [&] { window.PaintNow(); };
        const std::string note = "Qt mouse events to the client widget, no wrap, ";
        Result click = TimeClicks(target, ClickPoints(lh, kFullWidth, kFullHeight), paint);
        if (memo.SelLength() != 0 || memo.SelStart() < low || memo.SelStart() > high)
            click = Failed("failed: the caret is not where the last click was");
        else
            click.note = note + "press and release, then paint";
        rows.push_back({"ours", std::move(click), "click"});
        Result drag = TimeDrag(target, lh, kFullHeight, paint);
        const int32_t pageChars = high - low;
        if (std::abs(memo.SelLength()) < pageChars / 2 || memo.fTopOrigin != top * lh)
            drag = Failed("failed: the drag did not select the page");
        else
            drag.note = note + "press, " + std::to_string(kClicks) +
                        " moves down the page, release; paint after each";
        rows.push_back({"ours", std::move(drag), "drag"});
    } catch (const std::exception& e) {
        rows.push_back({"ours", Failed(e.what()), "click"});
    }
#else
    (void)ctx;
    rows.push_back({"ours", NotAvailable("built without the Qt backend"), "click"});
#endif
    return rows;
}

} // namespace bench::ours
