// The workloads of the table and the interface every contender (our library, a peer) implements.
#pragma once

#include "BenchCore.h"
#include "Inputs.h"

#include <memory>
#include <string>
#include <vector>

namespace bench {

enum class Workload {
    Load,
    Memory,
    FirstScreen,
    Highlight,
    Layout,
    Paint,
    Scroll,
    Typing,
    Undo,
    ExportHtml,
    ExportRtf,
    HighlightLanguages,
    Print,
    Find,
    Mouse,
    Fold,
    Startup
};

inline constexpr Workload kAllWorkloads[] = {
    Workload::Load,   Workload::Memory,     Workload::FirstScreen, Workload::Highlight,
    Workload::Layout, Workload::Paint,      Workload::Scroll,      Workload::Typing,
    Workload::Undo,   Workload::ExportHtml, Workload::ExportRtf,   Workload::HighlightLanguages,
    Workload::Print,  Workload::Find,       Workload::Mouse,       Workload::Fold,
    Workload::Startup};

// Short name used on the command line and in the CSV.
const char* WorkloadId(Workload w);

// What every contender is given.
struct Context {
    const Inputs& inputs;
    RunPolicy policy;
    int keystrokes = 1000;  // keys of each kind pressed in the typing workload
    int undoChars = 10000;  // characters typed before the undo workload undoes them
    double timeLimit = 120; // seconds after which a peer's run-to-completion loop is stopped
    std::string textFile;   // the text written to disk, for the loads from a file
    std::string sourceFile; // the source written to disk, for the command-line exporters
    std::string scratchDir; // where command-line exporters write their output
    double scale = 1;       // input sizes times this
    std::string velapad;    // the built velapad program, "" when not found
};

// The text typed one character at a time, repeated as needed.
inline constexpr const char* kTypedText = "value = other + 42; ";

// Width of the text area that word wrap fills, in pixels.
inline constexpr int kWrapWidth = 800;

// The text area of the painting and scrolling rows: a full-HD window.
inline constexpr int kFullWidth = 1920, kFullHeight = 1080;

// Repaints and scroll steps timed in those rows.
inline constexpr int kPaints = 100, kScrollSteps = 100;

// The groups of the highlight rows: the 10 MB source or the 100 MB text, with fold levels or without.
inline std::string HighlightGroup(bool text, bool folds) {
    return std::string(text ? "text" : "source") + (folds ? ", folds" : ", no folds");
}
// The groups of the scroll rows: a line or a page, at the first, middle or last page.
inline std::string ScrollGroup(bool page, int where) {
    return std::string(page ? "page" : "line") + (where == 0   ? ", first"
                                                  : where == 1 ? ", middle"
                                                               : ", last");
}

// The clicks and drag steps of the mouse rows, and the folds of the folding rows.
inline constexpr int kClicks = 100, kFolds = 50;

// One line of the table: the contender, or one way of running it, and its result.
// Rows of one workload are compared within their group: ours in a group against the peers in the same
// group (a letter typed against a letter typed, not against a line break).
struct NamedResult {
    std::string widget;
    Result result;
    std::string group = "";
};

class Contender {
public:
    virtual ~Contender() = default;
    virtual std::string Name() const = 0;
    // Whether the contender has a row for this workload at all.
    virtual bool Applies(Workload w) const = 0;
    virtual Result Run(Workload w, const Context& ctx) = 0;
    // The lines of the table for this workload; one, named after the contender, unless it runs the
    // workload in several ways.  The first line is the one compared with the others.
    virtual std::vector<NamedResult> RunRows(Workload w, const Context& ctx) {
        return {{Name(), Run(w, ctx)}};
    }
};

// Our library; its workloads fill in as the library grows.
std::unique_ptr<Contender> MakeOurs();
// The peer widgets (QScintilla, QPlainTextEdit) and the command-line exporters, each of them present
// even when not built, so that its column says "not available".
std::vector<std::unique_ptr<Contender>> MakePeers();

// The usual row of a peer that this build or machine lacks.
class MissingContender : public Contender {
public:
    MissingContender(std::string name, std::vector<Workload> workloads, std::string why)
        : fName(std::move(name)), fWorkloads(std::move(workloads)), fWhy(std::move(why)) {}
    std::string Name() const override { return fName; }
    bool Applies(Workload w) const override {
        for (Workload x : fWorkloads)
            if (x == w) return true;
        return false;
    }
    Result Run(Workload, const Context&) override { return NotAvailable(fWhy); }

private:
    std::string fName;
    std::vector<Workload> fWorkloads;
    std::string fWhy;
};

} // namespace bench
