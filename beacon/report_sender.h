#pragma once
// A report sender: a queue of texts served by one thread of its own, so that queuing never waits
// for the network. The thread starts with the first item and idles on its wake-up event until the
// sender is destroyed. Items go out strictly in queue order, each at most once, never retried.
//
// Start, flush and stop waits are bounded (300 polls of 1 ms). A thread that does not stop in time
// is detached, never killed; it keeps the shared state it works on alive until it ends.

#include "beacon/http_request.h"
#include "beacon/library/system/critical_section.h"
#include "beacon/library/system/event_posix.h"
#include "beacon/library/system/sys_thread.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace beacon {

class ReportSender {
public:
    // Turns one queued text into a request; runs on the sender's thread. Null drops the item.
    using RequestMaker = std::function<std::unique_ptr<HttpRequest>(const std::string& item)>;

    // Raises a SystemError when the wake-up event cannot be created.
    ReportSender(const char* threadName, RequestMaker maker);
    ~ReportSender();  // bounded stop; texts still queued are freed unsent
    ReportSender(const ReportSender&) = delete;
    ReportSender& operator=(const ReportSender&) = delete;

    // Starts the thread when needed (false when it does not come up), queues a copy of `text`,
    // wakes the thread and, with `wait`, waits (bounded) until it has been sent.
    bool ReportSend(const std::string& text, bool wait);
    // Bounded wait until the queue is empty and the thread is idle.
    void WaitFinish();

    static constexpr std::size_t kStackSize = 1024000;
    static constexpr int kPollCount = 300;

private:
    enum State : std::int32_t { kStopped = 0, kRunning = 1, kStopping = 2 };

    // Everything the thread touches; shared with the thread so a detached one never outlives it.
    struct Shared {
        std::atomic<bool> alive{false};
        std::atomic<bool> busy{false};
        std::atomic<std::int32_t> state{kStopped};
        std::deque<std::string> queue;
        std::atomic<std::uint32_t> queueCount{0};
        EventPosix event;
        CriticalSection lock;
        RequestMaker maker;
    };

    bool start();
    void stop();
    /// Runs on the sender's thread.
    static void threadBody(const std::shared_ptr<Shared>& shared);
    static void loop(Shared& s);

    const char* m_threadName;
    CriticalSection m_startLock;  // callers on several threads start the thread once
    std::shared_ptr<Shared> m_shared;
    SysThread m_thread;
};

// The query sender: GET of each queued URL.
class HttpReport {
public:
    HttpReport();
    bool ReportSend(const std::string& url, bool wait) { return m_sender.ReportSend(url, wait); }
    void WaitFinish() { m_sender.WaitFinish(); }

private:
    ReportSender m_sender;
};

// The legacy sender: each queued report text becomes the legacy body, encoded with the time at
// which the thread takes it, and is POSTed to the legacy query URL.
class HttpReportOld {
public:
    HttpReportOld(std::string legacyUrl, std::string legacyKey);
    bool ReportSend(const std::string& text, bool wait) { return m_sender.ReportSend(text, wait); }
    void WaitFinish() { m_sender.WaitFinish(); }

private:
    ReportSender m_sender;
};

// Holds the legacy sender, created on first use under the holder's lock.
class ReportNetOld {
public:
    ReportNetOld(std::string legacyUrl, std::string legacyKey);
    bool ReportSend(const std::string& text, bool wait);
    void WaitFinish();

private:
    CriticalSection m_lock;
    std::string m_legacyUrl;
    std::string m_legacyKey;
    std::unique_ptr<HttpReportOld> m_sender;
};

}  // namespace beacon
