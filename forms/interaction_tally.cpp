/*
 * Keeps every counted message in m_entries and derives the rows from them through count(), which
 * updates first-arrival order, the kind per keyword and the counts. setOnePerViewer wipes all
 * derived state and replays the entries through count() under the new rule. As a result, the
 * counts match a fresh count of the same messages under the current rule.
 */
#include "forms/interaction_tally.h"

namespace {

bool isVote(int filter) { return filter == kFilterVoteOne || filter == kFilterVoteTwo; }

}  // namespace

QList<InterationItemData> InterationTally::add(int filter, const QString& keyword,
                                               const QString& nick) {
    // Empty keywords are neither stored nor counted.
    if (keyword.isEmpty()) return {};
    m_entries.append(Entry{filter, keyword, nick});
    return count(m_entries.last());
}

QList<InterationItemData> InterationTally::count(const Entry& e) {
    if (!m_filterOf.contains(e.keyword)) m_order.append(e.keyword);
    // The row shows the kind of the latest message that carried the keyword.
    m_filterOf[e.keyword] = e.filter;
    int& n = m_counts[e.keyword];  // a row appears with its first message, even at 0
    if (!m_onePerViewer) {
        ++n;
        return {InterationItemData{e.filter, e.keyword, n}};
    }
    // Suppose viewer "a" votes "1" and then "2". The second vote returns row "1" with its count
    // one lower and row "2" one higher. A further "2" from "a" returns nothing.
    if (isVote(e.filter)) {
        auto previous = m_voteOf.find(e.nick);
        if (previous != m_voteOf.end()) {
            if (*previous == e.keyword) return {};
            const QString old = *previous;
            *previous = e.keyword;
            ++n;
            const int oldCount = --m_counts[old];
            return {InterationItemData{m_filterOf.value(old), old, oldCount},
                    InterationItemData{e.filter, e.keyword, n}};
        }
        m_voteOf.insert(e.nick, e.keyword);
        ++n;
        return {InterationItemData{e.filter, e.keyword, n}};
    }
    // Keyword and nick are joined with a newline so that each keyword-viewer pair forms one set
    // key.
    const QString key = e.keyword + QLatin1Char('\n') + e.nick;
    if (m_askedBy.contains(key)) return {};
    m_askedBy.insert(key);
    ++n;
    return {InterationItemData{e.filter, e.keyword, n}};
}

QList<InterationItemData> InterationTally::setOnePerViewer(bool on) {
    m_onePerViewer = on;
    // The entries are copied before the derived state is cleared, then replayed in arrival order.
    const QList<Entry> entries = m_entries;
    m_order.clear();
    m_filterOf.clear();
    m_counts.clear();
    m_voteOf.clear();
    m_askedBy.clear();
    for (const Entry& e : entries) count(e);
    return rows();
}

QList<InterationItemData> InterationTally::rows() const {
    QList<InterationItemData> out;
    out.reserve(m_order.size());
    for (const QString& k : m_order) out.append({m_filterOf.value(k), k, m_counts.value(k)});
    return out;
}

// m_onePerViewer is kept, so the rule survives a clear.
void InterationTally::clear() {
    m_entries.clear();
    m_order.clear();
    m_filterOf.clear();
    m_counts.clear();
    m_voteOf.clear();
    m_askedBy.clear();
}
