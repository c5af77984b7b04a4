/*
 * Measures word-wrapped layout of the whole text and can also report where the wrapped lines
 * start. LayoutWrapped chooses the backends and calls LayOut once for direct formatting and once
 * for background formatting on each. WrapStarts repeats the direct layout on the Qt backend
 * without measuring it and reads the line starts from the paragraph store.
 */
#include "Ours.h"
#include "OursStore.h"

#include "VelaMemo/toolkit/rtl/SysUtils.h"

#include <stdexcept>

namespace bench::ours {

namespace {

// The whole text laid out with word wrap at kWrapWidth pixels, in a window whose text arrived laid out
// on need: by FormatNow over every paragraph, or by the background mode (switched on in the timed
// part) through the application queue until no paragraph is left.
Result LayOut(const Context& ctx, Backend backend, bool background) {
    const std::string& text = ctx.inputs.text;
    std::unique_ptr<tk::TMemoryStream> stream;
    std::unique_ptr<MemoWindow> window;
    int32_t lines = 0, pars = 0, lineHeight = 0;
    std::string font;
    Result r = Measure(
        ctx.policy, static_cast<double>(text.size()),
        [&] {
            stream = StreamOf(text);
            // On-need mode leaves the layout of the whole text to the measured step; loading is
            // part of set-up.
            window = std::make_unique<MemoWindow>(backend, vela::umOnNeed, true);
            window->Memo().LoadFromStream(*stream, true);
            stream.reset();
        },
        [&] {
            vela::TVelaMemo& memo = window->Memo();
            if (background) {
                memo.SetUpdateMode(vela::umBackground);
                // Done when the completed count reaches the paragraph count; ctx.timeLimit is
                // handed over as the limit on waiting.
                PumpUntil([&] { return memo.FormatCompleted() >= memo.ParagraphCount(); }, ctx.timeLimit);
            } else {
                memo.FormatNow(0, memo.ParagraphCount() - 1, true, false);
            }
        },
        [&] {
            if (window) {
                vela::TVelaMemo& memo = window->Memo();
                // These figures have to be read before the window, which owns the control, is
                // released below.
                lines = memo.LineCount();
                pars = memo.ParagraphCount();
                lineHeight = memo.LineHeightRT();
                font = tk::UnicodeToUtf8(memo.Font()->Name());
                // Catches a background run that ended before all paragraphs were laid out, which
                // would otherwise report too short a time.
                if (memo.FormatCompleted() < pars) throw std::runtime_error("layout left paragraphs out");
                // Wrapping must add lines: 100 paragraphs in 100 lines are rejected, 101 lines
                // pass.
                if (lines <= pars) throw std::runtime_error("no paragraph wrapped");
            }
            window.reset();
        });
    if (r.status == Status::Ok)
        r.note = std::string(background ? "umBackground to completion via the queue" : "FormatNow, all") +
                 ", no text margins; " + std::to_string(lines) + " lines, " + font + " at " +
                 std::to_string(lineHeight) + " px a line";
    return r;
}

} // namespace

Rows LayoutWrapped(const Context& ctx) {
    // the compared line lays out with the peers' font through the Qt backend
    Rows rows;
    if (HaveQtBackend()) {
        rows.push_back({"ours", LayOut(ctx, Backend::Qt, false)});
        rows.push_back({"ours: background", LayOut(ctx, Backend::Qt, true)});
    } else {
        // The row stays in the table without Qt, marked as not available.
        rows.push_back({"ours", NotAvailable("built without the Qt backend")});
    }
    rows.push_back({"ours: headless metrics", LayOut(ctx, Backend::Headless, false)});
    rows.push_back({"ours: headless, background", LayOut(ctx, Backend::Headless, true)});
    return rows;
}

} // namespace bench::ours

namespace bench::ours {

std::vector<std::vector<int32_t>> WrapStarts(const std::string& text) {
    std::vector<std::vector<int32_t>> out;
    // Without the Qt backend the result is empty, with no entries for paragraphs at all.
    if (!HaveQtBackend()) return out;
    MemoWindow window(Backend::Qt, vela::umOnNeed, true);
    vela::TVelaMemo& memo = window.Memo();
    memo.LoadFromStream(*StreamOf(text), true);
    memo.FormatNow(0, memo.ParagraphCount() - 1, true, false);
    vela::TParagraphsList& list = *memo.IParList();
    out.resize(static_cast<size_t>(list.Count()));
    for (int32_t p = 0; p < list.Count(); ++p) {
        vela::ParInfo& par = *list.Par(p);
        const int32_t n = vela::GetLineCount(par);
        for (int32_t l = 0; l < n; ++l)
            out[static_cast<size_t>(p)].push_back(
                l == 0 ? vela::GetFirstLine(par).Start
                       : par.ParExtra->Lines[static_cast<size_t>(l - 1)].Start);
    }
    return out;
}

} // namespace bench::ours
