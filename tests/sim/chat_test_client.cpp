/*
 * Drives one test connection to the simulator's chat port. connectTo opens a non-blocking loopback
 * socket and hands it to a ChatConnection. send queues one framed message and waits until it has
 * been flushed. receive hands out whole messages, reading the socket only when none is buffered.
 * receiveFrame and handshake build on receive: they skip messages until the wanted sid/cid pair
 * arrives. connectTo must succeed before any other call, because the others use m_connection
 * unchecked. m_open is set by connectTo, cleared once readSocket returns false, and read by
 * receive and isOpen.
 */
#include "tests/sim/chat_test_client.h"

#include "sim/request_body.h"

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <msgpack.hpp>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

bool ChatTestClient::connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A port outside 0–65535 wraps in the cast, so 70000 would dial 4464.
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return false;
    }
    // The connection reads until the socket runs dry, so it must not block.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    m_connection = std::make_unique<ChatConnection>(fd, 0);
    // receive checks this before waiting, so a fresh connection is treated as open until
    // readSocket says otherwise.
    m_open = true;
    return true;
}

void ChatTestClient::send(std::uint16_t sid, std::uint16_t cid, const std::string& body) {
    m_connection->send(PackFrame(sid, cid, body));
    // The loop ends once nothing is pending, or as soon as flush returns false even with data
    // still queued. Between attempts, poll waits up to 100 ms for room to write, and its result is
    // not checked.
    while (m_connection->pending() && m_connection->flush()) {
        pollfd p{m_connection->fd(), POLLOUT, 0};
        ::poll(&p, 1, 100);
    }
}

bool ChatTestClient::receive(std::string* message, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Buffered messages come out before the open and deadline checks, so data read earlier is
        // still handed out after the server has closed. Only a return of 1 counts as a message.
        if (m_connection->nextMessage(message) == 1) return true;
        if (!m_open) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        // A timeoutMs of 0 or less returns here after one look at the buffer, without reading the
        // socket.
        if (left <= 0) return false;
        pollfd p{m_connection->fd(), POLLIN, 0};
        // A poll that times out or fails leaves m_open as it was, and the next pass's deadline
        // check ends the loop.
        if (::poll(&p, 1, static_cast<int>(left)) > 0) m_open = m_connection->readSocket();
    }
}

bool ChatTestClient::receiveFrame(std::uint16_t sid, std::uint16_t cid, std::string* body,
                                  int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string message;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        // One deadline covers every skipped message: after 3 s of other pairs under a 5000 ms
        // time-out, this receive waits at most 2000 ms.
        if (left <= 0 || !receive(&message, static_cast<int>(left))) return false;
        talk::HeadFrame head;
        // Messages that ReadHead rejects are skipped just like frames of another pair, and body is
        // written only on a match.
        if (talk::ReadHead(message.data(), message.size(), head) && head.sid == sid &&
            head.cid == cid) {
            *body = message.substr(talk::HeadFrame::kSize);
            return true;
        }
    }
}

int ChatTestClient::handshake(const std::string& deviceToken, int webqxType) {
    send(0x1800, 1, std::string("\x80", 1));
    std::string body;
    if (!receiveFrame(0x1800, 1, &body)) return -1;
    std::string key = RequestBody(body).text("key").value_or(std::string());
    if (key.empty()) return -1;
    // Each key byte is lowered by one, wrapping as an unsigned byte: "b" becomes "a", and 0x00
    // becomes 0xFF.
    for (char& c : key) c = static_cast<char>(static_cast<unsigned char>(c) - 1);
    // Keyed between the two exchanges, so the key request and its answer travel before setKey, and
    // the join and everything after it use the derived key.
    setKey(key);
    msgpack::sbuffer join;
    msgpack::packer<msgpack::sbuffer> pk(join);
    pk.pack_map(2);
    pk.pack(std::string("device_token"));
    pk.pack(deviceToken);
    pk.pack(std::string("webqxType"));
    pk.pack(webqxType);
    send(0x1800, 2, std::string(join.data(), join.size()));
    if (!receiveFrame(0x1800, 2, &body)) return -1;
    // A join answer without an integer result also gives -1, the same as no answer at all.
    return static_cast<int>(RequestBody(body).integer("result").value_or(-1));
}
