#include "Ours.h"
#include "OursStore.h"

#include "VelaMemo/export/VelaToFormat.h"
#include "VelaMemo/highlighters/CPPHilit.h"
#include "VelaMemo/toolkit/rtl/SysUtils.h"

#include <filesystem>
#include <stdexcept>

namespace bench::ours {

namespace {

// The exporter of the kind, linked to memo.
std::unique_ptr<vela::TVelaToFormattedText> Exporter(bool rtf, vela::TVelaMemo& memo) {
    std::unique_ptr<vela::TVelaToFormattedText> e;
    if (rtf)
        e = std::make_unique<vela::TVelaToRTF>(nullptr);
    else
        e = std::make_unique<vela::TVelaToHTML>(nullptr);
    e->SetDynFormat(true);
    e->SetVelaMemo(&memo);
    return e;
}

// The source file read into a control without a window, highlighted with the C++ highlighter, and
// saved as HTML or RTF; whole, the job the command-line tools do as processes (less their start-up),
// or the save alone from the highlighted control.
Result Export(const Context& ctx, bool rtf, bool whole) {
    const std::string out = ctx.scratchDir + (rtf ? "/ours.rtf" : "/ours.html");
    std::unique_ptr<vela::TCPPHighlighter> cpp;
    std::unique_ptr<vela::TVelaMemo> memo;
    auto load = [&] {
        memo = std::make_unique<vela::TVelaMemo>();
        memo->SetWordWrap(false);
        cpp = std::make_unique<vela::TCPPHighlighter>(nullptr);
        memo->SetHighlighter(cpp.get());
        tk::TFileStream file(tk::U(ctx.sourceFile), tk::fmOpenRead);
        memo->LoadFromStream(file, true);
        memo->DynParseKeys(0, memo->ParagraphCount() - 1, false);
    };
    int64_t written = 0;
    Result r = Measure(
        ctx.policy, static_cast<double>(ctx.inputs.source.size()),
        [&] {
            if (!whole) load();
        },
        [&] {
            if (whole) load();
            Exporter(rtf, *memo)->SaveToFile(tk::U(out), true, false);
        },
        [&] {
            if (memo) memo->SetHighlighter(nullptr);
            memo.reset();
            cpp.reset();
            std::error_code ec;
            written = static_cast<int64_t>(std::filesystem::file_size(out, ec));
            std::filesystem::remove(out, ec);
        });
    if (r.status != Status::Ok) return r;
    if (written < static_cast<int64_t>(ctx.inputs.source.size()))
        return Failed("failed: the output is short");
    r.note = std::string(whole ? "TFileStream, TCPPHighlighter, " : "the highlighted control's ") +
             (rtf ? "TVelaToRTF" : "TVelaToHTML") + " SaveToFile (UTF-8), " +
             FormatBytes(static_cast<double>(written)) + (whole ? "; in process, no start-up" : "");
    return r;
}

} // namespace

Rows ExportSource(const Context& ctx, bool rtf) {
    return {{"ours", Export(ctx, rtf, true)}, {"ours: save alone", Export(ctx, rtf, false)}};
}

} // namespace bench::ours
