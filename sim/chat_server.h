#pragma once
// The chat server: accepts chat-link connections on 127.0.0.1 and drives every session from
// one poll loop on the thread that calls run().

#include "sim/chat_session.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

// How long the poll loop may sleep when the next traffic event is due at `next`: in whole
// milliseconds rounded up, so that an event due within a millisecond is slept for in poll rather
// than waited for by turning the loop at once; 0 when it is due, never more than `capMs`.
int PollTimeoutMs(ChatSession::Clock::time_point now, ChatSession::Clock::time_point next,
                  int capMs);

class ChatServer {
public:
    explicit ChatServer(ChatServerConfig config);
    ~ChatServer();
    ChatServer(const ChatServer&) = delete;
    ChatServer& operator=(const ChatServer&) = delete;

    // Binds 127.0.0.1:port (0 picks a free port); returns the port taken, or -1.
    int bind(int port);
    // The base URL of the HTTP service, once known (the answers point at it).
    void setBaseUrl(const std::string& url) { m_config.baseUrl = url; }
    // Serves until `stop` is set; wakes at least every 10 ms to look at it.
    void run(const std::atomic<bool>& stop);

private:
    void acceptAll();
    void closeSession(std::size_t index, const char* why);

    ChatServerConfig m_config;
    int m_listenFd = -1;
    int m_nextId = 1;
    std::vector<std::unique_ptr<ChatSession>> m_sessions;
};
