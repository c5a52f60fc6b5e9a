/*
 * Buffers one socket's traffic in both directions. readSocket deciphers incoming bytes into m_in,
 * and nextMessage takes whole messages from it. send and sendRaw append already enciphered bytes
 * to m_out, and flush writes as much of them as the socket accepts and any hold allows. Ciphering
 * happens as bytes are received or queued, so setKey affects only bytes received or queued after
 * it. holdAfter caps how far into m_out flush may write until a deadline.
 */
#include "sim/chat_connection.h"

#include "link/frame.h"

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

ChatConnection::ChatConnection(int fd, int id)
    : m_fd(fd), m_id(id), m_acceptedAt(std::chrono::steady_clock::now()) {}

// The connection owns the descriptor and closes it here, which is why copying is deleted.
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
            // Every received byte passes through the cipher in arrival order, because the RC4
            // stream position advances with each byte; before keying, bytes are stored as they
            // came.
            if (m_rx.isKeyed())
                m_rx.process(reinterpret_cast<std::uint8_t*>(chunk), std::size_t(n));
            m_in.append(chunk, static_cast<std::size_t>(n));
            // A client that floods requests is cut off rather than buffered without end.
            if (m_in.size() > talk::kMaxMessageLength + sizeof(chunk)) return false;
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        // Reads until the socket would block, which means all was read and the link stays open; a
        // zero read is the peer closing, and any other error is a failure.
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

int ChatConnection::nextMessage(std::string* message) { return talk::TakeMessage(m_in, *message); }

void ChatConnection::send(const std::string& message) {
    // The length counts the 4 prefix bytes, stored lowest byte first: a 10-byte message gets 14 as
    // bytes 0E 00 00 00.
    const std::uint32_t length = static_cast<std::uint32_t>(message.size() + 4);
    const char prefix[4] = {char(length & 0xFF), char((length >> 8) & 0xFF),
                            char((length >> 16) & 0xFF), char((length >> 24) & 0xFF)};
    const std::size_t start = m_out.size();
    m_out.append(prefix, 4);
    m_out += message;
    // Only the newly appended bytes are enciphered, so the outgoing cipher stream follows wire
    // order exactly.
    encipherFrom(start);
}

void ChatConnection::sendRaw(const std::string& bytes) {
    const std::size_t start = m_out.size();
    m_out += bytes;
    encipherFrom(start);
}

void ChatConnection::encipherFrom(std::size_t start) {
    if (m_tx.isKeyed())
        m_tx.process(reinterpret_cast<std::uint8_t*>(m_out.data() + start), m_out.size() - start);
}

void ChatConnection::holdAfter(std::size_t keep, std::chrono::steady_clock::time_point until) {
    m_holding = true;
    // Clamped to what is pending, so the hold never reaches past the bytes already queued.
    m_holdKeep = std::min(keep, pending());
    m_holdUntil = until;
}

bool ChatConnection::flush() {
    // Once the deadline has passed, the hold is lifted and everything pending may go out in this
    // same call.
    if (m_holding && std::chrono::steady_clock::now() >= m_holdUntil) m_holding = false;
    const std::size_t limit = m_holding ? m_holdKeep : pending();
    std::size_t sent = 0;
    bool ok = true;
    while (sent < limit) {
        const ssize_t n = ::send(m_fd, m_out.data() + m_outSent + sent, limit - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        ok = false;
        break;
    }
    m_outSent += sent;
    // The allowance shrinks by what was written, so later flushes during the hold still stop at
    // the same byte.
    if (m_holding) m_holdKeep -= sent;
    // What was written leaves the buffer once it is half of it, not after every write: a client
    // that reads slowly would otherwise have the whole backlog moved for each few kilobytes.
    if (m_outSent == m_out.size()) {
        m_out.clear();
        m_outSent = 0;
    } else if (m_outSent > m_out.size() / 2) {
        m_out.erase(0, m_outSent);
        m_outSent = 0;
    }
    return ok;
}
