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

// Everything the handler needs is prepared at install time. The handler itself makes only
// async-signal-safe calls (no allocation, no stdio, no time-zone lookup): the fault may have
// struck inside malloc or while another thread held the allocator's or the time zone's lock.
char g_dumpPrefix[4096];  // "<data folder>/dumps/assistantdump_"
char g_dumpFolder[4096];
long g_utcOffsetSeconds = 0;  // local time's offset at install time
char g_altStack[64 * 1024];
volatile sig_atomic_t g_inHandler = 0;

const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

const char* signalName(int sig) {
    switch (sig) {
        case SIGSEGV:
            return "Segmentation fault";
        case SIGBUS:
            return "Bus error";
        case SIGILL:
            return "Illegal instruction";
        case SIGFPE:
            return "Floating point exception";
        case SIGABRT:
            return "Aborted";
        default:
            return "fatal signal";
    }
}

// A fixed-size text built without allocating; what does not fit is cut.
struct SafeText {
    char text[512];
    size_t len = 0;

    SafeText& add(const char* s) {
        while (*s && len + 1 < sizeof text) text[len++] = *s++;
        text[len] = '\0';
        return *this;
    }
    // Decimal, at least `width` digits (zero-padded).
    SafeText& add(long value, int width = 1) {
        char digits[24];
        int n = 0;
        unsigned long v =
            value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v && n < 20);
        while (n < width && n < 20) digits[n++] = '0';
        if (value < 0) digits[n++] = '-';
        char out[24];
        for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
        out[n] = '\0';
        return add(out);
    }
};

void writeText(int fd, const char* text, size_t len) {
    if (fd < 0) return;
    while (len > 0) {
        const ssize_t n = ::write(fd, text, len);
        if (n <= 0) return;
        text += n;
        len -= static_cast<size_t>(n);
    }
}

// "YYYYmmddHHMMSS" of the current local time, by arithmetic alone.
void addTimestamp(SafeText& out) {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    const long long t = static_cast<long long>(ts.tv_sec) + g_utcOffsetSeconds;
    long long days = t / 86400;
    long long secs = t % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    // Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    out.add(static_cast<long>(year), 4).add(static_cast<long>(month), 2);
    out.add(static_cast<long>(day), 2).add(static_cast<long>(secs / 3600), 2);
    out.add(static_cast<long>(secs / 60 % 60), 2).add(static_cast<long>(secs % 60), 2);
}

// backtrace() was warmed up at install, so it does not load anything here, and
// backtrace_symbols_fd() writes without allocating.
void writeTrace(int fd, const char* reason) {
    SafeText header;
    header.add("qxassistant crashed: ").add(reason).add(" (pid ");
    header.add(static_cast<long>(::getpid())).add(")\nStack trace:\n");
    writeText(fd, header.text, header.len);
    void* frames[128];
    const int n = ::backtrace(frames, 128);
    ::backtrace_symbols_fd(frames, n, fd);
}

void writeDump(const char* reason) {
    int fd = -1;
    if (g_dumpFolder[0]) {
        ::mkdir(g_dumpFolder, 0755);  // one level; an existing folder is fine
        static char path[sizeof g_dumpPrefix + 32];
        size_t len = 0;
        for (const char* s = g_dumpPrefix; *s && len + 1 < sizeof path; ++s) path[len++] = *s;
        SafeText name;
        addTimestamp(name);
        name.add(".dmp");
        for (size_t i = 0; i < name.len && len + 1 < sizeof path; ++i) path[len++] = name.text[i];
        path[len] = '\0';
        fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    writeTrace(fd, reason);
    if (fd >= 0) ::close(fd);
    writeTrace(STDERR_FILENO, reason);
}

void onFatalSignal(int sig) {
    if (!g_inHandler) {
        g_inHandler = 1;
        SafeText reason;
        reason.add("signal ").add(static_cast<long>(sig)).add(" (").add(signalName(sig)).add(")");
        writeDump(reason.text);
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
    std::snprintf(g_dumpPrefix, sizeof g_dumpPrefix, "%s/assistantdump_", folder.constData());
    // The time zone is read here, once: the handler only adds the offset.
    const time_t now = ::time(nullptr);
    struct tm lt {};
    if (::localtime_r(&now, &lt)) g_utcOffsetSeconds = lt.tm_gmtoff;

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
