/*
 * Maps marks to their labels and picks a viewer's mark from the session's seen set and the known
 * set from history.
 */
#include "forms/viewer_marks.h"

QString ViewerMarkText(ViewerMark mark) {
    switch (mark) {
        case ViewerMark::New:
            return QStringLiteral("新");
        case ViewerMark::FirstVisit:
            return QStringLiteral("首次");
        case ViewerMark::None:
            break;
    }
    return QString();
}

void ViewerMarks::setKnownViewers(QSet<QString> nicknames) {
    m_known = std::move(nicknames);
    m_hasHistory = true;
}

void ViewerMarks::clearKnownViewers() {
    m_known.clear();
    m_hasHistory = false;
}

ViewerMark ViewerMarks::markFor(const QString& nick) {
    if (nick.isEmpty()) return ViewerMark::None;
    if (m_seen.contains(nick)) return ViewerMark::None;
    m_seen.insert(nick);
    // FirstVisit wins over New. Only a viewer's first line of the session reaches this point,
    // because the nick was just added to m_seen.
    if (m_markFirstVisit && m_hasHistory && !m_known.contains(nick)) return ViewerMark::FirstVisit;
    if (m_markNew) return ViewerMark::New;
    return ViewerMark::None;
}
