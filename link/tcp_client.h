#pragma once
// CTcpClient: a non-blocking, poll-driven TCP client that carries length-prefixed messages, with
// an optional RC4 stream cipher per direction. It owns no thread: the link thread calls
// process() every tick. Every public operation takes the client's lock, so send() may be called
// from any thread while the link thread polls.

#include "core/codec/rc4.h"
#include "link/ring_buf.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <netinet/in.h>

// Dead-peer detection on the chat socket: keep-alive probes after 20 s of silence, every 5 s, 4
// of them; data left unacknowledged for 60 s fails the socket as well.
inline constexpr int kKeepAliveIdleSeconds = 20;
inline constexpr int kKeepAliveIntervalSeconds = 5;
inline constexpr int kKeepAliveProbes = 4;
inline constexpr unsigned kUnacknowledgedTimeoutMs = 60000;
// Turns the above on for a TCP socket; false when any option was refused.
bool EnableDeadPeerDetection(int socket);

class CTcpClient {
public:
    enum State { kClosed = 0, kConnecting = 1, kConnected = 2 };
    enum ErrorKind {
        kErrorNone = 0,  // none, or the peer closed the connection
        kErrorSocket = 1,
        kErrorSend = 2,
        kErrorRecv = 3,
        kErrorConnect = 4,
    };
    enum Result {
        kNoMessage = -1,
        kBufferTooSmall = -2,
        kInvalidPrefix = -3,
        kNotConnected = -4,
    };
    static constexpr std::size_t kScratchSize = 65536;

    CTcpClient();
    ~CTcpClient();
    CTcpClient(const CTcpClient&) = delete;
    CTcpClient& operator=(const CTcpClient&) = delete;

    // Starts a connection (closing any earlier one); the outcome shows in later process() calls.
    // IPv4 only. Returns 0.
    int connect(const char* host, int port);
    // One poll step: advances a connect, flushes the send queue, drains the socket.
    void process();
    // Queues one message (the length prefix is added here). 0, or kNotConnected.
    int send(const void* payload, std::size_t n);
    // Payload length of the next complete message; 0 when none is complete (or it is empty);
    // -1 when the buffered prefix is invalid (below 4, or above talk::kMaxMessageLength).
    int peek();
    // Takes the next message's payload: its length, kNoMessage, kBufferTooSmall (nothing taken),
    // or kInvalidPrefix after closing the connection.
    int recv(void* buffer, std::size_t capacity);
    // Removes a buffered message whose prefix is 4 (no payload); true when one was removed.
    bool dropEmptyMessage();
    // Closes the socket and turns both ciphers off; the queues and the error fields stay.
    void close();

    // Keys both directions with the same key; length 0 turns the ciphers off.
    void setKeys(const void* key, std::size_t length);
    // Runs received bytes through the receive cipher into the receive queue, as draining the
    // socket does. Tools and benchmarks feed bytes this way without a socket.
    void acceptReceived(const void* data, std::size_t n);

    int state() const;
    int lastOsError() const;
    int errorKind() const;
    std::size_t pendingSend() const;
    std::size_t pendingRecv() const;

private:
    void closeLocked();
    bool connectStepLocked();  // false on failure
    bool flushLocked();
    bool drainLocked();
    void acceptLocked(const std::uint8_t* data, std::size_t n);
    std::int64_t bufferedPrefixLocked() const;  // -1 when fewer than 4 bytes

    mutable std::mutex m_mutex;
    int m_lastOsError = 0;
    int m_errorKind = kErrorNone;
    CRingBuf m_sendQueue;
    CRingBuf m_recvQueue;
    int m_connectStep = 0;  // 0 not started, 1 waiting for completion, -1 failed
    bool m_resolved = false;
    sockaddr_in m_target{};
    Rc4 m_sendCipher;
    Rc4 m_recvCipher;
    int m_socket = -1;
    int m_state = kClosed;
    std::uint8_t* m_scratch;
};
