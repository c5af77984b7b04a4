// The benchmark program: generates its inputs, runs every workload on our library and on the peers, and
// prints the table (and writes it as text and CSV when asked).
#include "Contender.h"
#include "Limits.h"
#include "Table.h"
#include "ours/Ours.h"
#include "peers/Peers.h"
#include "VelaMemo/toolkit/headless/HeadlessBackend.h"

#ifdef VELA_BENCH_HAVE_QT
#include <QApplication>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <thread>
#include <type_traits>

namespace bench {

// These ids are what --only accepts, what the CSV carries and what the table matches rows by, so
// changing one changes all three. Labels hold the input sizes and vary with the scale; the ids do
// not. A value outside the enum gives an empty string.
const char* WorkloadId(Workload w) {
    switch (w) {
    case Workload::Load:
        return "load";
    case Workload::Memory:
        return "memory";
    case Workload::FirstScreen:
        return "first-screen";
    case Workload::Paint:
        return "paint";
    case Workload::Scroll:
        return "scroll";
    case Workload::Undo:
        return "undo";
    case Workload::Highlight:
        return "highlight";
    case Workload::Layout:
        return "layout";
    case Workload::Typing:
        return "typing";
    case Workload::ExportHtml:
        return "export-html";
    case Workload::ExportRtf:
        return "export-rtf";
    case Workload::HighlightLanguages:
        return "highlight-lang";
    case Workload::Print:
        return "print";
    case Workload::Find:
        return "find";
    case Workload::Mouse:
        return "mouse";
    case Workload::Fold:
        return "fold";
    case Workload::Startup:
        return "startup";
    }
    return "";
}

namespace {

// The settings of one invocation, filled by Parse and only read afterwards. The defaults given
// here are repeated in the usage text, so the two have to change together.
struct Options {
    double scale = 1.0;
    RunPolicy policy;
    int keystrokes = 1000;
    int undoChars = 10000;
    double timeLimit = 120;
    std::string outDir;
    std::string velapad;        // the velapad program of the start-up rows; default: this build's
    std::set<std::string> only; // workload ids; empty for all
    std::set<std::string> with; // contender names; empty for all
    bool checkRules = false;
    bool checkWrap = false;
};

// Ends the program: status 0 when asked for help (error is null), 2 after a bad argument. Parse
// relies on its not returning, since it has no other way out once a check fails.
[[noreturn]] void Usage(const char* error) {
    if (error) std::fprintf(stderr, "velabench: %s\n", error);
    std::fprintf(
        stderr,
        "usage: velabench [--scale F] [--runs N] [--budget SECONDS] [--keys N] [--undo-chars N] [--limit S]\n"
        "                 [--out DIR] [--velapad PROGRAM]\n"
        "                 [--only load,memory,first-screen,highlight,layout,paint,scroll,typing,undo,\n"
        "                         export-html,export-rtf,highlight-lang,print,find,mouse,fold,startup]\n"
        "                 [--with ours,QScintilla,QPlainTextEdit,highlight,source-highlight,pygmentize]\n"
        "  --scale F   input sizes times F (1 = a 100 MB text and a 10 MB source)\n"
        "  --runs N    runs of each workload, at most (the median is shown); default 5\n"
        "  --budget S  no further run once the runs so far took S seconds; default 20\n"
        "  --keys N    keys of each kind (letter, Backspace, Enter) in the typing workload; default 1000\n"
        "  --undo-chars N  characters typed, then undone, in the undo workload; default 10000\n"
        "  --limit S   stop a peer's idle-time work after S seconds and extrapolate; default 120\n"
        "  --out DIR   also write table.txt and table.csv into DIR\n"
        "  --velapad P the velapad program of the start-up rows (default: the one built beside this)\n"
        "  --only L    run only these workloads\n"
        "  --with L    run only these contenders (the machine's limits still show)\n"
        "  --check-rules  whether our highlighting and the peer highlighter mark the same characters\n"
        "  --check-wrap   whether every side breaks a 2 MB text into the same display lines\n");
    std::exit(error ? 2 : 0);
}

// Reads the arguments from left to right, so a repeated single value takes the last one given,
// while repeated --with and --only lists add up. Numbers must use up their whole argument: "3x"
// leaves end at the "x" and is refused.
Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") Usage(nullptr);
        if (a == "--check-rules") {
            o.checkRules = true;
            continue;
        }
        if (a == "--check-wrap") {
            o.checkWrap = true;
            continue;
        }
        // From here on an option needs a value, so switches that take none must be handled above
        // this line. An unknown option in last place is therefore reported as missing its value.
        if (i + 1 >= argc) Usage(("missing value after " + a).c_str());
        const char* v = argv[++i];
        char* end = nullptr;
        if (a == "--scale") {
            o.scale = std::strtod(v, &end);
            // The negated range test also refuses NaN, for which both comparisons are false.
            if (*end || !(o.scale > 0 && o.scale <= 10)) Usage("--scale takes a number in (0, 10]");
        } else if (a == "--runs") {
            o.policy.maxRuns = static_cast<int>(std::strtol(v, &end, 10));
            if (*end || o.policy.maxRuns < 1) Usage("--runs takes a positive integer");
        } else if (a == "--budget") {
            o.policy.budget = std::strtod(v, &end);
            // Zero is allowed here, unlike for the time limit below.
            if (*end || o.policy.budget < 0) Usage("--budget takes a number of seconds");
        } else if (a == "--keys") {
            o.keystrokes = static_cast<int>(std::strtol(v, &end, 10));
            if (*end || o.keystrokes < 1) Usage("--keys takes a positive integer");
        } else if (a == "--undo-chars") {
            o.undoChars = static_cast<int>(std::strtol(v, &end, 10));
            if (*end || o.undoChars < 1) Usage("--undo-chars takes a positive integer");
        } else if (a == "--limit") {
            o.timeLimit = std::strtod(v, &end);
            if (*end || !(o.timeLimit > 0)) Usage("--limit takes a positive number of seconds");
        } else if (a == "--out") {
            o.outDir = v;
        } else if (a == "--velapad") {
            o.velapad = v;
        } else if (a == "--with") {
            std::string list = v;
            // Splits at commas. The test is <= so that the piece after the last comma is taken
            // too: for "a,b" the pieces start at 0 and 2, then p becomes 4 and the loop ends.
            // Names are not checked here because the contenders do not exist yet; Run does it.
            for (size_t p = 0; p <= list.size();) {
                size_t q = list.find(',', p);
                if (q == std::string::npos) q = list.size();
                o.with.insert(list.substr(p, q - p));
                p = q + 1;
            }
        } else if (a == "--only") {
            std::string list = v;
            for (size_t p = 0; p <= list.size();) {
                size_t q = list.find(',', p);
                if (q == std::string::npos) q = list.size();
                std::string id = list.substr(p, q - p);
                bool known = false;
                // The ids are checked against the workloads themselves, so a new workload is
                // accepted as soon as it is in kAllWorkloads and has an id.
                for (Workload w : kAllWorkloads) known = known || id == WorkloadId(w);
                if (!known) Usage(("unknown workload " + id).c_str());
                o.only.insert(id);
                p = q + 1;
            }
        } else {
            Usage(("unknown option " + a).c_str());
        }
    }
    return o;
}

// Builds the workload's description from the real input sizes and option values, so that the
// printed table says what was measured at this scale. Nothing matches on it; rows are paired by
// id.
std::string Label(Workload w, const Inputs& in, int keystrokes, int undoChars) {
    std::string text = FormatBytes(static_cast<double>(in.text.size()));
    std::string src = FormatBytes(static_cast<double>(in.source.size()));
    switch (w) {
    case Workload::Load:
        return "load " + text + " text, first screen painted";
    case Workload::Memory:
        return "resident memory of the " + text + " text";
    case Workload::Paint:
        return "paint " + std::to_string(kFullWidth) + "x" + std::to_string(kFullHeight) +
               " of the highlighted " + src + " source";
    case Workload::Scroll:
        return "scroll the " + text + " text " + std::to_string(kFullWidth) + "x" +
               std::to_string(kFullHeight) + ", request to paint";
    case Workload::Undo:
        return "undo " + std::to_string(undoChars) + " chars typed mid " + text;
    case Workload::FirstScreen:
        return "SetTextBuf + first screen painted, by text size";
    case Workload::Highlight:
        return "highlight all of the " + src + " source / " + text + " text";
    case Workload::Layout:
        return "lay out " + text + " text, wrap at " + std::to_string(kWrapWidth) + " px";
    case Workload::Typing:
        return std::to_string(keystrokes) + " keys of each kind mid " + text + " highlighted, key to paint";
    case Workload::ExportHtml:
        return "export " + src + " source to HTML";
    case Workload::ExportRtf:
        return "export " + src + " source to RTF";
    case Workload::HighlightLanguages:
        return "highlight all of a " + src + " input, by language";
    case Workload::Print:
        return "print the " + src + " source to PDF";
    case Workload::Find:
        return "find a word at the end of the " + text + " text";
    case Workload::Mouse:
        return "mouse mid " + text + " text " + std::to_string(kFullWidth) + "x" +
               std::to_string(kFullHeight) + ", event to paint";
    case Workload::Fold:
        return "fold mid " + text + " highlighted, event to paint";
    case Workload::Startup:
        return "start-up on the " + text + " text file to first paint";
    }
    return "";
}

// Replaces the file with exactly these bytes; binary mode keeps line ends as they are. A failed
// open leaves the stream in a failed state, so the one check after the write reports that as well.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string WithThousands(int64_t n) {
    std::string s = std::to_string(n), out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A comma goes before a digit when the number of digits left is a multiple of three:
        // 1234567 gets one at i = 1 (6 left) and at i = 4 (3 left), giving 1,234,567. The test on
        // i keeps a comma from leading 123456. A minus sign would count as a digit, so n must not
        // be negative.
        if (i && (s.size() - i) % 3 == 0) out += ',';
        out += s[i];
    }
    return out;
}

// Takes the first "model name" line, as the file repeats it for each logical processor. Where the
// file or that line does not exist, the fallback text goes into the heading instead.
std::string CpuName() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("model name", 0) == 0 && line.find(':') != std::string::npos)
            return line.substr(line.find(':') + 2);
    return "unknown processor";
}

// Our highlighting and the QSyntaxHighlighter peer must mark the same characters, or the highlight row
// compares different work.
int CheckRules() {
    // The fixed seed gives the same text on every run, so a reported character position can be
    // looked up again.
    const std::string src = GenerateCSource(300000, 0x5EED0003);
    const std::string peer = SyntaxHighlighterClasses(src);
    // Without a peer there is nothing to compare, which counts as success and not as a difference.
    if (peer.empty()) {
        std::printf("same rules: not available (built without Qt)\n");
        return 0;
    }
    // Both strings hold one mark per source character, so a position in one is the same position
    // in the other and in the source.
    const std::string ours = ours::MarkedClasses(src);
    size_t at = 0;
    while (at < ours.size() && at < peer.size() && ours[at] == peer[at]) ++at;
    // Both ends must be reached together; if one string is merely the start of the other, the
    // marks differ where the shorter one stops.
    if (at == ours.size() && at == peer.size()) {
        std::printf("same rules: both mark the same %zu characters\n", ours.size());
        return 0;
    }
    // Finds the start of the line that holds the difference. The search begins one character
    // before it, so that a difference on a line feed still belongs to the line that feed ends: in
    // "ab\ncd\n" with at = 5 it finds the feed at 2, start becomes 3, and "cd" is shown.
    size_t start = src.rfind('\n', at ? at - 1 : 0);
    start = start == std::string::npos || at == 0 ? 0 : start + 1;
    size_t end = src.find('\n', at);
    std::printf("same rules: the marks differ at character %zu\ntext: %s\nours: %s\npeer: %s\n", at,
                src.substr(start, end - start).c_str(), ours.substr(start, end - start).c_str(),
                peer.substr(start, end - start).c_str());
    return 1;
}

// The layout rows compare the same work only while every side breaks the lines at the same places:
// the display lines of each side on a 2 MB text, and the first paragraphs where they differ.
int CheckWrap() {
    const std::string text = GenerateCSource(2000000, 0x5EED0001);
    // Ours and QPlainTextEdit give a list of line starts for each paragraph, QScintilla just a
    // number of lines, so it is held to a weaker test below.
    const auto ours = ours::WrapStarts(text);
    const auto plain = PlainTextEditWrapStarts(text);
    const auto sci = QScintillaWrapCounts(text);
    // Adds up display lines for either shape: a plain count is added as it is, a list adds its
    // length. The choice has to be made at compile time because an integer has no size().
    auto total = [](const auto& v) {
        int64_t n = 0;
        for (const auto& x : v) {
            if constexpr (std::is_integral_v<std::decay_t<decltype(x)>>)
                n += x;
            else
                n += static_cast<int64_t>(x.size());
        }
        return n;
    };
    std::printf("display lines: ours %lld, QPlainTextEdit %lld, QScintilla %lld\n",
                static_cast<long long>(total(ours)), static_cast<long long>(total(plain)),
                static_cast<long long>(total(sci)));
    // Cut at line feeds so that index p names the same paragraph here as in the wrap results. The
    // text ends with a line feed, so the last entry is an empty paragraph.
    std::vector<std::string> lines;
    for (size_t p = 0; p <= text.size();) {
        size_t q = text.find('\n', p);
        if (q == std::string::npos) q = text.size();
        lines.push_back(text.substr(p, q - p));
        p = q + 1;
    }
    int shown = 0, differ = 0;
    for (size_t p = 0; p < ours.size() && p < plain.size(); ++p) {
        // With starts 0, 90 and 180 on our side, QScintilla has to report 3 lines. A paragraph it
        // has no figure for does not count as a difference.
        const bool sciDiffers = p < sci.size() && static_cast<size_t>(sci[p]) != ours[p].size();
        if (ours[p] == plain[p] && !sciDiffers) continue;
        ++differ;
        // Eight paragraphs are printed in full; the later ones are still counted.
        if (shown++ >= 8) continue;
        auto list = [](const std::vector<int32_t>& v) {
            std::string s;
            for (int32_t x : v) {
                s += ' ';
                s += std::to_string(x);
            }
            return s;
        };
        // QScintilla shows -1 where it has no figure for the paragraph.
        std::printf("paragraph %zu (%zu chars): ours%s | QPlainTextEdit%s | QScintilla %d lines\n%s\n", p,
                    lines[p].size(), list(ours[p]).c_str(), list(plain[p]).c_str(),
                    p < sci.size() ? sci[p] : -1, lines[p].c_str());
    }
    std::printf("%d paragraphs differ\n", differ);
    return differ ? 1 : 0;
}

// Carries one benchmark from inputs to exit status. The inputs are made and written to disk first,
// as the contenders get the paths through the context; then each chosen workload runs on each
// chosen contender, its rows and limits go into the table, and the table is printed and, if asked,
// saved. The result is 1 if any row failed, else 0.
int Run(const Options& opt) {
    // Taken before the inputs are made, so the total in the heading includes generating them.
    auto t0 = Clock::now();
    Inputs inputs = MakeInputs(opt.scale);
    std::string scratch = (std::filesystem::temp_directory_path() / "velabench.XXXXXX").string();
    // mkdtemp replaces the six X's inside the string itself, so paths in the folder can be built
    // only after this call.
    if (!mkdtemp(scratch.data())) throw std::runtime_error("cannot create a scratch folder");
    const std::string textFile = scratch + "/text.txt", sourceFile = scratch + "/source.c";
    WriteFile(textFile, inputs.text);
    WriteFile(sourceFile, inputs.source);
    // The values are matched by position, so their order has to follow that of the context's
    // fields.
    Context ctx{inputs,   opt.policy, opt.keystrokes, opt.undoChars, opt.timeLimit,
                textFile, sourceFile, scratch,        opt.scale,     opt.velapad};
    if (ctx.velapad.empty()) { // the build's own, beside this program's folder
        // From /b/bench/velabench the two parent steps lead to /b, and the program is looked for
        // at /b/apps/velapad/velapad. The error code keeps a failed lookup from throwing; the path
        // then stays empty.
        std::error_code ec;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        const auto built = self.parent_path().parent_path() / "apps" / "velapad" / "velapad";
        if (!ec && std::filesystem::exists(built, ec)) ctx.velapad = built.string();
    }

    std::vector<std::unique_ptr<Contender>> contenders;
    // Ours goes first, so its rows lead each group and its groups set the order in which the
    // groups appear.
    contenders.push_back(MakeOurs());
    for (auto& p : MakePeers()) contenders.push_back(std::move(p));
    // The earliest point at which names can be checked, and still ahead of the first workload, so
    // a mistyped name does not cost a long run.
    for (const std::string& name : opt.with) {
        bool known = false;
        for (auto& c : contenders) known = known || c->Name() == name;
        if (!known) Usage(("unknown contender " + name).c_str());
    }

    Table table;
    for (Workload w : kAllWorkloads) {
        std::string id = WorkloadId(w);
        if (!opt.only.empty() && !opt.only.count(id)) continue;
        std::string label = Label(w, inputs, opt.keystrokes, opt.undoChars);
        std::vector<Row> rows; // this workload's, shown group by group
        for (auto& c : contenders) {
            // The --with list narrows the contenders alone; the limit rows further down are added
            // whatever it says.
            if (!c->Applies(w) || (!opt.with.empty() && !opt.with.count(c->Name()))) continue;
            std::fprintf(stderr, "%-12s %-16s ...\n", id.c_str(), c->Name().c_str());
            // Started afresh for each contender and workload. If ours returns rows in the groups
            // "", "" and "Enter", the first and third are marked as compared and the second is
            // just shown.
            std::set<std::string> groups; // ours: the first line of each group is the compared one
            for (NamedResult& n : c->RunRows(w, ctx)) {
                const Result& r = n.result;
                // Progress goes to stderr, which keeps stdout to the finished table. It must come
                // before the row is built, because that moves the result out of n and leaves r
                // referring to an emptied one.
                std::fprintf(stderr, "%-12s %-40s %s\n", id.c_str(), n.widget.c_str(),
                             r.status == Status::Ok ? FormatSeconds(RowSeconds(r)).c_str() : r.note.c_str());
                const bool ours = c->Name() == "ours";
                const bool first = groups.insert(n.group).second;
                rows.push_back({label, id, n.widget, ours ? RowKind::Ours : RowKind::Peer,
                                std::move(n.result), n.group, ours && first});
            }
        }
        // The groups in order of first appearance; a sorted set would lose the order the
        // contenders chose.
        std::vector<std::string> order;
        for (const Row& r : rows)
            if (std::find(order.begin(), order.end(), r.group) == order.end()) order.push_back(r.group);
        for (const std::string& g : order)
            for (Row& r : rows)
                if (r.group == g) table.Add(std::move(r));
        // The group decides which of our lines a limit is set against: reading and widening with
        // our compared line of the "file" group, the memory copy with the one that has no group.
        if (w == Workload::Load) {
            table.Add({label, id, "limit: read + widen", RowKind::Limit, ReadAndWiden(opt.policy, textFile),
                       "file"});
            table.Add({label, id, "limit: memory copy", RowKind::Limit,
                       MemoryCopy(opt.policy, inputs.text.size()), ""});
        }
        // The text ends with a line feed, so there is one more paragraph than lines: "a\nb\n" has
        // 2 lines and 3 paragraphs, the last one empty. Each byte of the text counts as one
        // character.
        if (w == Workload::Memory)
            table.Add({label, id, "limit: store memory", RowKind::Limit,
                       StoreMemoryBound(static_cast<double>(inputs.text.size()),
                                        static_cast<double>(inputs.textLines + 1)),
                       ""});
        // A ratio is formed only within a group, so the scan needs a row in both; it is run again
        // for each.
        if (w == Workload::Find)
            for (const char* g : {"MatchCase", "any case"})
                table.Add({label, id, "limit: memmem scan", RowKind::Limit, ours::ScanUtf16(ctx), g});
        // Set against our "Enter" line alone; the amount copied is what LaterRecordBytes gives for
        // this context.
        if (w == Workload::Typing)
            table.Add({label, id, "limit: copy later records", RowKind::Limit,
                       MemoryCopy(opt.policy, ours::LaterRecordBytes(ctx)), "Enter"});
    }
    // Has to wait until here, since the contenders and the read limit above use the files in this
    // folder.
    std::filesystem::remove_all(scratch);

    std::string heading =
        "VelaMemo benchmarks: text " + FormatBytes(static_cast<double>(inputs.text.size())) + " in " +
        WithThousands(inputs.textLines) + " lines, source " +
        FormatBytes(static_cast<double>(inputs.source.size())) + " in " + WithThousands(inputs.sourceLines) +
        " lines, " + std::to_string(Keywords().size()) + " keywords\n" + CpuName() + ", " +
        std::to_string(std::thread::hardware_concurrency()) + " threads; " + PeerVersions() + "\n" +
        "median of up to " + std::to_string(opt.policy.maxRuns) + " runs (fewer once a row took " +
        FormatFixed(opt.policy.budget, 0) +
        " s); peak mem: +growth of resident memory during a run, or a whole process's peak;\n" +
        "ours/this is our median over that row's (below 1: ours is faster); total " +
        FormatFixed(SecondsSince(t0), 0) + " s\n\n";
    std::string text = heading + table.Text();
    // Printed and flushed before any file is written, so the results are on screen even if the
    // output folder cannot be made.
    std::cout << text << std::flush;
    if (!opt.outDir.empty()) {
        std::filesystem::create_directories(opt.outDir);
        WriteFile(opt.outDir + "/table.txt", text);
        WriteFile(opt.outDir + "/table.csv", table.Csv());
        std::fprintf(stderr, "written: %s/table.txt and table.csv\n", opt.outDir.c_str());
    }
    bool failed = false;
    // Rows that are not available or not built yet do not affect the exit status; a single failed
    // one does.
    for (const Row& r : table.Rows()) failed = failed || r.result.status == Status::Failed;
    return failed ? 1 : 0;
}

} // namespace
} // namespace bench

// Parses the options, sets up the toolkits and then runs one of three modes. Parsing comes before
// QApplication, which may take arguments of its own out of argv, and it lets a usage error end the
// program before Qt starts.
int main(int argc, char** argv) {
    bench::Options opt = bench::Parse(argc, argv);
#ifdef VELA_BENCH_HAVE_QT
    // Must precede the QApplication, which picks its platform when it is constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0); // no display needed; an explicit choice wins
    QApplication app(argc, argv);
#endif
    // Our control runs headless unless a workload asks for the Qt backend (real fonts).
    tk::UseHeadlessBackend();
    // An exception from any mode becomes a message and status 1, the same status as a failed row
    // or a found difference; 2 is left to usage errors.
    try {
        // If both checks are asked for, only this one runs.
        if (opt.checkWrap) return bench::CheckWrap();
        return opt.checkRules ? bench::CheckRules() : bench::Run(opt);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velabench: %s\n", e.what());
        return 1;
    }
}
