#pragma once
// How lively the room is: chat messages per minute over the last 60 s, a 10-minute history for
// the sparkline and the session's peak. Free of widgets and of the wall clock: every call takes
// the time (milliseconds on a monotonic clock), so tests run on a clock of their own. Counts in
// one-second buckets, 600 of them, so memory and work per message stay constant at any rate.
// GUI thread only.

#include <QList>

#include <array>
#include <cstdint>

class ActivityMeter {
public:
    static constexpr int kWindowSeconds = 60;
    static constexpr int kHistorySeconds = 600;
    static constexpr int kSparkPoints = 60;  // the sparkline's points, 10 s each
    // Readings over less than this much time are too jumpy to be a peak.
    static constexpr std::int64_t kPeakMinSpanMs = 10'000;

    // Starts counting from `nowMs` (the session's start), forgetting everything.
    void reset(std::int64_t nowMs);
    // `count` chat messages arrived at `nowMs`.
    void add(std::int64_t nowMs, int count = 1);
    // Messages per minute over the last 60 s; before 60 s have passed since the start, over the
    // time there was, scaled to a minute. Also updates the peak.
    int perMinute(std::int64_t nowMs);
    // The highest reading so far in this session: of every minute that ended with a second
    // gone by (counted from the buckets, read or not), and of every reading asked for.
    int peak() const { return m_peak; }
    // The last 10 minutes as per-minute rates, 10 s a point, oldest first; points from before the
    // start read 0.
    QList<int> sparkline(std::int64_t nowMs);

private:
    void advance(std::int64_t second);
    // The per-minute reading of the minute ending with `lastSecond`, as at `endMs`; raises the
    // peak.
    int windowReading(std::int64_t lastSecond, std::int64_t endMs);
    int& bucket(std::int64_t second) {
        return m_buckets[std::size_t(((second % kHistorySeconds) + kHistorySeconds) %
                                     kHistorySeconds)];
    }

    std::array<int, kHistorySeconds> m_buckets{};
    std::int64_t m_startMs = 0;
    std::int64_t m_second = 0;  // the newest bucket's second since the epoch of the clock
    int m_peak = 0;
};
