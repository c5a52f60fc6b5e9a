/*
 * Replaces the library's per-connection loop with one that reads through a buffered socket stream.
 * process_and_close_socket() builds one ConnectionStream per connection and reuses it across
 * requests, so bytes of a pipelined next request already read into its buffer are kept. Before
 * each request it waits with waitForNextRequest(). A setup hook, run by the library after the
 * headers, uses ConnectionAsksToClose() to end the loop. The socket is shut down and closed only
 * here, after the last request.
 */
#include "sim/sim_http_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Converts a seconds-plus-microseconds time-out to milliseconds for poll: 2 s and 500000 µs give
// 2500.
int toMs(time_t sec, time_t usec) { return static_cast<int>(sec * 1000 + usec / 1000); }

// Retries poll on EINTR. True only when an event arrived before the time-out; false on time-out or
// any other error.
bool waitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    int n;
    do {
        n = ::poll(&p, 1, timeoutMs);
    } while (n < 0 && errno == EINTR);
    return n > 0;
}

// For a family other than IPv4 or IPv6, ip becomes empty and port is left as it was.
void addressOf(const sockaddr_storage& addr, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(addr);
        ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        port = ntohs(a.sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(addr);
        ::inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
        port = ntohs(a.sin6_port);
    }
    ip = text;
}

// One accepted connection as the library's request parser reads it. Reads are buffered: the
// parser takes the request line and headers a byte at a time.
class ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(int fd, int readTimeoutMs, int writeTimeoutMs)
        : m_fd(fd), m_readTimeoutMs(readTimeoutMs), m_writeTimeoutMs(writeTimeoutMs) {}

    bool is_readable() const override {
        return m_pos < m_end || waitFor(m_fd, POLLIN, m_readTimeoutMs);
    }
    bool is_writable() const override { return waitFor(m_fd, POLLOUT, m_writeTimeoutMs); }

    // Serves from the buffer first and refills it with one recv of up to 4096 bytes only when it
    // is empty. A recv result of 0 (peer closed) or below is passed straight back to the parser.
    ssize_t read(char* ptr, size_t size) override {
        if (m_pos == m_end) {
            if (!is_readable()) return -1;
            ssize_t n;
            do {
                n = ::recv(m_fd, m_buffer, sizeof m_buffer, 0);
            } while (n < 0 && errno == EINTR);
            if (n <= 0) return n;
            m_pos = 0;
            m_end = static_cast<size_t>(n);
        }
        const size_t take = std::min(size, m_end - m_pos);
        std::memcpy(ptr, m_buffer + m_pos, take);
        m_pos += take;
        return static_cast<ssize_t>(take);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n;
        do {
            // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of a
            // SIGPIPE.
            n = ::send(m_fd, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (::getpeername(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            addressOf(addr, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            addressOf(addr, ip, port);
    }
    socket_t socket() const override { return m_fd; }

    // Whether bytes of a next request already wait in the buffer.
    bool hasBuffered() const { return m_pos < m_end; }

private:
    int m_fd;
    int m_readTimeoutMs;
    int m_writeTimeoutMs;
    char m_buffer[4096];
    size_t m_pos = 0;
    size_t m_end = 0;
};

}  // namespace

// Each comma-separated option is trimmed of spaces and tabs, then lowercased and compared with
// "close". "keep-alive, Close" matches on its second option; an empty value matches nothing.
bool ConnectionAsksToClose(const std::string& value) {
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find(',', start);
        if (end == std::string::npos) end = value.size();
        size_t a = start;
        size_t b = end;
        while (a < b && (value[a] == ' ' || value[a] == '\t')) ++a;
        while (b > a && (value[b - 1] == ' ' || value[b - 1] == '\t')) --b;
        static const char kClose[] = "close";
        if (b - a == sizeof kClose - 1 &&
            std::equal(value.begin() + static_cast<std::ptrdiff_t>(a),
                       value.begin() + static_cast<std::ptrdiff_t>(b), kClose, [](char x, char y) {
                           return std::tolower(static_cast<unsigned char>(x)) == y;
                       }))
            return true;
        start = end + 1;
    }
    return false;
}

bool SimHttpServer::waitForNextRequest(socket_t sock) const {
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so the wait never exceeds keep_alive_timeout_sec_ however many
    // 100 ms slices it takes.
    const Clock::time_point end = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    // Short slices, so a stopping server is noticed while a client idles.
    while (svr_sock_ != INVALID_SOCKET) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{sock, POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
        if (n > 0) return true;  // data, or the client's end of stream for the parser to see
        if (n < 0 && errno != EINTR) return false;
    }
    return false;
}

bool SimHttpServer::process_and_close_socket(socket_t sock) {
    ConnectionStream stream(sock, toMs(read_timeout_sec_, read_timeout_usec_),
                            toMs(write_timeout_sec_, write_timeout_usec_));
    bool ok = false;
    for (size_t left = keep_alive_max_count_; left > 0; --left) {
        // Bytes already in the stream's buffer belong to a pipelined request that poll on the
        // socket would not report, so the wait is skipped for them.
        if (!stream.hasBuffered() && !waitForNextRequest(sock)) break;
        bool closeAsked = false;
        bool closed = false;
        // Runs on this thread once the request's headers are read, before routing; the answer
        // then carries "Connection: close" as well.
        const auto setup = [&closeAsked](httplib::Request& req) {
            if (!ConnectionAsksToClose(req.get_header_value("Connection"))) return;
            closeAsked = true;
            req.headers.erase("Connection");
            req.headers.emplace("Connection", "close");
        };
        // The second argument is true only for the last request keep_alive_max_count_ allows, so
        // process_request is told no further one will be read.
        ok = process_request(stream, left == 1, closed, setup);
        if (!ok || closed || closeAsked) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}
