#pragma once
// A loopback HTTP server for the report tests. It runs on its own thread, keeps every complete
// request it receives byte for byte, answers "200 OK" and closes; in hang mode it reads the
// request and never answers. It also counts how many connections were open at once and how many
// the client closed first.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CaptureServer {
public:
    CaptureServer() = default;
    ~CaptureServer() { stop(); }

    bool start();  // binds 127.0.0.1 on a free port
    void stop();
    std::uint16_t port() const { return m_port; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    void setHang(bool hang) { m_hang = hang; }
    void clear();

    std::vector<std::string> requests() const;
    // Waits until at least n requests have arrived (or timeoutMs passed); true when they have.
    bool waitForRequests(std::size_t n, int timeoutMs = 5000) const;
    int accepted() const { return m_accepted; }
    int maxConcurrent() const { return m_maxConcurrent; }
    int closedByPeer() const { return m_closedByPeer; }

private:
    void run();

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_hang{false};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_maxConcurrent{0};
    std::atomic<int> m_closedByPeer{0};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cond;
    std::vector<std::string> m_requests;
};

// The request target of a captured request's first line, and the body after its blank line.
std::string RequestTarget(const std::string& request);
std::string RequestBody(const std::string& request);
