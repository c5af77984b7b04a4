// Command-line highlighters that write HTML and RTF, timed as whole processes.
#include "Peers.h"

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawn, so the tools run with this process's environment.
extern char** environ;

namespace bench {

namespace {

// The full path of an executable found on PATH, or "".
std::string FindOnPath(const std::string& exe) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The <= lets the last entry through: for "/usr/bin:/bin" start goes 0, 9 and then 14, which
    // is past the length of 13 and ends the loop.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + exe;
        // An empty entry, as in "a::b", has end == start and is skipped, so the current directory
        // is not searched for it.
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

// VmHWM of a /proc/<pid>/status file in bytes; 0 once the process is gone.
int64_t ProcessPeak(const std::string& statusFile) {
    std::ifstream in(statusFile);
    std::string line;
    // The kernel gives the figure in kB: "VmHWM: 5120 kB" becomes 5120 * 1024 = 5242880 bytes,
    // atoll skipping the blanks in front of the digits.
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
    return 0;
}

// The defaults describe a run that never started. A status of -1 also stands for a child ended by
// a signal, so callers need only compare with 0.
struct RunOutcome {
    double seconds = 0;
    int64_t peakBytes = 0;
    int status = -1;
};

// Runs the program with its output to /dev/null and waits for it.
RunOutcome Spawn(const std::string& exe, const std::vector<std::string>& args) {
    // The array borrows the characters of exe and args, which outlive the call; posix_spawn needs
    // the closing null pointer to find the end.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is redirected as well, so a tool that reads it meets end of file at once
    // instead of waiting for a terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    RunOutcome out;
    pid_t pid = 0;
    auto t0 = Clock::now();
    int err = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return out;
    // The child's own peak, polled while it runs: the kernel's figure for a spawned child also counts
    // the memory of the process that spawned it.
    std::atomic<bool> running{true};
    // Written by the polling thread and read here after the join. Keeping the maximum matters
    // because the last poll may find a process that has ended, whose status has no VmHWM line and
    // gives 0.
    std::atomic<int64_t> peak{0};
    std::thread poll([&] {
        const std::string status = "/proc/" + std::to_string(pid) + "/status";
        while (running) {
            peak = std::max<int64_t>(peak, ProcessPeak(status));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    siginfo_t info{};
    // WNOWAIT leaves the ended child as a zombie, so its pid cannot be reused while the polling
    // thread may still open /proc/<pid>/status. Reaping it here would let a poll read the peak of
    // an unrelated process.
    int waited = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT); // leaves it to reap below
    out.seconds = SecondsSince(t0);
    // The thread captures locals by reference, so it has to be stopped and joined before any
    // return below.
    running = false;
    poll.join();
    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) != pid || waited != 0) return out;
    out.peakBytes = peak;
    out.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return out;
}

// Describes one tool as data, so that a further tool needs a table entry and no code. The exe is
// looked up on PATH and also names the output files in the scratch directory.
struct ToolSpec {
    const char* name;
    const char* exe;
    // Arguments with "{in}" and "{out}" standing for the files; empty when the tool lacks the format.
    std::vector<std::string> html, rtf;
    // Arguments writing HTML of a file in a language, "{lang}" standing for the tool's name of it.
    std::vector<std::string> byLanguage;
    // The tool's names of the languages in the order of kLanguages; "" where it has none.
    std::vector<std::string> languages;
};

// Runs one external tool for the two export workloads and the language rows. Each path fills an
// argument pattern with real file names and hands it to Time, which spawns the process repeatedly;
// a tool not found on PATH yields "not installed" rows rather than an error.
class CliExporter : public Contender {
public:
    // fPath is computed from fSpec, so fSpec has to stay declared ahead of it: members are
    // initialized in declaration order.
    explicit CliExporter(ToolSpec tool) : fSpec(std::move(tool)), fPath(FindOnPath(fSpec.exe)) {}
    std::string Name() const override { return fSpec.name; }
    bool Applies(Workload w) const override {
        return w == Workload::ExportHtml || w == Workload::ExportRtf || w == Workload::HighlightLanguages;
    }

    std::vector<NamedResult> RunRows(Workload w, const Context& ctx) override {
        if (w != Workload::HighlightLanguages) return {{Name(), Run(w, ctx)}};
        std::vector<NamedResult> rows;
        for (size_t i = 0; i < std::size(kLanguages); ++i) {
            const Language l = kLanguages[i];
            if (l == Language::RegEx) continue; // compared with our C++ highlighter only
            // The index is shared with kLanguages, so a new language there shifts the tables
            // unless they change with it. A list that is too short counts as having no name for
            // the language.
            const std::string lang = i < fSpec.languages.size() ? fSpec.languages[i] : "";
            Result r;
            if (fPath.empty())
                r = NotAvailable("not installed");
            else if (lang.empty())
                r = NotAvailable(std::string("no ") + LanguageName(l) + " syntax");
            else {
                const std::string in = LanguageFile(l, ctx.scale, ctx.scratchDir);
                const std::string out = ctx.scratchDir + "/" + fSpec.exe + ".lang.html";
                std::vector<std::string> args;
                for (std::string a : fSpec.byLanguage) {
                    if (a == "{in}") a = in;
                    if (a == "{out}") a = out;
                    if (a == "{lang}") a = lang;
                    args.push_back(a);
                }
                r = Time(args, static_cast<double>(LanguageText(l, ctx.scale).size()), ctx);
                // The start-up is measured after a successful run only, since it launches the tool
                // three more times.
                if (r.status == Status::Ok)
                    r.note = "whole process, HTML output, syntax " + lang + "; start-up alone " +
                             FormatSeconds(StartUp(lang, ctx)) + " (a one-line input)";
                unlink(out.c_str());
            }
            rows.push_back({Name(), std::move(r), LanguageName(l)});
        }
        return rows;
    }

    // Anything other than ExportRtf takes the HTML pattern, so the language rows have to go
    // through RunRows.
    Result Run(Workload w, const Context& ctx) override {
        bool rtf = w == Workload::ExportRtf;
        const std::vector<std::string>& pattern = rtf ? fSpec.rtf : fSpec.html;
        if (fPath.empty()) return NotAvailable("not installed");
        if (pattern.empty()) return NotAvailable(std::string("no ") + (rtf ? "RTF" : "HTML") + " output");
        std::string out = ctx.scratchDir + "/" + fSpec.exe + (rtf ? ".rtf" : ".html");
        std::vector<std::string> args;
        for (std::string a : pattern) {
            // A placeholder is replaced only when it is the whole argument; one embedded in a
            // longer argument would reach the tool unchanged.
            if (a == "{in}") a = ctx.sourceFile;
            if (a == "{out}") a = out;
            args.push_back(a);
        }
        Result r = Time(args, static_cast<double>(ctx.inputs.source.size()), ctx);
        unlink(out.c_str());
        return r;
    }

private:
    // The tool's time on a one-line input of the language: its start-up, which the row's time includes.
    double StartUp(const std::string& lang, const Context& ctx) {
        const std::string in = ctx.scratchDir + "/one-line.txt", out = ctx.scratchDir + "/one-line.html";
        {
            // The inner scope closes the file, and so flushes it, before the tool is started on
            // it.
            std::ofstream f(in);
            f << "x = 1;\n";
        }
        std::vector<std::string> args;
        for (std::string a : fSpec.byLanguage) {
            if (a == "{in}") a = in;
            if (a == "{out}") a = out;
            if (a == "{lang}") a = lang;
            args.push_back(a);
        }
        std::vector<double> times;
        // The median of three keeps one slow launch out of the figure: 0.05, 0.30 and 0.06 s give
        // 0.06 s.
        for (int i = 0; i < 3; ++i) times.push_back(Spawn(fPath, args).seconds);
        unlink(in.c_str());
        unlink(out.c_str());
        return Median(times);
    }

    // The tool run with the arguments as often as the policy allows, each run a whole process.
    Result Time(const std::vector<std::string>& args, double bytes, const Context& ctx) {
        Result r;
        r.bytes = bytes;
        r.peakIsTotal = true;
        r.note = "whole process";
        double spent = 0;
        // The first run takes place whatever the policy says. With a budget of 2 s, ten runs
        // allowed and 0.9 s per run, the third still starts at 1.8 s spent and the fourth does not
        // at 2.7 s.
        for (int i = 0; i < std::max(1, ctx.policy.maxRuns) && (i == 0 || spent < ctx.policy.budget); ++i) {
            RunOutcome o = Spawn(fPath, args);
            // One failing run discards the timings collected so far, so a row never mixes good and
            // failed runs.
            if (o.status != 0)
                return Failed("failed: " + std::string(fSpec.exe) + " exited with " +
                              std::to_string(o.status));
            r.runs.push_back(o.seconds);
            r.peakBytes = std::max(r.peakBytes, o.peakBytes);
            spent += o.seconds;
        }
        return r;
    }

    ToolSpec fSpec;
    std::string fPath;
};

} // namespace

// Each entry gives name, executable, HTML, RTF and per-language arguments, then language names.
// Those names are matched by position, so the empty strings must stay as place holders.
void AddCliExporters(std::vector<std::unique_ptr<Contender>>& out) {
    out.push_back(std::make_unique<CliExporter>(
        ToolSpec{"highlight",
                 "highlight",
                 {"-i", "{in}", "-o", "{out}", "-O", "html", "--syntax=c", "--include-style"},
                 {"-i", "{in}", "-o", "{out}", "-O", "rtf", "--syntax=c"},
                 {"-i", "{in}", "-o", "{out}", "-O", "html", "-S", "{lang}"},
                 {"c", "", "pas", "sql", "html", "", "email"}}));
    // The empty third list makes Run report "no RTF output" for this tool.
    out.push_back(
        std::make_unique<CliExporter>(ToolSpec{"source-highlight",
                                               "source-highlight",
                                               {"-s", "c", "-f", "html", "-i", "{in}", "-o", "{out}"},
                                               {},
                                               {"-s", "{lang}", "-f", "html", "-i", "{in}", "-o", "{out}"},
                                               {"c", "", "pascal", "sql", "html", "", ""}}));
    out.push_back(
        std::make_unique<CliExporter>(ToolSpec{"pygmentize",
                                               "pygmentize",
                                               {"-l", "c", "-f", "html", "-O", "full", "-o", "{out}", "{in}"},
                                               {"-l", "c", "-f", "rtf", "-o", "{out}", "{in}"},
                                               {"-l", "{lang}", "-f", "html", "-o", "{out}", "{in}"},
                                               {"c", "", "delphi", "sql", "html", "", "email"}}));
}

} // namespace bench
