#include "sim/chat_connection.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

ChatConnection::ChatConnection(int fd, int id)
    : m_fd(fd), m_id(id), m_acceptedAt(std::chrono::steady_clock::now()) {}

ChatConnection::~ChatConnection() { ::close(m_fd); }

void ChatConnection::setKey(const std::string& key) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(key.data());
    m_rx.setKey(bytes, key.size());
    m_tx.setKey(bytes, key.size());
}

bool ChatConnection::readSocket() {
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::recv(m_fd, chunk, sizeof(chunk), 0);
        if (n > 0) {
            if (m_rx.isKeyed())
                m_rx.process(reinterpret_cast<std::uint8_t*>(chunk), std::size_t(n));
            m_in.append(chunk, static_cast<std::size_t>(n));
            // A client that floods requests is cut off rather than buffered without end.
            if (m_in.size() > 4 * kMaxMessage) return false;
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

int ChatConnection::nextMessage(std::string* message) {
    if (m_in.size() < 4) return 0;
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= std::uint32_t(static_cast<unsigned char>(m_in[i])) << (8 * i);
    if (length < 4 || length > kMaxMessage) return -1;
    if (m_in.size() < length) return 0;
    message->assign(m_in, 4, length - 4);
    m_in.erase(0, length);
    return 1;
}

void ChatConnection::send(const std::string& message) {
    const std::uint32_t length = static_cast<std::uint32_t>(message.size() + 4);
    std::string wire;
    wire.reserve(length);
    for (int i = 0; i < 4; ++i) wire.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    wire += message;
    sendRaw(wire);
}

void ChatConnection::sendRaw(const std::string& bytes) {
    const std::size_t start = m_out.size();
    m_out += bytes;
    if (m_tx.isKeyed())
        m_tx.process(reinterpret_cast<std::uint8_t*>(m_out.data() + start), bytes.size());
}

bool ChatConnection::flush() {
    std::size_t sent = 0;
    while (sent < m_out.size()) {
        const ssize_t n = ::send(m_fd, m_out.data() + sent, m_out.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        return false;
    }
    m_out.erase(0, sent);
    return true;
}
