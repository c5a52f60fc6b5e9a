#pragma once
// Loopback servers for the link tests, on 127.0.0.1 and a free port.
//
// LoopbackListener: a bare listening socket; the test accepts and writes raw bytes itself.
// FakeChatServer: speaks the chat link's server side (key reply, RC4, join reply) for one
// client at a time, records every frame it receives and sends frames on request. Driven by
// pump(), either from the test's own loop or from a thread of its own (startThread()).

#include "core/codec/rc4.h"
#include "link/pack.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackListener {
public:
    LoopbackListener();
    ~LoopbackListener();
    int port() const { return m_port; }
    // Accepts one connection, waiting at most timeoutMs; -1 when none came.
    int accept(int timeoutMs = 10000);
    static bool sendAll(int fd, const std::string& bytes);
    // A port on which nothing listens (bound, then released).
    static int unusedPort();

private:
    int m_fd = -1;
    int m_port = 0;
};

class FakeChatServer {
public:
    struct Frame {
        std::uint16_t sid = 0;
        std::uint16_t cid = 0;
        std::uint32_t flags = 0;
        std::string body;  // as received (still compressed when flagged)
    };

    FakeChatServer();
    ~FakeChatServer();

    int port() const { return m_listener.port(); }

    // How the server answers. Set before the client connects.
    std::string keyText = "abc";  // the text under "key"; the reply has no "key" when unset
    bool replyWithKey = true;
    int joinResult = 0;

    // One round: accept a waiting client, read and answer what it sent.
    void pump();
    void startThread();  // pumps every millisecond until destroyed

    void sendFrame(std::uint16_t sid, std::uint16_t cid, const std::string& body);
    void sendRaw(const std::string& bytes);  // through the cipher
    void closeClient();

    std::vector<Frame> frames() const;
    int count(std::uint16_t sid, std::uint16_t cid) const;
    bool hasClient() const;
    bool clientClosed() const;  // the client hung up
    int acceptedCount() const;

private:
    void pumpLocked();
    void handleFrameLocked(const Frame& frame);
    void sendLocked(const std::string& bytes);

    LoopbackListener m_listener;
    mutable std::mutex m_mutex;
    int m_client = -1;
    int m_accepted = 0;
    bool m_peerClosed = false;
    std::string m_stream;
    Rc4 m_sendCipher;
    Rc4 m_recvCipher;
    std::vector<Frame> m_frames;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

// Sends standard output (the console lines) to a file while it lives.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    // What has been written so far (every console line is flushed as it is written).
    std::string text() const;
    // Restores standard output and returns everything written meanwhile.
    std::string finish();

private:
    std::string m_path;
    int m_saved = -1;
};

// Terse msgpack for test bodies: each returns the encoded bytes.
namespace mp {
std::string str(const std::string& text);
std::string num(long long value);
std::string map(std::initializer_list<std::pair<std::string, std::string>> entries);
std::string array(std::initializer_list<std::string> items);
}  // namespace mp
