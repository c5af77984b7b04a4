#include "Ours.h"
#include "OursStore.h"

#include <stdexcept>

namespace bench::ours {

namespace {

enum class Until { TextIn, OnNeed, Background };

// SetTextBuf of wide into a fresh 800x600 window, then (unless TextIn) until the first screen is laid
// out: on need by the painter's steps, or by the background thread through the application queue.
Result SetTextAndShow(const Context& ctx, const std::u16string& wide, Until until) {
    std::unique_ptr<MemoWindow> window;
    const vela::TvmUpdateMode mode = until == Until::Background ? vela::umBackground : vela::umOnNeed;
    return Measure(
        ctx.policy, static_cast<double>(wide.size()),
        [&] { window = std::make_unique<MemoWindow>(Backend::Headless, mode, true); },
        [&] {
            vela::TVelaMemo& memo = window->Memo();
            memo.SetTextBuf(wide.c_str());
            if (until == Until::OnNeed) LayOutFirstScreen(memo);
            if (until == Until::Background) PumpUntil([&] { return FirstScreenReady(memo); }, ctx.timeLimit);
            if (memo.CharCount() < static_cast<int32_t>(wide.size())) throw std::runtime_error("text lost");
        },
        [&] { window.reset(); });
}

std::string Excess(const Result& shown, const Result& textIn) {
    if (shown.status != Status::Ok || textIn.status != Status::Ok) return "";
    return "; " + FormatSeconds(shown.Seconds() - textIn.Seconds()) + " beyond SetTextBuf alone";
}

} // namespace

Rows FirstScreenBySize(const Context& ctx) {
    Rows rows;
    const std::string& text = ctx.inputs.text;
    for (size_t bytes : {text.size() / 10, text.size()}) {
        const std::u16string wide = Widen(Prefix(text, bytes));
        const std::string size = FormatBytes(static_cast<double>(wide.size()));
        Result in = SetTextAndShow(ctx, wide, Until::TextIn);
        Result onNeed = SetTextAndShow(ctx, wide, Until::OnNeed);
        Result background = SetTextAndShow(ctx, wide, Until::Background);
        if (in.status == Status::Ok) in.note = "the text in, nothing asked of the screen";
        if (onNeed.status == Status::Ok) onNeed.note = "umOnNeed" + Excess(onNeed, in);
        if (background.status == Status::Ok)
            background.note =
                "umBackground, queue served until the screen is laid out" + Excess(background, in);
        rows.push_back({"ours: " + size + " SetTextBuf", std::move(in)});
        rows.push_back({"ours: " + size + " + screen, on need", std::move(onNeed)});
        rows.push_back({"ours: " + size + " + screen, background", std::move(background)});
    }
    return rows;
}

} // namespace bench::ours
