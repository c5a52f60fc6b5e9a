#pragma once
// Which small mark a chat line's viewer gets: "新" on a viewer's first line of the session, or
// "首次" on the first line of a viewer never seen in this host's room in any stored session.
// Viewers are nicknames (chat carries no user id). The stored viewers come in once, at the join,
// as an in-memory set from the history store, and only when it holds an earlier session of the
// room; without one (history off, or the room's first session) there is no "首次", only "新".
// Lookups are hash lookups, never a query. GUI thread only.

#include <QSet>
#include <QString>

enum class ViewerMark { None, New, FirstVisit };

// "新", "首次", or empty.
QString ViewerMarkText(ViewerMark mark);

class ViewerMarks {
public:
    // Settings: "mark_new_viewer" (off by default) and "mark_first_visit" (on by default).
    void setMarkNew(bool on) { m_markNew = on; }
    void setMarkFirstVisit(bool on) { m_markFirstVisit = on; }
    bool markNew() const { return m_markNew; }
    bool markFirstVisit() const { return m_markFirstVisit; }

    // The nicknames the history store holds for this host's room, from earlier sessions.
    void setKnownViewers(QSet<QString> nicknames);
    // No history (off, or not loaded): no "首次".
    void clearKnownViewers();
    bool hasHistory() const { return m_hasHistory; }

    // The mark for a chat line of `nick`, and notes the viewer as seen: only a viewer's first
    // line of the session gets one.
    ViewerMark markFor(const QString& nick);
    // A new session: every viewer's next line is a first line again.
    void startSession() { m_seen.clear(); }

private:
    QSet<QString> m_known;
    QSet<QString> m_seen;
    bool m_hasHistory = false;
    bool m_markNew = false;
    bool m_markFirstVisit = true;
};
