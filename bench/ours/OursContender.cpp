/*
 * Routes a benchmark workload to the bench::ours function that measures it and hands the rows back
 * through the Contender interface. RunRows does the routing; Run goes through it and keeps only
 * the first row, so each function must put its main result first. The class holds no state: what a
 * workload needs comes in through ctx.
 */
#include "Ours.h"

namespace bench {

namespace {

class Ours : public Contender {
public:
    std::string Name() const override { return "ours"; }
    // True even for a workload that cannot be measured; ExportSource, for one, then answers with a
    // NotBuiltYet row.
    bool Applies(Workload) const override { return true; }
    Result Run(Workload w, const Context& ctx) override {
        std::vector<NamedResult> rows = RunRows(w, ctx);
        // The other rows are measured too and then dropped. front() on an empty vector is
        // undefined, hence the check.
        return rows.empty() ? Failed("no result") : rows.front().result;
    }
    std::vector<NamedResult> RunRows(Workload w, const Context& ctx) override {
        switch (w) {
        case Workload::Load:
            return ours::LoadText(ctx);
        case Workload::Memory:
            return ours::SteadyMemory(ctx);
        case Workload::Paint:
            return ours::PaintWindow(ctx);
        case Workload::Scroll:
            return ours::ScrollText(ctx);
        case Workload::Undo:
            return ours::UndoTyping(ctx);
        case Workload::FirstScreen:
            return ours::FirstScreenBySize(ctx);
        case Workload::Highlight:
            return ours::HighlightSource(ctx);
        case Workload::Layout:
            return ours::LayoutWrapped(ctx);
        case Workload::Typing:
            return ours::TypeInMiddle(ctx);
        // Both exports share one function; the flag is false for HTML and true for RTF.
        case Workload::ExportHtml:
            return ours::ExportSource(ctx, false);
        case Workload::ExportRtf:
            return ours::ExportSource(ctx, true);
        case Workload::HighlightLanguages:
            return ours::HighlightLanguages(ctx);
        case Workload::Print:
            return ours::PrintSource(ctx);
        case Workload::Find:
            return ours::FindWord(ctx);
        case Workload::Mouse:
            return ours::MouseInMiddle(ctx);
        case Workload::Fold:
            return ours::FoldInMiddle(ctx);
        case Workload::Startup:
            return ours::VelapadStartup(ctx);
        }
        // Reached only by a value without a case above, such as a newly added Workload.
        return {{Name(), Failed("unknown workload")}};
    }
};

} // namespace

std::unique_ptr<Contender> MakeOurs() {
    return std::make_unique<Ours>();
}

} // namespace bench
