// The peers: editor widgets of other designs and command-line exporters, each in a file of its own.
#pragma once

#include "../Contender.h"

namespace bench {

// Workloads the peer widgets take part in.
inline const std::vector<Workload> kWidgetWorkloads = {Workload::Load,  Workload::Highlight, Workload::Layout,
                                                       Workload::Paint, Workload::Scroll,    Workload::Typing,
                                                       Workload::Undo,  Workload::Print,     Workload::Mouse,
                                                       Workload::Fold,  Workload::Startup};
inline bool IsWidgetWorkload(Workload w) {
    for (Workload x : kWidgetWorkloads)
        if (x == w) return true;
    return false;
}

// A peer widget: the lines of each widget workload, grouped as ours are.
class WidgetPeer : public Contender {
public:
    bool Applies(Workload w) const override { return IsWidgetWorkload(w); }
    Result Run(Workload w, const Context& ctx) override {
        std::vector<NamedResult> rows = RunRows(w, ctx);
        return rows.empty() ? Failed("no result") : rows.front().result;
    }
    std::vector<NamedResult> RunRows(Workload w, const Context& ctx) override {
        switch (w) {
        case Workload::Load:
            return {{Name(), Load(ctx, false)}, {Name() + ": from file", Load(ctx, true), "file"}};
        case Workload::Highlight: {
            std::vector<NamedResult> rows;
            for (bool text : {false, true})
                for (bool folds : {true, false})
                    rows.push_back({Name(), Highlight(ctx, text, folds), HighlightGroup(text, folds)});
            return rows;
        }
        case Workload::Layout:
            return {{Name(), Layout(ctx)}};
        case Workload::Paint:
            return {{Name(), Paint(ctx)}};
        case Workload::Scroll:
            return Scroll(ctx);
        case Workload::Typing:
            return Keys(ctx);
        case Workload::Undo:
            return {{Name(), Undo(ctx)}};
        case Workload::Print:
            return {{Name(), Print(ctx), "PDF"}};
        case Workload::Mouse:
            return Mouse(ctx);
        case Workload::Fold:
            return {{Name(), Fold(ctx), "fold"}};
        case Workload::Startup: {
            Result r = Load(ctx, true);
            if (r.status == Status::Ok) r.note = "in this process, no start-up: " + r.note;
            return {{Name(), std::move(r)}};
        }
        default:
            return {{Name(), NotAvailable()}};
        }
    }

protected:
    // Text in (from memory, or read from ctx.textFile inside the run), until the first screen is painted.
    virtual Result Load(const Context& ctx, bool fromFile) = 0;
    // All of the source (or the text) coloured, with fold levels computed or not.
    virtual Result Highlight(const Context& ctx, bool text, bool folds) = 0;
    virtual Result Layout(const Context& ctx) = 0;
    // kPaints repaints of the whole kFullWidth x kFullHeight window of highlighted source.
    virtual Result Paint(const Context& ctx) = 0;
    // The scroll rows, grouped by ScrollGroup.
    virtual std::vector<NamedResult> Scroll(const Context& ctx) = 0;
    // Letters, Backspaces and Enters through key events, grouped by KeyName.
    virtual std::vector<NamedResult> Keys(const Context& ctx) = 0;
    // Undo of ctx.undoChars typed characters, until the line is as before, then a paint.
    virtual Result Undo(const Context& ctx) = 0;
    // The 10 MB source printed to a PDF file.
    virtual Result Print(const Context&) { return NotAvailable("no printing here"); }
    // Clicks and a drag selection in the middle of the text, grouped "click" and "drag".
    virtual std::vector<NamedResult> Mouse(const Context& ctx) = 0;
    // Folding and unfolding the outermost block at the middle of the highlighted text.
    virtual Result Fold(const Context&) { return NotAvailable("no folding"); }
};

std::unique_ptr<Contender> MakeQScintillaPeer();    // "not available" when built without QScintilla
std::unique_ptr<Contender> MakePlainTextEditPeer(); // "not available" when built without Qt
void AddCliExporters(std::vector<std::unique_ptr<Contender>>& out);

// What CHighlighter marks at each character of src, in the form of ours::MarkedClasses; empty when
// built without Qt.
std::string SyntaxHighlighterClasses(const std::string& src);

// Where each display line of each block starts, the text laid out as QPlainTextEdit's layout row lays
// it out; empty when built without Qt.
std::vector<std::vector<int32_t>> PlainTextEditWrapStarts(const std::string& text);
// The display lines of each line of the text wrapped as QScintilla's layout row wraps it; empty when
// built without QScintilla.
std::vector<int32_t> QScintillaWrapCounts(const std::string& text);

// The versions of the peer widgets' libraries in this build, for the table's heading.
std::string PeerVersions();

} // namespace bench
