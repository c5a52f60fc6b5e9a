/*
 * Runs reconnect attempts on one thread that the first Start creates. Start and Cancel switch
 * m_running and bump m_generation under m_mutex, then wake the thread, which waits one
 * BackoffDelayMs gap before each attempt and then calls the callback. A round belongs to the
 * generation read when it began, so Cancel then Start restarts the count at attempt 1 even if the
 * thread never saw the pause. Once the WorkerThread stop flag is raised, Start does nothing.
 */
#include "web/reconnector.h"

#include <algorithm>
#include <chrono>
#include <random>

int BackoffDelayMs(int attempt, double unitRandom) {
    // From attempt 5 on the cap is taken without shifting. Example: attempt 2 with unitRandom 0.5
    // gives base 4000 and cut 0.1, so 3600 ms.
    const int base = attempt >= 5 ? 30000 : std::min(1000 << attempt, 30000);
    const double cut = 0.2 * std::clamp(unitRandom, 0.0, 1.0);
    return static_cast<int>(base * (1.0 - cut));
}

Reconnector::Reconnector(std::function<void(int, int)> attempt) : m_attempt(std::move(attempt)) {}

Reconnector::~Reconnector() {
    // The thread only waits on the condition, and its callback only queues a connect command,
    // so it ends at once. The wake-up takes the lock, so a thread about to wait sees the flag.
    m_worker.stop(WorkerThread::kDefaultStopWait, [this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wake.notify_all();
    });
}

void Reconnector::Start() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running || m_worker.stopRequested()) return;
    m_running = true;
    ++m_generation;
    if (!m_worker.running()) m_worker.start("qx-reconnect", [this] { run(); });
    m_wake.notify_all();
}

void Reconnector::Cancel() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_running) return;
    m_running = false;
    ++m_generation;
    m_wake.notify_all();
}

bool Reconnector::IsRunning() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

/// Runs on the reconnect thread.
void Reconnector::run() {
    auto quit = [this] { return m_worker.stopRequested(); };
    std::minstd_rand random(std::random_device{}());
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!quit()) {
        m_wake.wait(lock, [&] { return quit() || m_running; });
        const unsigned generation = m_generation;
        for (int attempt = 0; !quit() && m_running && generation == m_generation; ++attempt) {
            const int delay = BackoffDelayMs(attempt, unit(random));
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(delay);
            m_wake.wait_until(lock, deadline, [&] { return quit() || generation != m_generation; });
            if (quit() || generation != m_generation) break;
            // The lock is released around the callback, so the callback may call Start, Cancel or
            // IsRunning without deadlocking.
            lock.unlock();
            m_attempt(attempt + 1, delay);
            lock.lock();
        }
    }
}
