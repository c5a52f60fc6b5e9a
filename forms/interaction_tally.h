#pragma once
// How a count turns collected messages into row counts, free of widgets. By default every
// message counts, repeats included. With "每人一票" a viewer (a nickname: chat carries no user id)
// counts once per keyword kind: their latest vote replaces their earlier one, and a topic or song
// they already asked for does not add again. The rules can be switched in the middle of a count:
// the tally keeps every message and counts them again.

#include "forms/interaction_keywords.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class InterationTally {
public:
    bool onePerViewer() const { return m_onePerViewer; }
    // Counts everything again under the new rule; returns every row with its new count.
    QList<InterationItemData> setOnePerViewer(bool on);

    // Counts one message; returns the rows whose count changed (a changed vote changes two).
    QList<InterationItemData> add(int filter, const QString& keyword, const QString& nick);
    int count(const QString& keyword) const { return m_counts.value(keyword); }
    // Every row in the order its keyword first arrived.
    QList<InterationItemData> rows() const;
    void clear();

private:
    struct Entry {
        int filter;
        QString keyword;
        QString nick;
    };
    QList<InterationItemData> count(const Entry& entry);

    bool m_onePerViewer = false;
    QList<Entry> m_entries;            // every message of the count, in arrival order
    QList<QString> m_order;            // keywords in first-arrival order
    QHash<QString, int> m_filterOf;    // the kind a keyword's row shows
    QHash<QString, int> m_counts;      // the row counts
    QHash<QString, QString> m_voteOf;  // one per viewer: nick -> their latest vote keyword
    QSet<QString> m_askedBy;           // one per viewer: keyword + '\n' + nick already counted
};
