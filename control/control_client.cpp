/*
 * Sends one request word over a Unix stream socket and waits for a single answer line, all with
 * blocking calls. The outcome moves through the stages in order: NotRunning until a connection
 * succeeds, OtherUser if the peer's uid is wrong, NoAnswer once the word may be sent, and Answered
 * only when a full line arrives.
 */
#include "control/control_client.h"

#include "control/control_protocol.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Closes the descriptor on every early return.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

ControlReply SendControlRequest(const QString& socketPath, const QByteArray& word, int timeoutMs,
                                uid_t expectedUid) {
    ControlReply reply;
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path plus a terminating zero must fit in sun_path, and the zero-initialised address
    // supplies that zero; a path that is too long reports NotRunning.
    if (path.size() >= static_cast<int>(sizeof(address.sun_path))) return reply;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));

    Fd s;
    s.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s.fd < 0) return reply;
    // A missing socket (ENOENT) or one left behind by a killed program (ECONNREFUSED): none runs.
    if (::connect(s.fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return reply;

    // Who listens, before a word is sent: the folder is ours, but a program of another user
    // must not take our requests or answer them in place of ours.
    ucred cred{};
    socklen_t length = sizeof(cred);
    // When getsockopt itself fails, the function also returns OtherUser, and peerUid stays 0 from
    // the zeroed cred.
    if (::getsockopt(s.fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 ||
        cred.uid != expectedUid) {
        reply.outcome = ControlReply::OtherUser;
        reply.peerUid = cred.uid;
        return reply;
    }
    reply.outcome = ControlReply::NoAnswer;
    const QByteArray request = word + '\n';
    // MSG_NOSIGNAL turns a closed peer into an error return rather than a SIGPIPE; a short send
    // also counts as NoAnswer.
    if (::send(s.fd, request.constData(), static_cast<std::size_t>(request.size()), MSG_NOSIGNAL) !=
        request.size())
        return reply;

    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    char buffer[512];
    // The timeout covers the whole read, not each poll: with timeoutMs 5000 and 3200 ms already
    // spent, poll waits at most 1800 ms.
    while (!answer.contains('\n') && answer.size() < 64 * 1024) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) return reply;
        pollfd p{s.fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return reply;
        const ssize_t n = ::recv(s.fd, buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR) continue;
        // When the peer closes (n == 0), the loop ends, and without a newline the outcome stays
        // NoAnswer.
        if (n <= 0) break;
        answer.append(buffer, static_cast<int>(n));
    }
    // Any bytes after the first newline are dropped.
    const int end = answer.indexOf('\n');
    if (end < 0) return reply;
    reply.outcome = ControlReply::Answered;
    reply.line = answer.left(end);
    return reply;
}
