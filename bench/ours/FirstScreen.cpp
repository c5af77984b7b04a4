#include "Ours.h"
#include "OursStore.h"

#include <cmath>
#include <stdexcept>

namespace bench::ours {

namespace {

enum class Until { TextIn, OnNeed, Background };

// SetTextBuf of wide into a fresh 800x600 window until the first screen is laid out and painted: laid
// out on need by the paint, or by the background thread through the application queue and then painted.
// TextIn puts the text into a control without a window, where nothing is laid out: the load itself.
Result SetTextAndShow(const Context& ctx, const std::u16string& wide, Until until) {
    std::unique_ptr<MemoWindow> window;
    std::unique_ptr<vela::TVelaMemo> bare;
    const vela::TvmUpdateMode mode = until == Until::Background ? vela::umBackground : vela::umOnNeed;
    return Measure(
        ctx.policy, static_cast<double>(wide.size()),
        [&] {
            if (until == Until::TextIn)
                bare = std::make_unique<vela::TVelaMemo>();
            else
                window = std::make_unique<MemoWindow>(BenchBackend(), mode, true);
        },
        [&] {
            vela::TVelaMemo& memo = bare ? *bare : window->Memo();
            memo.SetTextBuf(wide.c_str());
            if (until == Until::Background) PumpUntil([&] { return FirstScreenReady(memo); }, ctx.timeLimit);
            if (window) {
                window->PaintNow();
                LayOutFirstScreen(memo); // a no-op once the paint laid the screen out
            }
            if (memo.CharCount() < static_cast<int32_t>(wide.size())) throw std::runtime_error("text lost");
        },
        [&] {
            window.reset();
            bare.reset();
        });
}

// How much longer than SetTextBuf alone the first screen took, by the medians; within the runs' spread
// it may come out below.
std::string Excess(const Result& shown, const Result& textIn) {
    if (shown.status != Status::Ok || textIn.status != Status::Ok) return "";
    const double d = shown.Seconds() - textIn.Seconds();
    return "; " + FormatSeconds(std::abs(d)) + (d >= 0 ? " more" : " less") + " than the text alone";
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
        if (in.status == Status::Ok) in.note = "a control without a window: the text in, nothing laid out";
        if (onNeed.status == Status::Ok)
            onNeed.note =
                std::string("umOnNeed, ") + BackendName(BenchBackend()) + ", painted" + Excess(onNeed, in);
        if (background.status == Status::Ok)
            background.note = std::string("umBackground, ") + BackendName(BenchBackend()) +
                              ", queue served until the screen is laid out, then painted" +
                              Excess(background, in);
        rows.push_back({"ours: " + size + " SetTextBuf, no window", std::move(in)});
        rows.push_back({"ours: " + size + " + painted screen, on need", std::move(onNeed)});
        rows.push_back({"ours: " + size + " + painted screen, background", std::move(background)});
    }
    return rows;
}

} // namespace bench::ours
