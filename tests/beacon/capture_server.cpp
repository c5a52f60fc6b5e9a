/*
 * Runs a loopback HTTP server on one background thread that polls a wake pipe, the listening
 * socket and every open connection. Each connection's bytes build up until requestComplete reports
 * a whole request. The request is then stored under the mutex, waiters in waitForRequests are
 * woken, and the connection is answered and closed unless hang mode is on. start must succeed
 * before stop can end the thread: stop writes to the pipe, joins, then closes the descriptors. The
 * server thread alone updates the counters; clear resets them along with the stored requests.
 */
#include "tests/beacon/capture_server.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A request is complete once its head has ended and Content-Length bytes of body followed.
bool requestComplete(const std::string& data) {
    // Without the blank line that ends the head, no request can be complete yet.
    const std::size_t end = data.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    std::size_t length = 0;
    // The leading CRLF ties the match to the start of a header line, and only a header inside the
    // head counts; 18 skips exactly that search text. Example: "POST / HTTP/1.1\r\nContent-Length:
    // 2\r\n\r\nok" has end 34, so it is complete at 34+4+2 = 40 bytes. With no such header the
    // length stays 0, so a GET is complete at its blank line.
    const std::size_t cl = data.find("\r\nContent-Length: ");
    if (cl != std::string::npos && cl < end)
        length = std::strtoul(data.c_str() + cl + 18, nullptr, 10);
    return data.size() >= end + 4 + length;
}

}  // namespace

bool CaptureServer::start() {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname reads back into m_port.
    addr.sin_port = 0;
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) return false;
    if (listen(m_listen, 64) != 0) return false;
    socklen_t len = sizeof(addr);
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    if (pipe(m_wake) != 0) return false;
    // The thread starts last, so run only ever sees a bound socket and an open pipe.
    m_thread = std::thread([this] { run(); });
    return true;
}

void CaptureServer::stop() {
    // Guards against running stop twice, once explicitly and once from the destructor, and against
    // running it before start.
    if (!m_thread.joinable()) return;
    const char byte = 0;
    (void)!write(m_wake[1], &byte, 1);
    m_thread.join();
    // Descriptors are closed only after the join, so the thread never polls a closed descriptor.
    close(m_listen);
    close(m_wake[0]);
    close(m_wake[1]);
}

void CaptureServer::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
    m_accepted = 0;
    m_maxConcurrent = 0;
    m_closedByPeer = 0;
}

std::vector<std::string> CaptureServer::requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

bool CaptureServer::waitForRequests(std::size_t n, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return m_requests.size() >= n; });
}

void CaptureServer::run() {
    struct Conn {
        std::string data;
        bool answered = false;
    };
    std::map<int, Conn> conns;
    for (;;) {
        // The list is rebuilt on every pass. Slots 0 and 1 are fixed, and slots from 2 on follow
        // conns at build time. A connection accepted in this pass is first polled on the next one.
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        for (const auto& c : conns) fds.push_back({c.first, POLLIN, 0});
        // A failed poll, for example one interrupted by a signal, is simply retried.
        if (poll(fds.data(), fds.size(), -1) < 0) continue;
        // The wake pipe wins over everything else, even when other descriptors have events
        // pending.
        if (fds[0].revents) break;
        if (fds[1].revents & POLLIN) {
            const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                conns[fd];
                ++m_accepted;
                // The peak includes the new connection: with two already open, it records 3.
                if (static_cast<int>(conns.size()) > m_maxConcurrent) {
                    m_maxConcurrent = static_cast<int>(conns.size());
                }
            }
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            const int fd = fds[i].fd;
            Conn& c = conns[fd];
            char buf[65536];
            const ssize_t n = recv(fd, buf, sizeof(buf), 0);
            // Zero means the client closed and a negative value means an error. Either one counts
            // as closed by peer only when no answer was sent, which in hang mode is every
            // connection.
            if (n <= 0) {
                if (!c.answered) ++m_closedByPeer;
                close(fd);
                conns.erase(fd);
                continue;
            }
            c.data.append(buf, static_cast<std::size_t>(n));
            if (c.answered || !requestComplete(c.data)) continue;
            {
                // Only the push is held under the lock; waiters are notified after it is released.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(c.data);
            }
            m_cond.notify_all();
            // In hang mode the request is recorded but left unanswered and open, so only the
            // client can close it.
            if (m_hang) continue;
            static const char kAnswer[] =
                "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
            (void)!send(fd, kAnswer, sizeof(kAnswer) - 1, MSG_NOSIGNAL);
            c.answered = true;
            close(fd);
            conns.erase(fd);
        }
    }
    for (const auto& c : conns) close(c.first);
}

std::string RequestTarget(const std::string& request) {
    // Takes the text between the first two spaces of the request line. For example, "GET /query?x
    // HTTP/1.1" gives "/query?x". With fewer than two spaces the result is empty.
    const std::size_t sp = request.find(' ');
    const std::size_t sp2 = request.find(' ', sp + 1);
    if (sp == std::string::npos || sp2 == std::string::npos) return std::string();
    return request.substr(sp + 1, sp2 - sp - 1);
}

std::string RequestBody(const std::string& request) {
    const std::size_t end = request.find("\r\n\r\n");
    // Returns everything after the blank line, or an empty string when the head never ended.
    return end == std::string::npos ? std::string() : request.substr(end + 4);
}
