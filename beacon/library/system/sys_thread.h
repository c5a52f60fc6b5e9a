#pragma once
// A named thread with a chosen stack size. Joined or detached by its owner, never killed.

#include <cstddef>
#include <functional>
#include <pthread.h>

class SysThread {
public:
    SysThread() = default;
    ~SysThread();  // detaches a thread that is still attached
    SysThread(const SysThread&) = delete;
    SysThread& operator=(const SysThread&) = delete;

    // Starts `body` on a new thread; false when the system refuses it. `name` is at most 15 chars.
    bool Start(std::function<void()> body, std::size_t stackSize, const char* name);
    void Join();
    void Detach();

private:
    pthread_t m_handle{};
    bool m_started = false;
};

// Sleeps the calling thread.
void SleepMs(unsigned milliseconds);
