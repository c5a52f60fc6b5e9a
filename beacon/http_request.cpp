/*
 * Parses a plain http URL into host, port and path, builds the fixed GET or POST text, and drives
 * one exchange over a non-blocking socket. Get and Post resolve the host and start the connect at
 * once. The caller then calls step() repeatedly: it waits for the connect to finish, pushes out as
 * much of the request as the socket takes, then drains whatever answer bytes are waiting. The
 * answer head is gathered up to its blank line only to learn a Content-Length, so the exchange can
 * end without the server closing; the body itself is counted, not kept. Two timers, one from
 * construction and one from the last byte moved, turn a silent peer into Failed.
 */
#include "beacon/http_request.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace beacon {

namespace {

// A server that accepts and then never answers would otherwise hold the sender's thread, and
// every report queued behind it, for the rest of the run.
constexpr auto kConnectTimeout = std::chrono::seconds(10);
constexpr auto kStallTimeout = std::chrono::seconds(30);
constexpr std::size_t kMaxHead = 64 * 1024;

// Lower-cases only the letters of a, so b must already be lower case: "HTTP" matches "http", but
// "http" never matches "HTTP".
bool equalsNoCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != b[i]) return false;
    }
    return true;
}

// Takes the first IPv4 address getaddrinfo returns, so the lookup blocks here, in Get or Post, not
// in step(). The connect is non-blocking and EINPROGRESS counts as success, so the returned
// descriptor may still be connecting and step() must check it before sending. Returns -1 when the
// lookup, the socket or the immediate connect fails.
int connectTo(const HttpTarget& target) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(target.host.c_str(), nullptr, &hints, &found) != 0 || !found) return -1;
    sockaddr_in addr{};
    std::memcpy(&addr, found->ai_addr, sizeof(addr));
    freeaddrinfo(found);
    // The port is set after the copy because the lookup was made with no service, which leaves
    // sin_port zero.
    addr.sin_port = htons(target.port);

    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 &&
        errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool ParseHttpUrl(const std::string& url, HttpTarget* target) {
    for (unsigned char ch : url) {
        if (ch <= 0x20 || ch == 0x7F) return false;
    }
    std::string rest = url;
    // Only the first "://" is looked at; without it the whole URL is taken as host and path, and
    // the scheme check is skipped.
    const std::size_t scheme = url.find("://");
    if (scheme != std::string::npos) {
        if (!equalsNoCase(url.substr(0, scheme), "http")) return false;
        rest = url.substr(scheme + 3);
    }
    const std::size_t pathAt = rest.find_first_of("/?");
    std::string hostPart = rest.substr(0, pathAt);
    HttpTarget t;
    if (pathAt == std::string::npos)
        t.path = "/";
    else if (rest[pathAt] == '?')
        t.path = "/" + rest.substr(pathAt);
    else
        t.path = rest.substr(pathAt);

    const std::size_t colon = hostPart.find(':');
    t.host = hostPart.substr(0, colon);
    if (t.host.empty()) return false;
    if (colon != std::string::npos) {
        const std::string portText = hostPart.substr(colon + 1);
        // At most five digits keeps the accumulator far from overflow before the 1..65535 range
        // check, which then refuses "0" and "99999".
        if (portText.empty() || portText.size() > 5) return false;
        unsigned long port = 0;
        for (char ch : portText) {
            if (ch < '0' || ch > '9') return false;
            port = port * 10 + static_cast<unsigned long>(ch - '0');
        }
        if (port == 0 || port > 65535) return false;
        t.port = static_cast<std::uint16_t>(port);
    }
    // An explicit ":80" still gives a bare host line, since only the parsed number is compared.
    t.hostLine = t.port == 80 ? t.host : t.host + ":" + std::to_string(t.port);
    *target = std::move(t);
    return true;
}

// Connection: Close makes the server end the stream after the answer, which step() accepts as the
// end when no Content-Length was read.
std::string BuildGetRequest(const HttpTarget& target) {
    return "GET " + target.path + " HTTP/1.1\r\nHost: " + target.hostLine +
           "\r\nUser-Agent: Mozilla/4.0 (ineturl)\r\nConnection: Close\r\n\r\n";
}

std::string BuildPostRequest(const HttpTarget& target, const std::string& body) {
    return "POST " + target.path + " HTTP/1.1\r\nHost: " + target.hostLine +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: Close\r\n\r\n" +
           body;
}

// Get and Post differ only in the request text; the object takes the still-connecting descriptor
// and closes it in its destructor.
std::unique_ptr<HttpRequest> HttpRequest::Get(const std::string& url) {
    HttpTarget target;
    if (!ParseHttpUrl(url, &target)) return nullptr;
    const int fd = connectTo(target);
    if (fd < 0) return nullptr;
    return std::unique_ptr<HttpRequest>(new HttpRequest(fd, BuildGetRequest(target)));
}

std::unique_ptr<HttpRequest> HttpRequest::Post(const std::string& url, const std::string& body) {
    HttpTarget target;
    if (!ParseHttpUrl(url, &target)) return nullptr;
    const int fd = connectTo(target);
    if (fd < 0) return nullptr;
    return std::unique_ptr<HttpRequest>(new HttpRequest(fd, BuildPostRequest(target, body)));
}

// Both timers start here; the connect limit is measured from m_started only.
HttpRequest::HttpRequest(int fd, std::string request)
    : m_fd(fd),
      m_request(std::move(request)),
      m_started(std::chrono::steady_clock::now()),
      m_lastProgress(m_started) {}

HttpRequest::~HttpRequest() { close(m_fd); }

// Stays false while no usable Content-Length was found (m_contentLength still -1), so such answers
// end only when the peer closes.
bool HttpRequest::answerComplete() const {
    return m_headDone && m_contentLength >= 0 && m_bodyRead >= m_contentLength;
}

// Each call moves through connect, send and receive in that order and stops at the first phase the
// socket cannot advance; the next call resumes there.
HttpRequest::Step HttpRequest::step() {
    const auto now = std::chrono::steady_clock::now();
    if (!m_connected) {
        pollfd p{m_fd, POLLOUT, 0};
        // A zero poll time keeps the call from blocking; until the socket turns writable, the only
        // way out is the 10-second connect limit.
        const int n = poll(&p, 1, 0);
        if (n < 0) return Step::Failed;
        if (n == 0) return now - m_started > kConnectTimeout ? Step::Failed : Step::Pending;
        int err = 0;
        socklen_t len = sizeof(err);
        // Writability alone does not mean success: SO_ERROR carries the connect's result, such as
        // a refused connection.
        if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            return Step::Failed;
        }
        m_connected = true;
        m_lastProgress = now;
    }
    bool progressed = false;
    while (m_sent < m_request.size()) {
        const ssize_t n =
            send(m_fd, m_request.data() + m_sent, m_request.size() - m_sent, MSG_NOSIGNAL);
        if (n > 0) {
            m_sent += static_cast<std::size_t>(n);
            progressed = true;
            continue;
        }
        // A full send buffer only ends this call's sending; send returning 0 or any other error
        // fails the request.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
        return Step::Failed;
    }
    // Reading starts only after the whole request is out.
    if (m_sent == m_request.size()) {
        char buf[4096];
        for (;;) {
            const ssize_t n = recv(m_fd, buf, sizeof(buf), 0);
            // The peer closing is the normal end when no length was known, but before a complete
            // head it is a failure.
            if (n == 0) return m_headDone ? Step::Done : Step::Failed;
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) break;
                return Step::Failed;
            }
            progressed = true;
            std::size_t used = 0;
            if (!m_headDone) {
                m_head.append(buf, static_cast<std::size_t>(n));
                const std::size_t end = m_head.find("\r\n\r\n");
                if (end == std::string::npos) {
                    // Caps the memory spent on a head with no blank line at 64 KiB plus one read.
                    if (m_head.size() > kMaxHead) return Step::Failed;
                    continue;
                }
                m_headDone = true;
                // Bytes after the blank line are body: a 100-byte head buffer whose "\r\n\r\n"
                // starts at offset 60 gives 100 - 64 = 36 body bytes.
                m_bodyRead = static_cast<long long>(m_head.size() - (end + 4));
                // Marks this read as already counted, so the body count below does not add the
                // whole read again.
                used = static_cast<std::size_t>(n);
                // Content-Length lets us stop without waiting for the server to close.
                std::string lower = m_head.substr(0, end + 2);
                for (char& c : lower) {
                    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
                }
                // Any Transfer-Encoding header disables the length, leaving the peer's close as
                // the end. Searching from "\r\n" never matches the status line, and the head is
                // cut after the last header's CRLF so that header still matches.
                const bool chunked = lower.find("\r\ntransfer-encoding:") != std::string::npos;
                const std::size_t cl = lower.find("\r\ncontent-length:");
                if (!chunked && cl != std::string::npos) {
                    // 17 is the length of "\r\ncontent-length:". strtoll skips spaces after the
                    // colon and stops at the CR.
                    m_contentLength = std::strtoll(lower.c_str() + cl + 17, nullptr, 10);
                }
                m_head.clear();
            }
            if (used == 0) m_bodyRead += n;
            if (answerComplete()) return Step::Done;
        }
    }
    // Any byte moved in either direction resets the stall timer; a call with no progress fails
    // once 30 seconds have passed since the last.
    if (progressed)
        m_lastProgress = now;
    else if (now - m_lastProgress > kStallTimeout)
        return Step::Failed;
    return Step::Pending;
}

}  // namespace beacon
