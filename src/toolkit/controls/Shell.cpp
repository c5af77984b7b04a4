#include "VelaMemo/toolkit/controls/Shell.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tk {

namespace {
IUrlOpener* gOpener = nullptr;
} // namespace

void SetUrlOpener(IUrlOpener* opener) {
    gOpener = opener;
}

IUrlOpener* UrlOpener() {
    static TSystemUrlOpener system;
    return gOpener ? gOpener : &system;
}

namespace {
// A request the opener could read as one of its options, or holding NUL or another control character
// (a line break could smuggle a second request), is refused before any opener sees it.
bool SafeURL(const UnicodeString& url) {
    if (url.empty() || url[0] == u'-') return false;
    return std::none_of(url.begin(), url.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; });
}
} // namespace

bool OpenURL(const UnicodeString& url) {
    if (!SafeURL(url)) return false;
    return UrlOpener()->Open(url);
}

intptr_t ShellExecuteW(HWND, const char16_t* verb, const char16_t* file, const char16_t*, const char16_t*,
                       int) {
    if (verb && *verb && !SameText(verb, u"open")) return SE_ERR_NOASSOC;
    if (!file || !*file) return ERROR_FILE_NOT_FOUND;
    return OpenURL(file) ? intptr_t(42) : intptr_t(SE_ERR_NOASSOC);
}

bool TSystemUrlOpener::Open(const UnicodeString& url) {
    if (!SafeURL(url)) return false;
    std::string arg = UnicodeToUtf8(url);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    char prog[] = "xdg-open";
    char* argv[] = {prog, arg.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, prog, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    // The handler may run for long: reap it in the background so it never lingers as a zombie.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace tk
