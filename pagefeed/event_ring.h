#pragma once
// The last lines sent to pages, each with an id, so a page that reconnects gets exactly what it
// missed. Ids read "EPOCH-N": N counts up from 1 for the ring's lifetime and EPOCH is drawn when
// the ring is made, so an id from an earlier run of the program is never taken for a recent one.
// GUI thread only.

#include <QByteArray>
#include <QVector>

#include <deque>

// How many lines a page that starts afresh is given.
inline constexpr int kFreshBacklog = 50;

struct PageEvent {
    QByteArray id;
    QByteArray data;  // one line of HTML, no line breaks
};

struct ResumePlan {
    bool fresh = false;  // the page must drop what it shows and start from `events`
    QVector<PageEvent> events;
};

class EventRing {
public:
    // At most `capacity` events and `maxBytes` of data are kept (the newest always); `backlog`
    // is how many a fresh page is given.
    explicit EventRing(int capacity = 512, int backlog = kFreshBacklog, quint32 epoch = 0,
                       qint64 maxBytes = 2 * 1024 * 1024);

    // Adds an event and returns its id.
    QByteArray add(const QByteArray& data);

    // What a page that last showed `lastId` (empty: nothing yet) is sent. A known id gets the
    // events after it. An id from another run, from the future or older than the ring holds
    // starts fresh with the backlog, since what the page missed is gone.
    ResumePlan resumeFrom(const QByteArray& lastId) const;

    // Drops every kept event but keeps the epoch and the count: the ids given out so far are too
    // old from now on, so a page holding one starts fresh even after new events came in.
    void forget();

    qint64 newest() const { return m_next - 1; }
    int size() const { return static_cast<int>(m_events.size()); }
    qint64 bytes() const { return m_bytes; }

private:
    QByteArray idFor(qint64 n) const;

    int m_capacity;
    int m_backlog;
    qint64 m_maxBytes;
    qint64 m_bytes = 0;
    QByteArray m_epoch;
    qint64 m_next = 1;
    qint64 m_firstWhole = 0;  // the oldest id a page may resume from, whatever the ring holds
    std::deque<PageEvent> m_events;
};
