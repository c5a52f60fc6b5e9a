#include "app/crash_capture.h"

#include "core/paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Everything the handler needs is prepared at install time: a signal handler must not allocate.
char g_dumpFolder[4096];
char g_altStack[64 * 1024];
volatile sig_atomic_t g_inHandler = 0;

const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

void writeText(int fd, const char* text) {
    if (fd < 0) return;
    size_t len = std::strlen(text);
    while (len > 0) {
        const ssize_t n = ::write(fd, text, len);
        if (n <= 0) return;
        text += n;
        len -= static_cast<size_t>(n);
    }
}

void writeTrace(int fd, const char* reason) {
    char header[256];
    std::snprintf(header, sizeof header, "qxassistant crashed: %s (pid %d)\nStack trace:\n", reason,
                  static_cast<int>(::getpid()));
    writeText(fd, header);
    void* frames[128];
    const int n = ::backtrace(frames, 128);
    ::backtrace_symbols_fd(frames, n, fd);
}

void writeDump(const char* reason) {
    int fd = -1;
    if (g_dumpFolder[0]) {
        ::mkdir(g_dumpFolder, 0755);  // one level; an existing folder is fine
        const time_t now = ::time(nullptr);
        struct tm lt {};
        ::localtime_r(&now, &lt);
        char path[sizeof g_dumpFolder + 64];
        std::snprintf(path, sizeof path, "%s/assistantdump_%04d%02d%02d%02d%02d%02d.dmp",
                      g_dumpFolder, lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour,
                      lt.tm_min, lt.tm_sec);
        fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    writeTrace(fd, reason);
    if (fd >= 0) ::close(fd);
    writeTrace(STDERR_FILENO, reason);
}

void onFatalSignal(int sig) {
    if (!g_inHandler) {
        g_inHandler = 1;
        char reason[64];
        std::snprintf(reason, sizeof reason, "signal %d (%s)", sig, strsignal(sig));
        writeDump(reason);
    }
    // The handler was installed with SA_RESETHAND: raising again takes the default action.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void onTerminate() {
    const char* what = "uncaught exception";
    try {
        if (auto e = std::current_exception()) std::rethrow_exception(e);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "terminate: %s\n", e.what());
    } catch (...) {
    }
    g_inHandler = 1;
    writeDump(what);
    ::signal(SIGABRT, SIG_DFL);
    std::abort();
}

}  // namespace

void InstallCrashCapture() {
    const QByteArray folder = (DataFolder() + QStringLiteral("dumps")).toLocal8Bit();
    std::snprintf(g_dumpFolder, sizeof g_dumpFolder, "%s", folder.constData());

    // backtrace() loads libgcc on first use; do that now rather than inside a handler.
    void* warm[2];
    ::backtrace(warm, 2);

    // A stack of its own, so a stack overflow can still be reported.
    stack_t ss{};
    ss.ss_sp = g_altStack;
    ss.ss_size = sizeof g_altStack;
    ::sigaltstack(&ss, nullptr);

    struct sigaction sa {};
    sa.sa_handler = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (int sig : kSignals) ::sigaction(sig, &sa, nullptr);
    std::set_terminate(onTerminate);
}
