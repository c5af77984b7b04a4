/*
 * Measures how fast a text file gets into a control through LoadFromFileAsync, once up to the
 * first painted screen and once up to the end of the load. AsyncLoad first has a larger file made
 * from the input text, then runs both measurements on the plain and the larger file and gathers
 * the results as rows. Each run gets a window of its own, built in one step of Measure, used in
 * the next and destroyed in the last.
 */
#include "Ours.h"
#include "OursStore.h"

#include "../Limits.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace bench::ours {

namespace {

// The text file repeated `times` times, written once into the scratch folder.
std::string RepeatedFile(const Context& ctx, int times) {
    const std::string path = ctx.scratchDir + "/text-x" + std::to_string(times) + ".txt";
    // A file already there under this name is returned as it is, so the repeated text is written
    // only when needed.
    if (std::filesystem::exists(path)) return path;
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < times; ++i)
        out.write(ctx.inputs.text.data(), static_cast<std::streamsize>(ctx.inputs.text.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

// Throws a filesystem error when the file can't be read for its size, since no error code is
// passed in.
double FileBytes(const std::string& path) {
    return static_cast<double>(std::filesystem::file_size(path));
}

// LoadFromFileAsync into an 800x600 window in umBackground mode until its first screen is painted;
// the load goes on meanwhile and is stopped with the window.
Result FirstScreen(const Context& ctx, const std::string& path) {
    std::unique_ptr<MemoWindow> window;
    Result r = Measure(
        ctx.policy, FileBytes(path),
        [&] { window = std::make_unique<MemoWindow>(BenchBackend(), vela::umBackground, true); },
        [&] {
            vela::TVelaMemo& memo = window->Memo();
            memo.LoadFromFileAsync(tk::U(path), true);
            // Above 10,000,000 bytes the load must still be running when the call returns;
            // otherwise the figure would be that of a whole load. A smaller file may be in
            // already, and is accepted.
            if (!memo.LoadingInBackground() && FileBytes(path) > 1e7)
                throw std::runtime_error("loaded at once");
            window->PaintNow();
            LayOutFirstScreen(memo);
        },
        [&] { window.reset(); });
    if (r.status == Status::Ok)
        r.note = std::string("LoadFromFileAsync, umBackground, ") + BackendName(BenchBackend()) +
                 ", until the first screen is painted (MB/s over the whole file)";
    return r;
}

// LoadFromFileAsync until the whole text is in, the queue served as an application's loop does.
Result WholeText(const Context& ctx, const std::string& path, vela::TvmUpdateMode mode) {
    std::unique_ptr<MemoWindow> window;
    // Kept outside the steps because the window is gone by the time the note is built.
    int32_t pars = 0;
    Result r = Measure(
        ctx.policy, FileBytes(path),
        [&] { window = std::make_unique<MemoWindow>(BenchBackend(), mode, true); },
        [&] {
            vela::TVelaMemo& memo = window->Memo();
            memo.LoadFromFileAsync(tk::U(path), true);
            window->PaintNow();
            PumpUntil([&] { return !memo.LoadingInBackground(); }, 600);
            // The wait ends when loading stops, whatever the reason, so a failed load has to be
            // told apart here.
            if (memo.LoadFailure()) throw std::runtime_error("the load failed");
            pars = memo.ParagraphCount();
        },
        [&] { window.reset(); });
    if (r.status == Status::Ok)
        r.note = std::string("LoadFromFileAsync, ") +
                 (mode == vela::umBackground ? "umBackground" : "umOnNeed") +
                 ", queue served until the load ends; " + std::to_string(pars) + " paragraphs";
    return r;
}

} // namespace

Rows AsyncLoad(const Context& ctx) {
    // Made before the first measurement, so that writing it falls into none of them.
    const std::string big = RepeatedFile(ctx, 10);
    const std::string bigSize = FormatBytes(FileBytes(big));
    Rows rows;
    rows.push_back({"ours: async, first screen", FirstScreen(ctx, ctx.textFile), "async"});
    rows.push_back({"ours: async " + bigSize + ", first screen", FirstScreen(ctx, big), "async"});
    rows.push_back({"ours: async, whole text in", WholeText(ctx, ctx.textFile, vela::umBackground), "async"});
    rows.push_back(
        {"ours: async " + bigSize + ", whole text in", WholeText(ctx, big, vela::umBackground), "async"});
    // Same file as the row before, with only the update mode changed, so the two can be compared
    // directly.
    rows.push_back({"ours: async " + bigSize + ", whole text in, on need",
                    WholeText(ctx, big, vela::umOnNeed), "async"});
    rows.push_back({"limit: read + widen " + bigSize, ReadAndWiden(ctx.policy, big), "async"});
    return rows;
}

} // namespace bench::ours
