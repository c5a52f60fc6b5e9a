/*
 * Implements the locked, non-blocking TCP client. connect() resolves the target and opens a
 * non-blocking socket; each later process() call advances the connect by polling for writability,
 * and once connected it flushes the send queue and drains the socket into the receive queue. Each
 * outgoing message gets a 4-byte little-endian length prefix that counts itself, and the prefix
 * and payload both pass through the send cipher when it is keyed; incoming bytes pass through the
 * receive cipher before they are queued. peek(), recv() and dropEmptyMessage() take complete
 * messages off the receive queue by that prefix. Every public method holds m_mutex and calls the
 * *Locked helpers, which expect it to be held.
 */
#include "link/tcp_client.h"

#include "link/frame.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool isDottedHost(const char* host) {
    if (!*host) return false;
    for (const char* p = host; *p; ++p) {
        if (!((*p >= '0' && *p <= '9') || *p == '.')) return false;
    }
    return true;
}

// IPv4 only, as the chat servers are.
bool resolve(const char* host, int port, sockaddr_in& out) {
    // Family and port are filled in before any check, so on every false return sin_addr is left
    // zeroed.
    std::memset(&out, 0, sizeof out);
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<std::uint16_t>(port));
    if (!host) return false;
    if (isDottedHost(host)) return inet_pton(AF_INET, host, &out.sin_addr) == 1;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Only the first IPv4 entry of the lookup is used, and the list is freed once a lookup has
    // succeeded, whether or not an entry matched.
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
    bool ok = false;
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            out.sin_addr = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
            ok = true;
            break;
        }
    }
    freeaddrinfo(found);
    return ok;
}

// Little-endian decode: the bytes 0E 00 00 00 give 14.
std::uint32_t readLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

bool EnableDeadPeerDetection(int socket) {
    // A server that vanishes without a FIN (power loss, a dropped route) would otherwise leave
    // the link waiting for hours: idle probes and a bound on unacknowledged data make the socket
    // fail within about a minute, and the reconnect path runs.
    const int on = 1;
    const int idle = kKeepAliveIdleSeconds;
    const int interval = kKeepAliveIntervalSeconds;
    const int count = kKeepAliveProbes;
    const unsigned userTimeout = kUnacknowledgedTimeoutMs;
    // Putting "&& ok" after each call keeps every later setsockopt running after one is refused;
    // ok ends false if any was refused, and the socket stays usable either way.
    bool ok = ::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0;
    ok = ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) == 0 && ok;
    ok = ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) == 0 && ok;
    ok = ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count) == 0 && ok;
    ok = ::setsockopt(socket, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof userTimeout) ==
             0 &&
         ok;
    return ok;
}

// m_scratch serves as the recv buffer and as cipher output; it lives as long as the client and is
// freed only after the socket is closed.
CTcpClient::CTcpClient() : m_scratch(new std::uint8_t[kScratchSize]) {}

CTcpClient::~CTcpClient() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        closeLocked();
    }
    delete[] m_scratch;
}

// The error fields are cleared and the target resolved before any open socket is closed. The state
// ends as kConnecting even when resolution or socket() failed, so the failure is reported by the
// next process() call and not here.
int CTcpClient::connect(const char* host, int port) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_errorKind = kErrorNone;
    m_lastOsError = 0;
    m_resolved = resolve(host, port, m_target);
    if (m_state != kClosed) closeLocked();
    m_connectStep = 0;
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_socket < 0) {
        m_lastOsError = errno;
        m_errorKind = kErrorSocket;
    } else {
        const int on = 1;
        ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        EnableDeadPeerDetection(m_socket);
        // An unresolved target leaves m_connectStep at 0, and process() then turns it into
        // kErrorConnect.
        if (m_resolved) connectStepLocked();
    }
    // The queues and both keys are cleared on every connect, so nothing queued or keyed for an
    // earlier connection reaches the new one; a key has to be set again after connecting.
    m_sendQueue.clear();
    m_recvQueue.clear();
    m_sendCipher.setKey(nullptr, 0);
    m_recvCipher.setKey(nullptr, 0);
    m_state = kConnecting;
    return 0;
}

// Step 1 starts the connect, step 2 waits for the socket to become writable.
bool CTcpClient::connectStepLocked() {
    if (m_connectStep == 0) {
        if (::connect(m_socket, reinterpret_cast<const sockaddr*>(&m_target), sizeof m_target) ==
            0) {
            m_connectStep = 1;
        } else if (errno == EINPROGRESS || errno == EAGAIN) {
            m_connectStep = 1;
        } else {
            m_lastOsError = errno;
            m_connectStep = -1;
            return false;
        }
    }
    return m_connectStep == 1;
}

void CTcpClient::process() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state == kConnecting) {
        if (m_socket < 0) {
            closeLocked();
            return;
        }
        if (!m_resolved || !connectStepLocked()) {
            m_errorKind = kErrorConnect;
            closeLocked();
            return;
        }
        // A zero timeout never blocks the link thread; ready == 0 means the connect is still
        // pending, and the state stays kConnecting for the next tick.
        pollfd pfd{m_socket, POLLOUT, 0};
        const int ready = ::poll(&pfd, 1, 0);
        if (ready < 0) {
            m_lastOsError = errno;
            m_errorKind = kErrorConnect;
            closeLocked();
            return;
        }
        if (ready == 0) return;
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0 || (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            m_lastOsError = error;
            m_errorKind = kErrorConnect;
            closeLocked();
            return;
        }
        if (!(pfd.revents & POLLOUT)) return;
        // Falls through, so the first flush and drain happen in the same call that completes the
        // connect.
        m_state = kConnected;
    }
    if (m_state == kConnected) {
        // A send failure skips the drain. The error kind set by the failing helper tells an error
        // from a peer close, which leaves kErrorNone.
        if (!flushLocked() || !drainLocked()) closeLocked();
    }
}

bool CTcpClient::flushLocked() {
    // Sends from the contiguous front of the ring. A partial send drops only the bytes written and
    // loops for the rest; EAGAIN leaves the remainder for the next process() call, and EINTR
    // retries at once.
    while (m_sendQueue.used() > 0) {
        std::size_t contiguous = 0;
        const char* front = m_sendQueue.front(&contiguous);
        // MSG_NOSIGNAL keeps a write to a closed peer from raising SIGPIPE; the send fails
        // instead, and the failure becomes kErrorSend.
        const ssize_t sent = ::send(m_socket, front, contiguous, MSG_NOSIGNAL);
        if (sent == 0) {
            m_lastOsError = 0;
            m_errorKind = kErrorSend;
            return false;
        }
        if (sent < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
            if (errno == EINTR) continue;
            m_lastOsError = errno;
            m_errorKind = kErrorSend;
            return false;
        }
        m_sendQueue.drop(static_cast<std::size_t>(sent));
    }
    return true;
}

bool CTcpClient::drainLocked() {
    for (;;) {
        // Reads until the socket would block, so one call takes everything already arrived, at
        // most 65,536 bytes per recv.
        const ssize_t got = ::recv(m_socket, m_scratch, kScratchSize, 0);
        // A return of 0 is the peer's orderly shutdown, reported as false with kErrorNone.
        if (got == 0) {
            m_lastOsError = 0;
            m_errorKind = kErrorNone;
            return false;
        }
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
            if (errno == EINTR) continue;
            m_lastOsError = errno;
            m_errorKind = kErrorRecv;
            return false;
        }
        acceptLocked(m_scratch, static_cast<std::size_t>(got));
    }
}

// Unkeyed bytes are queued as they are. Bytes already in m_scratch, from drainLocked, are
// deciphered in place; bytes from elsewhere are deciphered into m_scratch in chunks of at most
// kScratchSize, so 100,000 bytes go as 65,536 and then 34,464. RC4 is a stream cipher, so bytes
// must be accepted in stream order.
void CTcpClient::acceptLocked(const std::uint8_t* data, std::size_t n) {
    if (!m_recvCipher.isKeyed()) {
        m_recvQueue.write(data, n);
        return;
    }
    if (data == m_scratch) {
        m_recvCipher.process(m_scratch, n);
        m_recvQueue.write(m_scratch, n);
        return;
    }
    while (n > 0) {
        const std::size_t chunk = std::min(n, kScratchSize);
        m_recvCipher.process(data, m_scratch, chunk);
        m_recvQueue.write(m_scratch, chunk);
        data += chunk;
        n -= chunk;
    }
}

void CTcpClient::acceptReceived(const void* data, std::size_t n) {
    std::lock_guard<std::mutex> lock(m_mutex);
    acceptLocked(static_cast<const std::uint8_t*>(data), n);
}

int CTcpClient::send(const void* payload, std::size_t n) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state != kConnected) return kNotConnected;
    // The prefix counts itself: a 10-byte payload gets length 14, sent as 0E 00 00 00, which is
    // the rule peek and recv read back.
    const std::uint32_t length = static_cast<std::uint32_t>(n + 4);
    std::uint8_t prefix[4] = {
        static_cast<std::uint8_t>(length & 0xFF), static_cast<std::uint8_t>((length >> 8) & 0xFF),
        static_cast<std::uint8_t>((length >> 16) & 0xFF), static_cast<std::uint8_t>(length >> 24)};
    if (!m_sendCipher.isKeyed()) {
        m_sendQueue.write(prefix, 4);
        m_sendQueue.write(payload, n);
        return 0;
    }
    // The prefix is enciphered in the same keystream as its payload, so the receiver must decipher
    // before reading lengths, as acceptLocked does on arrival.
    m_sendCipher.process(prefix, 4);
    m_sendQueue.write(prefix, 4);
    const auto* in = static_cast<const std::uint8_t*>(payload);
    while (n > 0) {
        const std::size_t chunk = std::min(n, kScratchSize);
        m_sendCipher.process(in, m_scratch, chunk);
        m_sendQueue.write(m_scratch, chunk);
        in += chunk;
        n -= chunk;
    }
    return 0;
}

// Looks at the first four queued bytes without removing them; the 64-bit result keeps every 32-bit
// prefix positive, so -1 can mean that the prefix has not fully arrived.
std::int64_t CTcpClient::bufferedPrefixLocked() const {
    std::uint8_t prefix[4];
    if (m_recvQueue.peek(prefix, 4) < 4) return -1;
    return readLe32(prefix);
}

// Example: with prefix 14 and only 9 bytes queued, the result is 0; once 14 bytes are queued, it
// is 10. A complete message with prefix 4 also gives 0, which dropEmptyMessage handles.
int CTcpClient::peek() {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::int64_t length = bufferedPrefixLocked();
    if (length < 0) return 0;
    if (length < 4 || length > talk::kMaxMessageLength) return -1;
    if (m_recvQueue.used() < static_cast<std::size_t>(length)) return 0;
    return static_cast<int>(length - 4);
}

int CTcpClient::recv(void* buffer, std::size_t capacity) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::int64_t length = bufferedPrefixLocked();
    if (length < 0) return kNoMessage;
    // Unlike peek, an invalid prefix closes the connection here, because no later message boundary
    // can be found behind it; the bytes stay queued.
    if (length < 4 || length > talk::kMaxMessageLength) {
        closeLocked();
        return kInvalidPrefix;
    }
    if (m_recvQueue.used() < static_cast<std::size_t>(length)) return kNoMessage;
    const std::size_t payload = static_cast<std::size_t>(length - 4);
    // Capacity is checked before anything is dropped, so kBufferTooSmall leaves the whole message
    // in place for a retry with a larger buffer.
    if (payload > capacity) return kBufferTooSmall;
    // The prefix is dropped and exactly the payload is read, so the queue then starts at the next
    // message's prefix.
    m_recvQueue.drop(4);
    m_recvQueue.read(buffer, payload);
    return static_cast<int>(payload);
}

// Removes only a complete message whose prefix is 4, where the four prefix bytes are the whole
// message; anything else stays for recv.
bool CTcpClient::dropEmptyMessage() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (bufferedPrefixLocked() != 4) return false;
    m_recvQueue.drop(4);
    return true;
}

void CTcpClient::close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    closeLocked();
}

// Can be called on a closed client, since the socket is closed only while open. The queues and
// error fields are kept, so errorKind() still tells why, and received bytes stay readable through
// recv.
void CTcpClient::closeLocked() {
    if (m_socket >= 0) ::close(m_socket);
    m_socket = -1;
    m_connectStep = 0;
    m_sendCipher.setKey(nullptr, 0);
    m_recvCipher.setKey(nullptr, 0);
    m_state = kClosed;
}

// Each Rc4 is keyed on its own, so the two directions keep separate keystreams from the same key.
// Bytes queued before the call keep the form they had.
void CTcpClient::setKeys(const void* key, std::size_t length) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sendCipher.setKey(static_cast<const std::uint8_t*>(key), length);
    m_recvCipher.setKey(static_cast<const std::uint8_t*>(key), length);
}

int CTcpClient::state() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

int CTcpClient::lastOsError() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastOsError;
}

int CTcpClient::errorKind() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_errorKind;
}

std::size_t CTcpClient::pendingSend() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sendQueue.used();
}

std::size_t CTcpClient::pendingRecv() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_recvQueue.used();
}
