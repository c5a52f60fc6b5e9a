/*
 * Records, for each stamped line, the time between its send stamp and the next paint of the
 * viewport showing it, appending "sequence sent painted" lines in microseconds to the file named
 * by QX_LATENCY_LOG. noteLine parses the stamp, queues a pending entry and installs itself once as
 * the viewport's event filter. eventFilter writes out that viewport's pending entries at its next
 * Paint event. A destroyed viewport is removed from both the watched list and the pending list.
 */
#include "forms/latency_log.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <time.h>

namespace {

// Uses the realtime clock in microseconds, so stamps taken by another process on the same clock
// compare directly.
long long NowUs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);  // the clock qxsim stamps with
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

}  // namespace

// Built once. When the variable is unset or the file cannot be opened, Instance stays null for the
// whole run.
LatencyLog* LatencyLog::Instance() {
    static LatencyLog* const instance = []() -> LatencyLog* {
        const QByteArray path = qgetenv("QX_LATENCY_LOG");
        if (path.isEmpty()) return nullptr;
        std::FILE* file = std::fopen(path.constData(), "a");
        return file ? new LatencyLog(file) : nullptr;
    }();
    return instance;
}

LatencyLog::LatencyLog(std::FILE* file) : m_file(file) {}

// Expects "#<sequence>@<digits>". For example, "#12@345 hi" gives 12 and 345, because the sent
// digits stop at the first non-digit. at < 2 rejects text with nothing between '#' and '@'. The
// outputs are assigned even when a part fails to parse, so only the return value tells whether
// they are valid.
bool LatencyLog::ParseStamp(const QString& text, long long* sequence, long long* sentUs) {
    if (!text.startsWith(QLatin1Char('#'))) return false;
    const int at = text.indexOf(QLatin1Char('@'));
    if (at < 2) return false;
    int end = at + 1;
    while (end < text.size() && text[end].isDigit()) ++end;
    bool okSequence = false;
    bool okSent = false;
    *sequence = text.mid(1, at - 1).toLongLong(&okSequence);
    *sentUs = text.mid(at + 1, end - at - 1).toLongLong(&okSent);
    return okSequence && okSent;
}

void LatencyLog::noteLine(const QString& text, QWidget* viewport) {
    long long sequence = 0;
    long long sentUs = 0;
    if (!viewport || !ParseStamp(text, &sequence, &sentUs)) return;
    // Each viewport is watched only once; the linear search checks whether it is already in the
    // list.
    if (std::find(m_watched.begin(), m_watched.end(), viewport) == m_watched.end()) {
        m_watched.push_back(viewport);
        viewport->installEventFilter(this);
        connect(viewport, &QObject::destroyed, this, [this, viewport] {
            m_watched.erase(std::remove(m_watched.begin(), m_watched.end(), viewport),
                            m_watched.end());
            m_pending.erase(
                std::remove_if(m_pending.begin(), m_pending.end(),
                               [viewport](const Pending& p) { return p.viewport == viewport; }),
                m_pending.end());
        });
    }
    m_pending.push_back({sequence, sentUs, viewport});
}

bool LatencyLog::eventFilter(QObject* watched, QEvent* event) {
    // stable_partition moves the painted viewport's entries to the tail, keeping their order, so
    // they are written in queue order and erased in one step while other viewports' entries stay
    // queued. Returning false lets the paint proceed.
    if (event->type() == QEvent::Paint && !m_pending.empty()) {
        const long long paintedUs = NowUs();
        auto painted =
            std::stable_partition(m_pending.begin(), m_pending.end(),
                                  [watched](const Pending& p) { return p.viewport != watched; });
        for (auto it = painted; it != m_pending.end(); ++it)
            std::fprintf(m_file, "%lld %lld %lld\n", it->sequence, it->sentUs, paintedUs);
        if (painted != m_pending.end()) std::fflush(m_file);
        m_pending.erase(painted, m_pending.end());
    }
    return false;
}
