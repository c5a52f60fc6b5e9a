/*
 * Each request is recorded in m_seen and answered from m_routes, both guarded by m_mutex because
 * route(), seen() and count() run on the test's thread while run() serves connections on the
 * server thread. run() polls the listening socket and every open client and gathers bytes until a
 * blank line ends the headers. It then hands the request to answer(), which reads the path and
 * Authorization header, picks the route or a 404, and either writes the reply or leaves the
 * connection open.
 */
#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 and a free port, for forcing the faults a real service
// would not show on demand: fixed answers by path, error statuses, and a path that accepts the
// request and never answers. One thread; every answer closes its connection.

#include <arpa/inet.h>
#include <atomic>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class LoopbackHttpServer {
public:
    struct Answer {
        int status = 200;
        std::string body;
        bool hang = false;  // read the request, then say nothing
    };
    struct Seen {
        std::string path;
        std::string authorization;  // the Authorization header's value, empty when absent
    };

    LoopbackHttpServer() {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel choose a free port; getsockname then reads back which one, so
        // several servers can run at once.
        addr.sin_port = 0;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_listen, 16);
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // The thread starts last, after the socket and port are ready, since run() uses them at
        // once.
        m_thread = std::thread([this] { run(); });
    }
    ~LoopbackHttpServer() {
        // run() sees the flag within one 20 ms poll timeout, so the join waits about that long
        // plus the current pass.
        m_quit = true;
        m_thread.join();
        // Sockets still open here are the hanging ones and any whose client never closed.
        for (const Client& c : m_clients) ::close(c.fd);
        ::close(m_listen);
    }

    int port() const { return m_port; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    void route(const std::string& path, Answer answer) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_routes[path] = std::move(answer);
    }
    std::vector<Seen> seen() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }
    int count(const std::string& path) const {
        int n = 0;
        for (const Seen& s : seen()) n += s.path == path ? 1 : 0;
        return n;
    }

private:
    struct Client {
        int fd;
        std::string in;
        // Set once the header block is complete, so further bytes on the connection never trigger
        // a second answer.
        bool answered = false;
    };

    void run() {
        while (!m_quit) {
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
            // fds[i] matches m_clients[i - 1]; a client accepted below is appended after these
            // entries, so the mapping holds for this pass and the new client is polled from the
            // next pass on.
            for (const Client& c : m_clients) fds.push_back({c.fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                const int fd = ::accept(m_listen, nullptr, nullptr);
                if (fd >= 0) m_clients.push_back({fd, {}});
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                Client& c = m_clients[i - 1];
                char buf[4096];
                const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
                // Zero means the peer closed and a negative value an error; either way the socket
                // is closed and marked -1 for removal.
                if (n <= 0) {
                    ::close(c.fd);
                    c.fd = -1;
                    continue;
                }
                c.in.append(buf, static_cast<std::size_t>(n));
                if (!c.answered && c.in.find("\r\n\r\n") != std::string::npos) {
                    c.answered = true;
                    if (answer(c.fd, c.in)) {
                        ::close(c.fd);
                        c.fd = -1;
                    }
                }
            }
            // Closed clients are dropped after the loop, not during it, where removal would shift
            // the indices that tie fds to m_clients.
            std::vector<Client> open;
            for (const Client& c : m_clients) {
                if (c.fd >= 0) open.push_back(c);
            }
            m_clients.swap(open);
        }
    }

    // Returns whether the connection is done with.
    bool answer(int fd, const std::string& request) {
        const std::size_t sp1 = request.find(' ');
        const std::size_t sp2 = request.find(' ', sp1 + 1);
        Seen s;
        // For GET /a?b HTTP/1.1, sp1 is 3 and sp2 is 8, giving the path /a?b with its query,
        // matched exactly against route keys.
        s.path = request.substr(sp1 + 1, sp2 - sp1 - 1);
        const std::size_t auth = request.find("\r\nAuthorization: ");
        if (auth != std::string::npos) {
            // 17 is the length of the CRLF plus "Authorization: "; the match is case-sensitive, so
            // only that spelling is recorded.
            const std::size_t from = auth + 17;
            s.authorization = request.substr(from, request.find("\r\n", from) - from);
        }
        // Unrouted paths get 404; the request is recorded before the lookup, so hanging requests
        // are counted too.
        Answer a{404, "not found", false};
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_seen.push_back(s);
            const auto it = m_routes.find(s.path);
            if (it != m_routes.end()) a = it->second;
        }
        // Returning false keeps the socket open and polled, so the client waits until it gives up
        // or the server is destroyed.
        if (a.hang) return false;
        const std::string head = "HTTP/1.1 " + std::to_string(a.status) +
                                 " X\r\nContent-Length: " + std::to_string(a.body.size()) +
                                 "\r\nConnection: close\r\n\r\n";
        const std::string all = head + a.body;
        std::size_t sent = 0;
        while (sent < all.size()) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE;
            // a failed send abandons the rest of the reply.
            const ssize_t n = ::send(fd, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
    std::vector<Client> m_clients;  // server thread only
    mutable std::mutex m_mutex;
    std::map<std::string, Answer> m_routes;
    std::vector<Seen> m_seen;
};
