/*
 * Converts the monotonic clock to milliseconds and keeps only the low 32 bits, so the count wraps
 * about every 49.7 days.
 */
#include "richview/tick_clock.h"

#include <ctime>

quint32 TickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const quint64 ms = quint64(ts.tv_sec) * 1000u + quint64(ts.tv_nsec) / 1000000u;
    return quint32(ms);
}
