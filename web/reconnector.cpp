#include "web/reconnector.h"

#include <algorithm>
#include <chrono>
#include <pthread.h>
#include <random>

int BackoffDelayMs(int attempt, double unitRandom) {
    const int base = attempt >= 5 ? 30000 : std::min(1000 << attempt, 30000);
    const double cut = 0.2 * std::clamp(unitRandom, 0.0, 1.0);
    return static_cast<int>(base * (1.0 - cut));
}

Reconnector::Reconnector(std::function<void(int, int)> attempt) : m_attempt(std::move(attempt)) {}

Reconnector::~Reconnector() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    // The thread only waits on the condition, and its callback only queues a connect command,
    // so it ends at once.
    if (m_thread.joinable()) m_thread.join();
}

void Reconnector::Start() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running || m_quit) return;
    m_running = true;
    ++m_generation;
    if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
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

void Reconnector::run() {
    pthread_setname_np(pthread_self(), "qx-reconnect");
    std::minstd_rand random(std::random_device{}());
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        m_wake.wait(lock, [this] { return m_quit || m_running; });
        const unsigned generation = m_generation;
        for (int attempt = 0; !m_quit && m_running && generation == m_generation; ++attempt) {
            const int delay = BackoffDelayMs(attempt, unit(random));
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(delay);
            m_wake.wait_until(lock, deadline, [&] { return m_quit || generation != m_generation; });
            if (m_quit || generation != m_generation) break;
            lock.unlock();
            m_attempt(attempt + 1, delay);
            lock.lock();
        }
    }
}
