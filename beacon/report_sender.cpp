/*
 * Runs a queue of report texts through one worker thread per sender. ReportSend starts the thread
 * on first use, appends the text and wakes the worker through the event. The worker pops one item,
 * turns it into an HttpRequest with the sender's maker, and steps it until it ends or a stop is
 * asked. The queue, state and flags sit in a Shared block that the sender and the thread both hold
 * through a shared_ptr, so a detached thread that outlives its sender still uses live memory.
 * Start, stop and WaitFinish poll in 1 ms sleeps for at most kPollCount rounds instead of
 * blocking.
 */
#include "beacon/report_sender.h"

#include "beacon/report_codec.h"

#include <ctime>

namespace beacon {

namespace {
constexpr unsigned kIdleWaitMs = 100;
constexpr unsigned kStepWaitMs = 2;
}  // namespace

ReportSender::ReportSender(const char* threadName, RequestMaker maker)
    : m_threadName(threadName), m_shared(std::make_shared<Shared>()) {
    m_shared->maker = std::move(maker);
}

// Stops the thread first so the worker no longer pops, then drops whatever is left unsent.
ReportSender::~ReportSender() {
    {
        CriticalSectionScoped guard(m_startLock);
        stop();
    }
    CriticalSectionScoped guard(m_shared->lock);
    m_shared->queue.clear();
    m_shared->queueCount = 0;
}

// Returns false only when no worker can be started, and the text is then not queued.
bool ReportSender::ReportSend(const std::string& text, bool wait) {
    {
        CriticalSectionScoped guard(m_startLock);
        if (!start()) return false;
    }
    {
        CriticalSectionScoped guard(m_shared->lock);
        m_shared->queue.push_back(text);
        // queueCount mirrors the queue size so WaitFinish can poll it without taking the lock.
        m_shared->queueCount = static_cast<std::uint32_t>(m_shared->queue.size());
    }
    m_shared->event.Set();
    if (wait) WaitFinish();
    return true;
}

// Runs under m_startLock. Any state but stopped counts as started. From stopped, it releases any
// old thread, launches a new one, and polls for that thread to move the state to running.
bool ReportSender::start() {
    Shared& s = *m_shared;
    if (s.state != kStopped) return true;
    stop();
    s.state = kStopped;
    s.alive = true;
    s.busy = false;
    std::shared_ptr<Shared> shared = m_shared;
    if (m_thread.Start([shared] { threadBody(shared); }, kStackSize, m_threadName)) {
        for (int i = 0; i < kPollCount && s.state != kRunning; ++i) SleepMs(1);
        // A thread that has not come up yet is told to end at once instead of being left to
        // run a second loop beside the next one.
        std::int32_t expected = kStopped;
        // This swap races the thread's own swap in threadBody; whichever runs first wins, so the
        // thread either enters its loop or sees stopping and returns.
        if (s.state.compare_exchange_strong(expected, kStopping)) {
            m_thread.Join();  // it ends as soon as it is scheduled
        } else if (expected == kRunning) {
            return true;
        }
    }
    // Reached when the thread could not be created or was told to end; the sender stays stopped
    // and ReportSend returns false.
    s.state = kStopped;
    s.alive = false;
    s.busy = false;
    return false;
}

// Repeats the wake-up each millisecond so a worker waiting on the event sees the stop promptly. A
// worker still inside a step when polling ends is detached, and the shared block keeps it valid
// until it returns.
void ReportSender::stop() {
    Shared& s = *m_shared;
    if (!s.alive) {
        // A thread that ended by itself still needs joining to release its handle; Join does
        // nothing when no thread was started.
        m_thread.Join();  // a thread that ended by itself
        return;
    }
    s.state = kStopping;
    s.event.Set();
    for (int i = 0; i < kPollCount && s.alive && s.state != kStopped; ++i) {
        SleepMs(1);
        s.event.Set();
    }
    if (s.alive && s.state != kStopped) {
        m_thread.Detach();
    } else {
        m_thread.Join();  // done, or between its last two stores: it returns at once
    }
    s.state = kStopped;
}

// Waits in two bounded phases: until the queue count reaches zero, then until the item in hand is
// done. busy is set before the count drops, so the second phase cannot miss an item that was just
// taken.
void ReportSender::WaitFinish() {
    Shared& s = *m_shared;
    if (!s.alive) return;
    for (int i = 0; i < kPollCount && s.alive && s.queueCount != 0; ++i) SleepMs(1);
    if (!s.alive) return;
    for (int i = 0; i < kPollCount && s.busy; ++i) SleepMs(1);
}

// Enters the loop only when it moves stopped to running itself; if start already marked it
// stopping, it skips the loop. Its last two stores tell stop() and WaitFinish that the thread is
// done.
void ReportSender::threadBody(const std::shared_ptr<Shared>& shared) {
    Shared& s = *shared;
    std::int32_t expected = kStopped;
    if (s.state.compare_exchange_strong(expected, kRunning)) loop(s);
    s.state = kStopped;
    s.alive = false;
}

void ReportSender::loop(Shared& s) {
    while (s.state == kRunning) {
        s.busy = false;
        std::string item;
        bool taken = false;
        {
            CriticalSectionScoped guard(s.lock);
            if (!s.queue.empty()) {
                item = std::move(s.queue.front());
                s.queue.pop_front();
                taken = true;
                // busy before the count drops, so a flush wait never sees both idle mid-handover
                s.busy = true;
                s.queueCount = static_cast<std::uint32_t>(s.queue.size());
            }
        }
        if (!taken) {
            s.event.Wait(kIdleWaitMs);
            continue;
        }
        if (s.state != kRunning) break;  // the item is lost with the stop
        // A null request from the maker drops the item and the loop moves on.
        std::unique_ptr<HttpRequest> request = s.maker(item);
        // The text is released before the exchange, which can last as long as the request's own
        // timeouts allow.
        item.clear();
        item.shrink_to_fit();
        if (!request) continue;
        HttpRequest::Step step = HttpRequest::Step::Pending;
        // Each step is followed by at most 2 ms of waiting, cut short by Set, so a stop ends the
        // exchange after at most one more step.
        while (s.state == kRunning && (step = request->step()) == HttpRequest::Step::Pending) {
            s.event.Wait(kStepWaitMs);
        }
        // Dropping the request closes its socket whether it ended Done, Failed or by a stop; the
        // outcome is not used.
        request.reset();
    }
    s.busy = false;
}

// Each queued text is used as the URL itself for a GET.
HttpReport::HttpReport()
    : m_sender("beacon-query", [](const std::string& url) { return HttpRequest::Get(url); }) {}

HttpReportOld::HttpReportOld(std::string legacyUrl, std::string legacyKey)
    : m_sender("beacon-legacy",
               [url = std::move(legacyUrl), key = std::move(legacyKey)](const std::string& text) {
                   // t2 is taken when the item is sent, not when it was queued.
                   const auto now = static_cast<std::uint32_t>(std::time(nullptr));
                   return HttpRequest::Post(url, LegacyBody(text, key, now));
               }) {}

ReportNetOld::ReportNetOld(std::string legacyUrl, std::string legacyKey)
    : m_legacyUrl(std::move(legacyUrl)), m_legacyKey(std::move(legacyKey)) {}

// The legacy sender is made on first use under m_lock; the send itself runs outside the lock, so a
// waiting send does not hold up other callers.
bool ReportNetOld::ReportSend(const std::string& text, bool wait) {
    HttpReportOld* sender = nullptr;
    {
        CriticalSectionScoped guard(m_lock);
        if (!m_sender) m_sender = std::make_unique<HttpReportOld>(m_legacyUrl, m_legacyKey);
        sender = m_sender.get();
    }
    return sender->ReportSend(text, wait);
}

void ReportNetOld::WaitFinish() {
    CriticalSectionScoped guard(m_lock);
    if (m_sender) m_sender->WaitFinish();
}

}  // namespace beacon
