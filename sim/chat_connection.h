#pragma once
// One accepted chat-link connection at the byte level: the length-prefixed messages (the
// prefix counts its own 4 bytes) and the RC4 cipher of each direction. Owned and driven by the
// chat server's thread.

#include "core/codec/rc4.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

class ChatConnection {
public:
    ChatConnection(int fd, int id);
    ~ChatConnection();
    ChatConnection(const ChatConnection&) = delete;
    ChatConnection& operator=(const ChatConnection&) = delete;

    int fd() const { return m_fd; }
    int id() const { return m_id; }
    std::chrono::steady_clock::time_point acceptedAt() const { return m_acceptedAt; }

    // Keys both directions: everything sent and received from now on is enciphered.
    void setKey(const std::string& key);

    // Reads what the socket holds; false when the peer closed or the socket failed, or when more
    // than one largest message is waiting unread.
    bool readSocket();
    // The next whole message (head and body) into `message`. Returns 1 with a message, 0 when
    // none is complete, -1 when the prefix is invalid (below 4 or above 16 MiB: the connection
    // must be closed).
    int nextMessage(std::string* message);

    // Queues one message (the prefix is added here) or raw wire bytes (hostile traffic).
    void send(const std::string& message);
    void sendRaw(const std::string& bytes);
    // Writes only the first `keep` of the bytes not yet written until `until`, the rest after it.
    void holdAfter(std::size_t keep, std::chrono::steady_clock::time_point until);
    // Writes what the socket takes (and is not held back); false when it failed.
    bool flush();
    std::size_t pending() const { return m_out.size() - m_outSent; }

private:
    void encipherFrom(std::size_t start);  // the bytes of m_out from `start` on

    int m_fd;
    int m_id;
    std::chrono::steady_clock::time_point m_acceptedAt;
    Rc4 m_rx;
    Rc4 m_tx;
    std::string m_in;   // deciphered bytes not yet taken as messages
    std::string m_out;  // enciphered bytes, the first m_outSent of them written
    std::size_t m_outSent = 0;
    bool m_holding = false;
    std::size_t m_holdKeep = 0;  // bytes of m_out that may still go out during the hold
    std::chrono::steady_clock::time_point m_holdUntil;
};
