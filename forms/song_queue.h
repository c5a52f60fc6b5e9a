#pragma once
// The song-request queue of a session, free of widgets. Requests ("《title》") are merged by
// title, compared after trimming and case folding; each row keeps the title as first asked, the
// viewers who asked (each nickname once) and who asked first. Rows run first-come, or round-robin
// by the first requester: everyone's first song, then everyone's second, and so on. A song's round
// is fixed when it arrives, so marking played or removing never reorders the rest. Played rows
// are kept, struck through, below the rows still waiting, in the order they were played, until the
// song is asked for again: then it waits again, as a new request by its new asker.
// Owned by the overlay, so it outlives the interaction window; GUI thread only.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct SongRequest {
    QString key;         // the folded title the rows are merged by
    QString title;       // as first asked, trimmed, without the brackets
    QString firstBy;     // who asked first
    QStringList askers;  // every viewer who asked, once each, in order
    bool played = false;
    int askerCount() const { return int(askers.size()); }
};

class SongQueue {
public:
    enum class Order { FirstCome, RoundRobin };

    // The folded form titles are compared by; empty when nothing is left after trimming.
    static QString titleKey(const QString& title);
    // The title inside a song request's keyword ("《 晴天 》" gives "晴天").
    static QString titleOf(const QString& keyword);

    // One viewer's request; returns false when nothing changed (empty title, a repeat by a
    // viewer already counted while the song waits).
    bool add(const QString& title, const QString& nick);
    bool markPlayed(const QString& key);
    bool remove(const QString& key);
    void clear();

    Order order() const { return m_order; }
    void setOrder(Order order) { m_order = order; }

    // Waiting rows in the queue's order, then the played ones.
    QList<SongRequest> rows() const;
    int size() const { return int(m_rows.size()); }
    const SongRequest* find(const QString& key) const;

private:
    struct Row {
        SongRequest request;
        int arrival = 0;     // when the row was made
        int round = 0;       // its first requester's how-manyth song
        int playedSeq = -1;  // when it was marked played
    };
    QHash<QString, Row> m_rows;
    QHash<QString, int> m_songsBy;  // requests per first requester, removed and played included
    int m_nextArrival = 0;
    int m_nextPlayed = 0;
    Order m_order = Order::FirstCome;
};
