/*
 * Keeps the newest page events in a deque, numbered without gaps from m_next. When the count or
 * byte limit is passed, the oldest events are trimmed. Because the numbers run without gaps, an
 * event's place in the deque is its number minus the front's number, which resumeFrom relies on.
 */
#include "pagefeed/event_ring.h"

#include <QRandomGenerator>

#include <algorithm>

EventRing::EventRing(int capacity, int backlog, quint32 epoch, qint64 maxBytes)
    : m_capacity(std::max(1, capacity)),
      m_backlog(std::clamp(backlog, 0, m_capacity)),
      m_maxBytes(maxBytes) {
    while (epoch == 0) epoch = QRandomGenerator::global()->generate();
    m_epoch = QByteArray::number(epoch, 16);
}

QByteArray EventRing::idFor(qint64 n) const { return m_epoch + '-' + QByteArray::number(n); }

QByteArray EventRing::add(const QByteArray& data) {
    PageEvent e{idFor(m_next++), data};
    m_events.push_back(e);
    m_bytes += e.id.size() + e.data.size();
    // The newest event is always kept, even when it alone is over maxBytes.
    while (m_events.size() > 1 &&
           (static_cast<int>(m_events.size()) > m_capacity || m_bytes > m_maxBytes)) {
        m_bytes -= m_events.front().id.size() + m_events.front().data.size();
        m_events.pop_front();
    }
    return e.id;
}

void EventRing::forget() {
    m_events.clear();
    m_bytes = 0;
    m_firstWhole = m_next;
}

ResumePlan EventRing::resumeFrom(const QByteArray& lastId) const {
    const qint64 oldest = m_next - static_cast<qint64>(m_events.size());  // id of front()
    qint64 after = -1;
    const int dash = lastId.indexOf('-');
    if (dash > 0 && lastId.left(dash) == m_epoch) {
        bool ok = false;
        const qint64 n = lastId.mid(dash + 1).toLongLong(&ok);
        // n == oldest - 1 is still whole: nothing after it has been dropped.
        if (ok && n >= std::max(oldest - 1, m_firstWhole) && n <= m_next - 1) after = n;
    }

    ResumePlan plan;
    qint64 from = after + 1;
    if (after < 0) {
        plan.fresh = true;
        // With backlog 50: when 200 are kept the last 50 are sent, and when 4 are kept all 4 are
        // sent.
        from = std::max(oldest, m_next - m_backlog);
    }
    for (qint64 n = from; n < m_next; ++n) plan.events.append(m_events[n - oldest]);
    return plan;
}
