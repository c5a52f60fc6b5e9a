/*
 * Turns SIGTERM and SIGINT into quitRequested through a self-pipe. The handler writes the signal
 * number as one byte; a QSocketNotifier on the read end calls readPipe in the event loop, which
 * emits once per byte read. The pipe is process-wide, so only the first object built installs the
 * handlers. Its destructor restores the default actions and closes the pipe.
 */
#include "app/quit_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
const int kSignals[] = {SIGTERM, SIGINT};

// Async-signal-safe: one write of one byte; a full pipe already holds a request.
void onSignal(int signalNumber) {
    // errno is restored because write may change it under the code the signal interrupted.
    const int saved = errno;
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    // A later object leaves m_notifier null, so its isInstalled() is false.
    if (g_pipe[0] >= 0) return;  // another instance has them
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : kSignals) sigaction(s, &action, nullptr);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readPipe);
}

QuitSignals::~QuitSignals() {
    if (!m_notifier) return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // The defaults are restored before the pipe is closed, so no handler writes to a closed
    // descriptor.
    for (const int s : kSignals) sigaction(s, &action, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void QuitSignals::readPipe() {
    char bytes[16];
    ssize_t n = 0;
    // The read end is non-blocking, so the loop ends once the pipe is drained instead of blocking
    // the GUI thread.
    while ((n = ::read(g_pipe[0], bytes, sizeof bytes)) > 0) {
        // The byte is read back as unsigned, so SIGTERM emits 15.
        for (ssize_t i = 0; i < n; ++i) emit quitRequested(static_cast<unsigned char>(bytes[i]));
    }
}
