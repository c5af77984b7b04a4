#include "Ours.h"
#include "OursStore.h"

#ifdef VELA_BENCH_HAVE_QT_BACKEND
#include "../peers/QtSupport.h"
#endif

#include <stdexcept>

namespace bench::ours {

// ctx.undoChars letters typed through Qt key events before the break of the middle paragraph of the
// highlighted text, then Undo until the paragraph is as before, and the window painted.
Rows UndoTyping(const Context& ctx) {
#ifdef VELA_BENCH_HAVE_QT_BACKEND
    try {
        MemoWindow window(BenchBackend(), vela::umOnNeed, false);
        auto* target = static_cast<QWidget*>(window.KeyTarget());
        if (!target) throw std::runtime_error("no Qt window for the keys");
        vela::TVelaMemo& memo = window.Memo();
        LoadHighlighted(memo, ctx.inputs.text);
        const int32_t par = memo.ParagraphCount() / 2;
        const std::u16string before = memo.getParString(par);
        memo.SetTopLeft(par * memo.LineHeightRT(), 0, 0);
        memo.SetSelStart(memo.getParsOffset(par) + static_cast<int32_t>(before.size()));
        memo.ClearUndo();
        window.PaintNow();
        int32_t records = 0;
        Result r = TimeUndo(
            ctx, target, [&] { window.PaintNow(); },
            [&] {
                if (!records) records = memo.UndoCount();
                memo.Undo();
            },
            [&] { return memo.getParString(par) == before; });
        if (r.status == Status::Ok) r.note += "; " + std::to_string(records) + " undo records";
        return {{"ours", r}};
    } catch (const std::exception& e) {
        return {{"ours", Failed(e.what())}};
    }
#else
    (void)ctx;
    return {{"ours", NotAvailable("built without the Qt backend")}};
#endif
}

} // namespace bench::ours
