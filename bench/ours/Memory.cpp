#include "Ours.h"
#include "OursStore.h"

#include <malloc.h>
#include <stdexcept>

namespace bench::ours {

namespace {

// The text into a control without a window, its input (a memory stream, or the widened text) made and
// dropped inside the run; resident growth taken after the load, and again once freed heap went back
// to the system; the peak over the whole run.
Result Steady(const Context& ctx, bool textBuf) {
    const std::string& text = ctx.inputs.text;
    const double bound =
        2.0 * static_cast<double>(text.size()) + 40.0 * static_cast<double>(ctx.inputs.textLines + 1);
    Result r;
    try {
        auto memo = std::make_unique<vela::TVelaMemo>();
        memo->SetWordWrap(false);
        malloc_trim(0);
        const int64_t base = CurrentRss();
        PeakMemory mem;
        mem.Start();
        const auto t0 = Clock::now();
        if (textBuf) {
            const std::u16string wide = Widen(text);
            memo->SetTextBuf(wide.c_str());
        } else {
            memo->LoadFromStream(*StreamOf(text), true);
        }
        r.runs.push_back(SecondsSince(t0));
        const int64_t afterLoad = CurrentRss() - base;
        malloc_trim(0);
        const int64_t afterTrim = CurrentRss() - base;
        const int64_t peak = mem.Stop();
        if (memo->CharCount() < static_cast<int32_t>(text.size())) throw std::runtime_error("text lost");
        r.peakBytes = peak;
        r.note =
            "resident after load " + FormatBytes(static_cast<double>(afterLoad)) + ", after trim " +
            FormatBytes(static_cast<double>(afterTrim)) + " = " +
            FormatFixed(static_cast<double>(afterTrim) / bound, 2) + "x the bound; peak " +
            FormatFixed(static_cast<double>(peak) / static_cast<double>(std::max<int64_t>(afterTrim, 1)), 2) +
            "x steady, input included";
    } catch (const std::exception& e) {
        return Failed(e.what());
    }
    return r;
}

} // namespace

Rows SteadyMemory(const Context& ctx) {
    return {{"ours: LoadFromStream", Steady(ctx, false)}, {"ours: SetTextBuf", Steady(ctx, true)}};
}

} // namespace bench::ours
