/*
 * Wraps a std::thread together with a State block that the thread's lambda shares by pointer.
 * start makes a fresh State for each thread, and the lambda sets ended under the state's mutex as
 * its last act, so stop can wait for it with a bound and then join or detach. stop leaves m_state
 * in place, so stopRequested stays true until the next start.
 */
#include "worker/worker_thread.h"

#include <pthread.h>
#include <string>

WorkerThread::~WorkerThread() { stop(); }

bool WorkerThread::start(const char* name, std::function<void()> body) {
    if (m_thread.joinable()) return false;
    auto state = std::make_shared<State>();
    m_state = state;
    // Fifteen characters plus the terminator is the limit pthread_setname_np accepts on Linux; a
    // longer name would make the call fail.
    std::string threadName = std::string(name).substr(0, 15);
    m_thread = std::thread([state, body = std::move(body), threadName = std::move(threadName)] {
        pthread_setname_np(pthread_self(), threadName.c_str());
        body();
        std::lock_guard<std::mutex> lock(state->mutex);
        state->ended = true;
        state->cv.notify_all();
    });
    return true;
}

bool WorkerThread::waitUntil(Clock::time_point deadline) const {
    if (!m_state) return false;
    std::unique_lock<std::mutex> lock(m_state->mutex);
    return m_state->cv.wait_until(lock, deadline, [this] { return m_state->stop.load(); });
}

bool WorkerThread::stop(std::chrono::milliseconds bound, const std::function<void()>& wakeBody) {
    if (!m_thread.joinable()) return true;
    const std::shared_ptr<State> state = m_state;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->stop = true;
    }
    state->cv.notify_all();
    if (wakeBody) wakeBody();
    bool ended;
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        // ended is written under the same mutex, so a thread ending between the notify and this
        // wait is not missed.
        ended = state->cv.wait_for(lock, bound, [&] { return state->ended; });
    }
    if (ended) {
        m_thread.join();
        return true;
    }
    // Never killed: a body stuck in a call finishes on its own time, with its state kept alive.
    m_thread.detach();
    return false;
}
