#include "Ours.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench::ours {

namespace {

struct Child {
    pid_t pid = -1;
    int out = -1; // read end of its standard output
};

// Starts the program with its standard output on a pipe and its input and errors on /dev/null. With a
// home folder given, the program keeps its settings there (velapad records the files it opened).
Child Start(const std::string& exe, const std::vector<std::string>& args, const std::string& home = {}) {
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        const std::string_view v(*e);
        if (home.empty() || (!v.starts_with("HOME=") && !v.starts_with("XDG_CONFIG_HOME=")))
            envStrings.emplace_back(v);
    }
    if (!home.empty()) {
        envStrings.push_back("HOME=" + home);
        envStrings.push_back("XDG_CONFIG_HOME=" + home + "/.config");
    }
    std::vector<char*> envp;
    for (std::string& v : envStrings) envp.push_back(v.data());
    envp.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Child c;
    const int err = posix_spawn(&c.pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (err != 0) {
        close(fds[0]);
        throw std::runtime_error("cannot start " + exe);
    }
    c.out = fds[0];
    return c;
}

// Reads the child's output until a line equal to `line` arrives (true), the output ends or the time is
// up (false); the output read so far goes to `seen`.
bool WaitForLine(const Child& c, const std::string& line, double limitSeconds, std::string& seen) {
    const auto start = Clock::now();
    char buf[4096];
    while (SecondsSince(start) < limitSeconds) {
        pollfd p{c.out, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = read(c.out, buf, sizeof buf);
        if (n <= 0) return false;
        seen.append(buf, static_cast<size_t>(n));
        for (size_t at = 0; (at = seen.find(line, at)) != std::string::npos; ++at)
            if ((at == 0 || seen[at - 1] == '\n') &&
                (at + line.size() == seen.size() || seen[at + line.size()] == '\n'))
                return true;
    }
    return false;
}

// Ends the child (only this one, by its id) and reaps it; answers its exit status, -1 when killed.
int Finish(Child& c, double waitSeconds) {
    const auto start = Clock::now();
    int status = 0;
    while (waitpid(c.pid, &status, WNOHANG) == 0) {
        if (SecondsSince(start) > waitSeconds) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
            status = -1;
            break;
        }
        usleep(1000);
    }
    close(c.out);
    c.out = -1;
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// velapad run as a process on the text file, timed from the spawn to its "first paint" line (printed
// once the first screen with the file's text is painted), the exit waited for untimed.
Rows VelapadStartup(const Context& ctx) {
    const std::string option = "--exit-after-first-paint";
    if (ctx.velapad.empty()) return {{"ours: velapad", NotAvailable("velapad not built")}};
    try {
        Child help = Start(ctx.velapad, {"--help"});
        std::string usage;
        WaitForLine(help, "\x01", 10, usage); // reads it all
        Finish(help, 5);
        if (usage.find(option) == std::string::npos)
            return {{"ours: velapad", NotAvailable("velapad has no " + option)}};
        Result r;
        r.bytes = static_cast<double>(ctx.inputs.text.size());
        r.peakIsTotal = true;
        double spent = 0;
        for (int i = 0; i < std::max(1, ctx.policy.maxRuns) && (i == 0 || spent < ctx.policy.budget); ++i) {
            const auto t0 = Clock::now();
            Child c = Start(ctx.velapad, {option, ctx.textFile}, ctx.scratchDir);
            std::string seen;
            const bool painted = WaitForLine(c, "first paint", ctx.timeLimit, seen);
            const double s = SecondsSince(t0);
            const int status = Finish(c, painted ? 30 : 0);
            if (!painted) return {{"ours: velapad", Failed("failed: no \"first paint\" line from velapad")}};
            if (status != 0)
                return {{"ours: velapad", Failed("failed: velapad exited with " + std::to_string(status))}};
            r.runs.push_back(s);
            spent += s;
        }
        r.note = "velapad " + option + " FILE as a process (Qt offscreen), spawn to its \"first paint\" line";
        return {{"ours: velapad", std::move(r)}};
    } catch (const std::exception& e) {
        return {{"ours: velapad", Failed(e.what())}};
    }
}

} // namespace bench::ours
