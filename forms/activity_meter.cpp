#include "forms/activity_meter.h"

#include <algorithm>

void ActivityMeter::reset(std::int64_t nowMs) {
    m_buckets.fill(0);
    m_startMs = nowMs;
    m_second = nowMs / 1000;
    m_peak = 0;
}

int ActivityMeter::windowReading(std::int64_t lastSecond, std::int64_t endMs) {
    long long sum = 0;  // buckets after the newest are not counted yet: they read 0
    for (std::int64_t s = lastSecond - kWindowSeconds + 1; s <= std::min(lastSecond, m_second); ++s)
        sum += bucket(s);
    // A full minute once the session is that old; before, the time there was (at least 1 s).
    const std::int64_t spanMs =
        std::clamp<std::int64_t>(endMs - m_startMs, 1000, kWindowSeconds * 1000);
    const int reading = int((sum * 60'000 + spanMs / 2) / spanMs);
    if (endMs - m_startMs >= kPeakMinSpanMs) m_peak = std::max(m_peak, reading);
    return reading;
}

// Moves the newest bucket up to `second`, emptying the buckets it passes over. The seconds up to
// `second` are over by then: each minute ending with one of them goes into the peak, whether or
// not anyone asked for a reading (the overlay reads only while it is shown). A minute that ends
// more than a minute after the newest bucket holds nothing.
void ActivityMeter::advance(std::int64_t second) {
    if (second <= m_second) return;
    const std::int64_t lastFull = std::min(second - 1, m_second + kWindowSeconds - 1);
    for (std::int64_t s = m_second; s <= lastFull; ++s) windowReading(s, (s + 1) * 1000);
    const std::int64_t steps = std::min<std::int64_t>(second - m_second, kHistorySeconds);
    for (std::int64_t s = second - steps + 1; s <= second; ++s) bucket(s) = 0;
    m_second = second;
}

void ActivityMeter::add(std::int64_t nowMs, int count) {
    const std::int64_t second = nowMs / 1000;
    advance(second);
    // A message stamped a little in the past (the batch's time) goes into its own second while
    // the history still holds it.
    if (second <= m_second - kHistorySeconds) return;
    bucket(second) += count;
}

int ActivityMeter::perMinute(std::int64_t nowMs) {
    advance(nowMs / 1000);
    return windowReading(m_second, nowMs);
}

QList<int> ActivityMeter::sparkline(std::int64_t nowMs) {
    advance(nowMs / 1000);
    constexpr int perPoint = kHistorySeconds / kSparkPoints;
    QList<int> points;
    points.reserve(kSparkPoints);
    const std::int64_t oldest = m_second - kHistorySeconds + 1;
    for (int p = 0; p < kSparkPoints; ++p) {
        int sum = 0;
        for (int i = 0; i < perPoint; ++i) {
            const std::int64_t s = oldest + std::int64_t(p) * perPoint + i;
            if (s * 1000 >= m_startMs - 999) sum += bucket(s);
        }
        points.append(sum * (60 / perPoint));
    }
    return points;
}
