/*
 * Runs every chat session from one poll loop on the calling thread. Each turn first lets each
 * session be dropped, queue its due traffic and flush, then polls the listening socket and every
 * session socket. It then accepts new connections and reads, handles and flushes the sessions that
 * reported events. fds[f] stands for m_sessions[f - 1], and sessions are removed by index, which
 * the order of the second pass depends on.
 */
#include "sim/chat_server.h"

#include "sim/sim_log.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Connections beyond this count are accepted and then closed at once.
constexpr std::size_t kMaxSessions = 64;

bool makeNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

int PollTimeoutMs(ChatSession::Clock::time_point now, ChatSession::Clock::time_point next,
                  int capMs) {
    if (next <= now) return 0;
    // Rounding up makes an event due in 2.4 ms give a 3 ms wait, and one due in 0.3 ms give 1 ms
    // rather than 0.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
    return static_cast<int>(std::min<long long>(wait, capMs));
}

ChatServer::ChatServer(ChatServerConfig config) : m_config(std::move(config)) {}

// Sessions are destroyed first, which closes their sockets and logs their tallies, before the
// listening socket is closed.
ChatServer::~ChatServer() {
    m_sessions.clear();
    if (m_listenFd >= 0) ::close(m_listenFd);
}

int ChatServer::bind(int port) {
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) return -1;
    const int one = 1;
    setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t len = sizeof(addr);
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(m_listenFd, 16) != 0 || !makeNonBlocking(m_listenFd) ||
        getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        return -1;
    }
    // getsockname reports the port actually bound, which is how a request for port 0 learns the
    // port the kernel picked; on any failure the socket is closed and m_listenFd returns to -1.
    return ntohs(addr.sin_port);
}

void ChatServer::acceptAll() {
    for (;;) {
        sockaddr_in peer{};
        socklen_t len = sizeof(peer);
        const int fd = ::accept4(m_listenFd, reinterpret_cast<sockaddr*>(&peer), &len,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        // The listening socket is non-blocking, so accept fails once no connection is waiting, and
        // that ends this round of accepting.
        if (fd < 0) return;
        if (m_sessions.size() >= kMaxSessions) {
            SimLog("chat refused a connection: %zu already open", m_sessions.size());
            ::close(fd);
            continue;
        }
        const int one = 1;
        // Disables Nagle's algorithm so small frames are written at once instead of being
        // gathered.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        const int id = m_nextId++;
        SimLog("chat #%d connected from port %u", id, unsigned(ntohs(peer.sin_port)));
        m_sessions.push_back(
            std::make_unique<ChatSession>(std::make_unique<ChatConnection>(fd, id), m_config));
    }
}

void ChatServer::closeSession(std::size_t index, const char* why) {
    ChatSession& s = *m_sessions[index];
    SimLog("chat #%d closed: %s (%lld traffic frames sent)", s.connection().id(), why,
           s.trafficFrames());
    // Erasing destroys the session and its connection, closing the socket; every later session
    // moves down one index.
    m_sessions.erase(m_sessions.begin() + static_cast<std::ptrdiff_t>(index));
}

void ChatServer::run(const std::atomic<bool>& stop) {
    std::vector<pollfd> fds;
    while (!stop.load()) {
        const auto now = ChatSession::Clock::now();
        // The wait starts at 10 ms and only shrinks as sessions report their next event, so `stop`
        // is looked at at least that often.
        int timeoutMs = 10;
        for (std::size_t i = 0; i < m_sessions.size();) {
            ChatSession& s = *m_sessions[i];
            if (s.dropDue(now)) {
                closeSession(i, "dropped on purpose (--drop-after)");
                // The index is not advanced, since the next session has moved into slot i.
                continue;
            }
            // Above 1,000 events a second, each wake-up sends every event come due since the last.
            if (const auto next = s.pump(now)) timeoutMs = PollTimeoutMs(now, *next, timeoutMs);
            if (!s.connection().flush()) {
                closeSession(i, "send failed");
                continue;
            }
            ++i;
        }

        fds.clear();
        fds.push_back({m_listenFd, POLLIN, 0});
        for (const auto& s : m_sessions) {
            const short events = POLLIN | (s->connection().pending() ? POLLOUT : 0);
            fds.push_back({s->connection().fd(), events, 0});
        }
        // An interrupted poll just starts another turn; any other poll error ends serving, and the
        // remaining sessions are closed below.
        if (::poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR) break;

        if (fds[0].revents & POLLIN) acceptAll();
        // Sessions accepted just now are not in fds; they are polled on the next turn.
        for (std::size_t f = fds.size() - 1; f >= 1; --f) {
            const std::size_t i = f - 1;
            // Descriptors that reported nothing are skipped.
            if (i >= m_sessions.size() || !fds[f].revents) continue;
            ChatSession& s = *m_sessions[i];
            if (fds[f].revents & (POLLIN | POLLHUP | POLLERR)) {
                const bool open = s.connection().readSocket();
                // Whole messages that arrived before a close are still answered.
                if (!s.handleInput()) {
                    closeSession(i, "bad message");
                    continue;
                }
                if (!open) {
                    closeSession(i, "closed by the client");
                    continue;
                }
            }
            if (!s.connection().flush()) closeSession(i, "send failed");
        }
    }
    // Closing from the last session to the first means each erase removes the tail.
    for (std::size_t i = m_sessions.size(); i > 0; --i) closeSession(i - 1, "server stopping");
}
