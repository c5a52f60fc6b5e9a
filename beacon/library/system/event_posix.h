#pragma once
// An auto-reset wake-up event: a condition variable with its own lock and a "signalled" flag.
// Any thread may Set it; one waiter consumes the signal.

#include <pthread.h>

class EventPosix {
public:
    // Raises a SystemError when the system refuses the lock or the condition variable.
    EventPosix();
    ~EventPosix();
    EventPosix(const EventPosix&) = delete;
    EventPosix& operator=(const EventPosix&) = delete;

    void Set();
    // Waits until the event is set or `milliseconds` have passed; true when it was set.
    bool Wait(unsigned milliseconds);

private:
    pthread_mutex_t m_mutex;
    pthread_cond_t m_cond;
    bool m_signalled = false;
};
