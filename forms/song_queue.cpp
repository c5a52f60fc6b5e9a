/*
 * Keeps rows in a hash by folded title and sorts them only when rows() is called. add gives each
 * new row an arrival number and its first requester's round from m_songsBy, and markPlayed gives
 * it a played sequence. rows() orders by these three counters.
 */
#include "forms/song_queue.h"

#include <algorithm>

QString SongQueue::titleKey(const QString& title) { return title.trimmed().toCaseFolded(); }

QString SongQueue::titleOf(const QString& keyword) {
    QString t = keyword;
    if (t.startsWith(QStringLiteral("《"))) t.remove(0, 1);
    if (t.endsWith(QStringLiteral("》"))) t.chop(1);
    return t.trimmed();
}

bool SongQueue::add(const QString& title, const QString& nick) {
    const QString key = titleKey(title);
    if (key.isEmpty()) return false;
    auto it = m_rows.find(key);
    // A played row falls through, so the insert below replaces it, dropping its askers and its
    // played state.
    if (it != m_rows.end() && !it->request.played) {
        if (it->request.askers.contains(nick)) return false;
        it->request.askers.append(nick);
        return true;
    }
    // New, or asked for again after it was played: a new request at the end of the waiting rows
    // (the played row gives way, its askers were served).
    Row row;
    row.request.key = key;
    row.request.title = title.trimmed();
    row.request.firstBy = nick;
    row.request.askers = QStringList{nick};
    row.arrival = m_nextArrival++;
    // Post-increment: a nick's first request gets round 0 and the second gets round 1. The count
    // never drops on removal, so a song asked for again lands in a later round.
    row.round = m_songsBy[nick]++;
    m_rows.insert(key, row);
    return true;
}

bool SongQueue::markPlayed(const QString& key) {
    auto it = m_rows.find(key);
    if (it == m_rows.end() || it->request.played) return false;
    it->request.played = true;
    it->playedSeq = m_nextPlayed++;
    return true;
}

bool SongQueue::remove(const QString& key) { return m_rows.remove(key) > 0; }

void SongQueue::clear() {
    m_rows.clear();
    m_songsBy.clear();
    m_nextArrival = 0;
    m_nextPlayed = 0;
}

const SongRequest* SongQueue::find(const QString& key) const {
    auto it = m_rows.constFind(key);
    return it == m_rows.cend() ? nullptr : &it->request;
}

QList<SongRequest> SongQueue::rows() const {
    QList<const Row*> sorted;
    sorted.reserve(m_rows.size());
    for (const Row& r : m_rows) sorted.append(&r);
    const bool roundRobin = m_order == Order::RoundRobin;
    std::sort(sorted.begin(), sorted.end(), [roundRobin](const Row* a, const Row* b) {
        // Waiting rows come before played ones, and played rows go by playedSeq. Waiting rows go
        // by round (round-robin only), then by arrival. Example: alice asks A then B, and bob asks
        // C; round-robin gives A, C, B.
        if (a->request.played != b->request.played) return !a->request.played;
        if (a->request.played) return a->playedSeq < b->playedSeq;
        if (roundRobin && a->round != b->round) return a->round < b->round;
        return a->arrival < b->arrival;
    });
    QList<SongRequest> out;
    out.reserve(sorted.size());
    for (const Row* r : sorted) out.append(r->request);
    return out;
}
