#pragma once
// talk::net::TcpLinkBase: one TCP connection run by a thread of its own ("qx-link").
// Any thread posts commands (connect, disconnect); the link thread wakes every 10 ms, carries them
// out, polls the TCP client, reports its state changes one tick later, delivers every complete
// incoming message and gives the protocol a timer tick. The protocol lives in a subclass.
//
// The most-derived class starts the thread at the end of its constructor (StartThread) and stops
// it first thing in its destructor (StopThread): a thread started by this base's constructor
// could call the subclass's handlers before the subclass exists, or after it is gone.
// A link built without a thread is driven by calling Tick() (tools, tests, benchmarks).

#include "link/link_types.h"
#include "link/tcp_client.h"
#include "worker/worker_thread.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace talk {
namespace net {

class TcpLinkBase {
public:
    static constexpr int kTickMs = 10;
    static constexpr int kStopWaitMs = 1000;
    static constexpr std::size_t kReceiveAreaSize = 65536;

    explicit TcpLinkBase(ILinkCallback* callback);
    virtual ~TcpLinkBase();

    // Any thread. Takes ownership of param; refuses (false) a null one.
    bool Connect(ConnectParam* param);
    void Disconnect();

    /// Runs on the link thread.
    virtual void OnTimer() {}
    /// Runs on the link thread: clears ticks and needRejoin, closes the client.
    virtual void Reset();
    /// Runs on the link thread.
    virtual void HandleConnectCommand(const Command& command) = 0;
    /// Runs on the link thread.
    virtual void OnConnect(bool ok) = 0;
    /// Runs on the link thread. reason 0: the connection closed; 1: replaced by a new attempt.
    virtual void OnDisconnect(int reason) = 0;
    /// Runs on the link thread, once per complete incoming message (sid onward).
    virtual void OnRecv(const char* data, int length) = 0;

    // One pass of the thread's loop: commands, poll, timer. For a link without a thread.
    void Tick();
    // Any thread but the link thread, as the program ends: stops the thread and closes the
    // connection. Commands given afterwards are kept and never run.
    void Shutdown();

    int linkState() const { return m_linkState.load(); }
    std::uint32_t ticks() const { return m_ticks.load(); }
    bool threadRunning() const { return m_worker.running(); }
    CTcpClient* client() { return m_client.get(); }

protected:
    void StartThread();
    // Stops the thread (stop flag, then at most 1,000 ms); one that does not end is detached.
    void StopThread();

    ILinkCallback* m_callback;
    std::atomic<std::uint32_t> m_ticks{0};
    std::atomic<bool> m_needRejoin{false};
    std::atomic<int> m_linkState{0};

private:
    void threadBody();
    void runCommands();
    void poll();
    void deliverMessages();

    std::unique_ptr<CTcpClient> m_client;
    std::mutex m_commandMutex;
    std::deque<std::unique_ptr<Command>> m_commands;
    std::vector<char> m_receiveArea;

    WorkerThread m_worker;    // the link thread
    bool m_detached = false;  // a thread that did not stop in time was left to end on its own
};

}  // namespace net
}  // namespace talk
