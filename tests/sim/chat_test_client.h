#pragma once
// A bare chat-link client for the simulator's tests: it speaks the wire format through the
// simulator's own connection class (length prefix, RC4), so the tests see every byte the
// server sends, malformed ones included.

#include "sim/chat_connection.h"
#include "sim/frame_io.h"

#include <memory>
#include <string>

class ChatTestClient {
public:
    bool connectTo(int port);
    bool isOpen() const { return m_open; }
    void send(std::uint16_t sid, std::uint16_t cid, const std::string& body);
    // The next whole message (head and body) within the time-out; false when none came or the
    // server closed the connection (then isOpen() is false).
    bool receive(std::string* message, int timeoutMs = 5000);
    // Receives until a frame of the pair arrives (others are skipped); its body into `body`.
    bool receiveFrame(std::uint16_t sid, std::uint16_t cid, std::string* body,
                      int timeoutMs = 5000);
    // Key request, cipher keying and join; the join's result (-1 when no answer came).
    int handshake(const std::string& deviceToken, int webqxType = 600);
    void setKey(const std::string& key) { m_connection->setKey(key); }

private:
    std::unique_ptr<ChatConnection> m_connection;
    bool m_open = false;
};
