#pragma once
// WorkerThread: one thread owned by one object. It carries the thread's name, a stop flag the
// body watches, and the owner's bounded stop: a thread that does not end in time is detached and
// left to finish on its own, never killed. Used by the link thread and by the HTTP worker and icon
// thread. Free of Qt.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class WorkerThread {
public:
    using Clock = std::chrono::steady_clock;

    WorkerThread() = default;
    // Stops a thread still running with the default bound.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    static constexpr std::chrono::milliseconds kDefaultStopWait{1000};

    // Starts `body` on a new thread named `name` (the system keeps 15 characters), with a fresh
    // stop flag. Does nothing and answers false while a started thread has not been stopped. The
    // owner's thread, or any thread when the owner serialises the calls.
    bool start(const char* name, std::function<void()> body);
    // Started and not stopped yet.
    bool running() const { return m_thread.joinable(); }

    // For the body: whether the owner asked it to end.
    bool stopRequested() const { return m_state && m_state->stop.load(); }
    // For code the body runs that can only poll (a transfer's progress callback). Valid while the
    // thread is running.
    const std::atomic<bool>* stopFlag() const { return m_state ? &m_state->stop : nullptr; }
    // For the body: waits until `deadline` or a stop request, whichever comes first; true when a
    // stop was requested.
    bool waitUntil(Clock::time_point deadline) const;
    bool waitFor(std::chrono::milliseconds gap) const { return waitUntil(Clock::now() + gap); }

    // Any thread but the worker: sets the stop flag, wakes the body (waits in waitUntil end at
    // once; `wakeBody`, when given, wakes waits of the owner's own), waits at most `bound` for the
    // body to return and joins the thread. A thread still running then is detached and false is
    // answered. Does nothing (answers true) when no thread runs.
    bool stop(std::chrono::milliseconds bound = kDefaultStopWait,
              const std::function<void()>& wakeBody = {});

private:
    // Shared with the thread, so a detached thread still has its flag when the owner is gone.
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::atomic<bool> stop{false};
        bool ended = false;  // set by the thread as its last act
    };
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};
