#pragma once
// Connecting again after the chat link was lost: attempts 1 s apart at first, the gap doubling
// up to 30 s, each gap shortened by up to a fifth at random so that many clients dropped together
// do not come back in step. Owns the thread "reconnect", which only waits and calls back.

#include "worker/worker_thread.h"

#include <condition_variable>
#include <functional>
#include <mutex>

// The gap before attempt `attempt` (0 for the first): min(1000 * 2^attempt, 30000) ms, less up to
// 20 % of it for `unitRandom` in [0, 1).
int BackoffDelayMs(int attempt, double unitRandom);

class Reconnector {
public:
    // `attempt` runs on the reconnect thread with the attempt number (1 for the first) and the
    // gap that preceded it.
    explicit Reconnector(std::function<void(int attempt, int delayMs)> attempt);
    ~Reconnector();  // stops the thread (bounded wait)
    Reconnector(const Reconnector&) = delete;
    Reconnector& operator=(const Reconnector&) = delete;

    // Starts the attempts unless they are already running. Any thread.
    void Start();
    // Ends the attempts (the link is back, or nobody wants it any more). Any thread.
    void Cancel();
    bool IsRunning() const;

private:
    void run();

    std::function<void(int, int)> m_attempt;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    WorkerThread m_worker;  // the reconnect thread; its stop flag ends the attempts for good
    bool m_running = false;
    unsigned m_generation = 0;  // changes with every Start and Cancel
};
