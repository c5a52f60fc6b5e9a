/*
 * Implements an auto-reset event from a mutex, a flag and a pthread condition variable timed on
 * the monotonic clock. Set raises the flag under the lock and wakes one waiter. Wait sleeps until
 * the flag is up or its deadline passes, then clears it, so each Set releases at most one Wait,
 * and a Set with nobody waiting is kept for the next Wait.
 */
#include "beacon/library/system/event_posix.h"

#include "beacon/library/system/system_error.h"

#include <ctime>

EventPosix::EventPosix() {
    pthread_condattr_t attr;
    bool ok = pthread_condattr_init(&attr) == 0;
    // Time-outs follow the monotonic clock, so a change of the wall clock never stretches them.
    ok = ok && pthread_condattr_setclock(&attr, CLOCK_MONOTONIC) == 0;
    ok = ok && pthread_cond_init(&m_cond, &attr) == 0;
    pthread_condattr_destroy(&attr);
    if (!ok) RaiseSystemError(kEventCreateLine, kEventCreateCode, "create EventPosix failed");
    if (pthread_mutex_init(&m_mutex, nullptr) != 0) {
        // The condition variable already exists, so it is undone before raising.
        pthread_cond_destroy(&m_cond);
        RaiseSystemError(kEventCreateLine, kEventCreateCode, "create EventPosix failed");
    }
}

EventPosix::~EventPosix() {
    pthread_cond_destroy(&m_cond);
    pthread_mutex_destroy(&m_mutex);
}

void EventPosix::Set() {
    pthread_mutex_lock(&m_mutex);
    m_signalled = true;
    pthread_cond_signal(&m_cond);
    pthread_mutex_unlock(&m_mutex);
}

bool EventPosix::Wait(unsigned milliseconds) {
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    // Normalises the nanoseconds: a current 0.9 s plus 250 ms gives 1150000000 ns, stored as one
    // more second and 150000000 ns.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    pthread_mutex_lock(&m_mutex);
    // The loop absorbs spurious wake-ups; a timeout or any error ends it, and the flag is read
    // once more, so a Set that came just then still counts.
    while (!m_signalled) {
        if (pthread_cond_timedwait(&m_cond, &m_mutex, &deadline) != 0) break;
    }
    const bool signalled = m_signalled;
    m_signalled = false;
    pthread_mutex_unlock(&m_mutex);
    return signalled;
}
