#include "fake_chat_server.h"

#include "link/frame.h"
#include "link/msgpack_body.h"
#include "link/variant.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

// Port 0 lets the kernel choose a free port; getsockname afterwards reads the chosen one back so
// port() reports the real number.
LoopbackListener::LoopbackListener() {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(m_fd, 8);
    socklen_t length = sizeof addr;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &length);
    m_port = ntohs(addr.sin_port);
}

LoopbackListener::~LoopbackListener() {
    if (m_fd >= 0) ::close(m_fd);
}

// Polling first turns a quiet socket into -1 after timeoutMs instead of blocking in accept; a
// timeout of 0, as pumpLocked uses, makes this a non-blocking check. A failing accept4 also
// returns -1.
int LoopbackListener::accept(int timeoutMs) {
    pollfd pfd{m_fd, POLLIN, 0};
    if (::poll(&pfd, 1, timeoutMs) <= 0) return -1;
    return ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
}

// Loops until every byte is written, so partial sends are resumed from the advanced offset. EINTR
// retries at once; EAGAIN waits up to 100 ms for the socket to become writable and retries, so
// non-blocking descriptors work too. MSG_NOSIGNAL turns a vanished peer into an error return
// instead of SIGPIPE; any other error or a zero-byte send returns false.
bool LoopbackListener::sendAll(int fd, const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd{fd, POLLOUT, 0};
            ::poll(&pfd, 1, 100);
            continue;
        }
        if (n <= 0) return false;
        at += std::size_t(n);
    }
    return true;
}

// Binds to port 0 to learn a free port, then closes the socket, so nothing listens there and a
// connect to it is refused, as the refused-connect test expects.
int LoopbackListener::unusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    ::close(fd);
    return ntohs(addr.sin_port);
}

FakeChatServer::FakeChatServer() = default;

// m_stop is set before the join so the pump thread leaves its loop after the current round; the
// client is closed only after the join, so the thread can no longer touch the descriptor.
FakeChatServer::~FakeChatServer() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_client >= 0) ::close(m_client);
}

// Each round takes the mutex inside pump() and sleeps outside it, so test-thread calls such as
// sendFrame get a turn. Calling this twice would assign over a joinable std::thread, which ends
// the program through std::terminate.
void FakeChatServer::startThread() {
    m_thread = std::thread([this] {
        while (!m_stop) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

void FakeChatServer::pump() {
    std::lock_guard<std::mutex> lock(m_mutex);
    pumpLocked();
}

// Caller must hold m_mutex.
void FakeChatServer::pumpLocked() {
    // A fresh connection starts with an empty stream and unkeyed ciphers, so leftover bytes or
    // keys from an earlier client never leak into it; m_accepted counts reconnects.
    if (m_client < 0) {
        const int fd = m_listener.accept(0);
        if (fd < 0) return;
        m_client = fd;
        ++m_accepted;
        m_peerClosed = false;
        m_stream.clear();
        m_sendCipher = Rc4();
        m_recvCipher = Rc4();
    }
    // Reads without blocking until the socket reports EAGAIN. Bytes are decrypted before they join
    // m_stream, so the stream holds plaintext; before the key reply the ciphers are unkeyed and
    // bytes pass as received. A zero read (hang-up) or a hard error closes the client and sets
    // m_peerClosed; EINTR just ends this round.
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::recv(m_client, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            if (m_recvCipher.isKeyed()) {
                m_recvCipher.process(reinterpret_cast<std::uint8_t*>(chunk), std::size_t(n));
            }
            m_stream.append(chunk, std::size_t(n));
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            m_peerClosed = true;
            ::close(m_client);
            m_client = -1;
        }
        break;
    }
    // Takes one whole message per iteration while TakeMessage returns 1; any other result ends the
    // loop for this round.
    std::string payload;
    while (talk::TakeMessage(m_stream, payload) == 1) {
        talk::HeadFrame head;
        // A payload shorter than the head is skipped unrecorded. The body is everything after
        // HeadFrame::kSize, kept as received.
        if (!talk::ReadHead(payload.data(), payload.size(), head)) continue;
        Frame frame{head.sid, head.cid, head.flags, payload.substr(talk::HeadFrame::kSize)};
        // Recorded before it is answered, so frames() and count() include every request even when
        // no reply goes out.
        m_frames.push_back(frame);
        handleFrameLocked(frame);
    }
}

void FakeChatServer::handleFrameLocked(const Frame& frame) {
    if (frame.sid != 0x1800) return;
    if (frame.cid == 1) {
        talk::VariantMap reply;
        if (replyWithKey) reply[talk::Variant("key")] = talk::Variant(keyText);
        // The key reply is sent before the ciphers are keyed, so it travels in clear and
        // everything after it, in both directions, is encrypted. Each key byte is the text's byte
        // minus one: keyText "abc" gives 0x60 0x61 0x62. An empty keyText still sends "key" but
        // leaves both ciphers unkeyed; replyWithKey false sends an empty map.
        sendLocked(talk::BuildMessage(0x1800, 1, talk::PackVariantMap(reply)));
        if (replyWithKey && !keyText.empty()) {
            std::string key = keyText;
            for (char& c : key) c = char(static_cast<unsigned char>(c) - 1);
            m_sendCipher.setKey(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
            m_recvCipher.setKey(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
        }
    } else if (frame.cid == 2) {
        // The join reply carries joinResult under "result".
        sendLocked(talk::BuildMessage(0x1800, 2, talk::PackVariantMap({{"result", joinResult}})));
    }
}

// Works on a copy because RC4 rewrites bytes in place and the argument is const. Without a client
// the bytes are dropped.
void FakeChatServer::sendLocked(const std::string& bytes) {
    if (m_client < 0) return;
    std::string out = bytes;
    if (m_sendCipher.isKeyed()) {
        m_sendCipher.process(reinterpret_cast<std::uint8_t*>(out.data()), out.size());
    }
    LoopbackListener::sendAll(m_client, out);
}

void FakeChatServer::sendFrame(std::uint16_t sid, std::uint16_t cid, const std::string& body) {
    std::lock_guard<std::mutex> lock(m_mutex);
    sendLocked(talk::BuildMessage(sid, cid, body));
}

// Sends the bytes without framing, though still through the send cipher.
void FakeChatServer::sendRaw(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    sendLocked(bytes);
}

// Leaves m_peerClosed alone, so clientClosed() reports only a hang-up by the client; the next pump
// accepts a new connection.
void FakeChatServer::closeClient() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_client >= 0) ::close(m_client);
    m_client = -1;
}

// Returns a copy so callers can inspect frames while the pump thread keeps appending.
std::vector<FakeChatServer::Frame> FakeChatServer::frames() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
}

int FakeChatServer::count(std::uint16_t sid, std::uint16_t cid) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const Frame& f : m_frames) n += (f.sid == sid && f.cid == cid) ? 1 : 0;
    return n;
}

bool FakeChatServer::hasClient() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_client >= 0;
}

bool FakeChatServer::clientClosed() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_peerClosed;
}

int FakeChatServer::acceptedCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_accepted;
}

// The path includes the process id so concurrently running test binaries write different files.
StdoutCapture::StdoutCapture()
    : m_path("/tmp/qx_link_stdout_" + std::to_string(::getpid()) + ".txt") {
    // Flushing first sends already-buffered text to the real stdout rather than into the file.
    std::fflush(stdout);
    m_saved = ::dup(1);
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 1);
    ::close(fd);
}

StdoutCapture::~StdoutCapture() { finish(); }

// Rereads the whole file on every call and sees only what has been flushed to descriptor 1.
std::string StdoutCapture::text() const {
    std::ifstream in(m_path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// m_saved is -1 after the first call, so later calls, including the destructor's, return an empty
// string. The flush before dup2 puts the last buffered lines into the file, which is read and then
// deleted.
std::string StdoutCapture::finish() {
    if (m_saved < 0) return std::string();
    std::fflush(stdout);
    ::dup2(m_saved, 1);
    ::close(m_saved);
    m_saved = -1;
    const std::string all = text();
    std::remove(m_path.c_str());
    return all;
}

namespace mp {
namespace {
// Runs the writer against a fresh packer and returns the encoded bytes as a string.
template <class Write>
std::string packed(Write write) {
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> packer(buffer);
    write(packer);
    return std::string(buffer.data(), buffer.size());
}
}  // namespace

// Writes the string header for the length, then the raw bytes.
std::string str(const std::string& text) {
    return packed([&](auto& p) {
        p.pack_str(std::uint32_t(text.size()));
        p.pack_str_body(text.data(), std::uint32_t(text.size()));
    });
}

std::string num(long long value) {
    return packed([&](auto& p) { p.pack_int64(value); });
}

// Emits only the map header; keys and values are appended verbatim in the listed order, so each
// must already be encoded, e.g. mp::str("result") + mp::num(0).
std::string map(std::initializer_list<std::pair<std::string, std::string>> entries) {
    std::string out = packed([&](auto& p) { p.pack_map(std::uint32_t(entries.size())); });
    for (const auto& [key, value] : entries) out += key + value;
    return out;
}

// Emits only the array header; items must already be encoded and are appended in order.
std::string array(std::initializer_list<std::string> items) {
    std::string out = packed([&](auto& p) { p.pack_array(std::uint32_t(items.size())); });
    for (const auto& item : items) out += item;
    return out;
}
}  // namespace mp
