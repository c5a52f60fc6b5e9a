#include "history/history_store.h"

#include "core/paths.h"
#include "feed/room_events.h"
#include "history/sqlite_db.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QThreadPool>

namespace {
std::int64_t nowMs() { return QDateTime::currentMSecsSinceEpoch(); }
}  // namespace

HistoryStore::HistoryStore(const QString& path, QObject* parent, const HistoryRetention& retention)
    : HistoryStore(
          [&] {
              HistoryWriterOptions o;
              o.path = path.toStdString();
              o.retention = retention;
              return o;
          }(),
          parent) {}

HistoryStore::HistoryStore(HistoryWriterOptions options, QObject* parent)
    : QObject(parent), m_path(QString::fromStdString(options.path)) {
    startWriter(std::move(options));
}

void HistoryStore::startWriter(HistoryWriterOptions options) {
    m_options = options;
    m_options.setAsideDate.clear();
    QPointer<HistoryStore> self(this);
    m_writer = std::make_shared<HistoryWriter>(std::move(options), [self](const std::string& r) {
        // Writer thread: the store may be gone by the time the GUI thread gets to it.
        const QString reason = QString::fromStdString(r);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, reason] {
                if (self) emit self->historyOff(reason);
            },
            Qt::QueuedConnection);
    });
}

HistoryStore::~HistoryStore() {
    // Reads in flight may keep the writer object a little longer; its work ends here.
    m_writer->close();
}

void HistoryStore::runOnPool(std::function<void()> task) {
    QThreadPool::globalInstance()->start(std::move(task));
}

void HistoryStore::startNewDatabase() {
    HistoryWriterOptions options = m_options;
    options.setAsideDate =
        QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    // The old writer is off and idle: ending its thread is quick.
    m_writer->close();
    startWriter(options);
    if (m_inSession) m_writer->startSession(m_session);
}

std::optional<KnownViewers> HistoryStore::QueryKnownViewers(const std::string& path, int roomId,
                                                            std::int64_t beforeSession) {
    SqliteDb db;
    if (!db.open(path, SQLITE_OPEN_READONLY)) return std::nullopt;
    // Without an earlier session of the room nobody is known, but nobody is new to it either.
    SqliteStmt earlier(db.get(), "SELECT 1 FROM sessions WHERE room_id=? AND id<? LIMIT 1");
    if (!earlier.ok()) return std::nullopt;
    earlier.bindInt(1, roomId);
    earlier.bindInt(2, beforeSession);
    if (earlier.step() != SQLITE_ROW) return std::nullopt;
    SqliteStmt q(db.get(),
                 "SELECT DISTINCT nick FROM chatters WHERE session_id IN"
                 " (SELECT id FROM sessions WHERE room_id=? AND id<?)");
    if (!q.ok()) return std::nullopt;
    q.bindInt(1, roomId);
    q.bindInt(2, beforeSession);
    KnownViewers nicks;
    int rc = SQLITE_DONE;
    while ((rc = q.step()) == SQLITE_ROW) nicks.insert(q.bytesAt(0));
    // A read that fails part way knows only some: every other viewer would look new.
    if (rc != SQLITE_DONE) return std::nullopt;
    return nicks;
}

void HistoryStore::loadKnownViewers(int roomId, std::function<void(const KnownViewers&)> done,
                                    QObject* context) {
    read<std::shared_ptr<const std::optional<KnownViewers>>>(
        context,
        [roomId](const std::string& path, std::int64_t current) {
            return std::make_shared<const std::optional<KnownViewers>>(
                QueryKnownViewers(path, roomId, current));
        },
        [done](const std::shared_ptr<const std::optional<KnownViewers>>& viewers) {
            if (*viewers) done(**viewers);
        });
}

QString HistoryStore::DefaultPath() { return DataFolder() + QStringLiteral("history.sqlite3"); }

void HistoryStore::attach(RoomEvents* events) {
    connect(events, &RoomEvents::sessionStarted, this, &HistoryStore::onSessionStarted);
    connect(events, &RoomEvents::sessionEnded, this, &HistoryStore::onSessionEnded);
    connect(events, &RoomEvents::chatLine, this, &HistoryStore::onChatLine);
    connect(events, &RoomEvents::gift, this, &HistoryStore::onGift);
    connect(events, &RoomEvents::entry, this, &HistoryStore::onEntry);
    connect(events, &RoomEvents::followerCount, this, &HistoryStore::onFollowerCount);
    connect(events, &RoomEvents::viewerCount, this, &HistoryStore::onViewerCount);
    connect(events, &RoomEvents::gap, this, &HistoryStore::onGap);
    if (events->inSession()) {
        // Joined before the store existed: the session's start is not known any better.
        RoomSession unknown;
        onSessionStarted(unknown);
    }
}

void HistoryStore::onSessionStarted(const RoomSession& session) {
    if (m_inSession) onSessionEnded();
    m_inSession = true;
    HistorySessionStart s;
    s.hostNumber = session.hostNumber;
    s.hostUid = session.hostUid;
    s.roomId = session.roomId;
    s.channelId = session.channelId;
    s.hostNick = session.hostNick;
    s.startedMs = nowMs();
    m_session = s;
    m_writer->startSession(s);
    if (isOff()) return;
    const int room = s.roomId;
    loadKnownViewers(
        room,
        [this, room](const KnownViewers& viewers) {
            // Gone off while reading (the list may be partial or from a damaged file), or read
            // for a join that is over: nothing to mark against.
            if (isOff() || !m_inSession || m_session.roomId != room) return;
            emit knownViewersLoaded(room, viewers);
        },
        this);
}

void HistoryStore::onSessionEnded() {
    if (!m_inSession) return;
    m_inSession = false;
    m_writer->endSession(nowMs());
}

void HistoryStore::add(HistoryEvent&& event) {
    if (!m_inSession) return;  // only while a room is joined
    event.tsMs = nowMs();
    m_writer->add(std::move(event));
}

void HistoryStore::onChatLine(const ChatLine& line) {
    HistoryEvent e;
    e.kind = HistoryKind::Chat;
    e.nick = line.message.nickname;
    e.text = line.message.content;
    add(std::move(e));
}

void HistoryStore::onGift(const RoomGift& gift) {
    HistoryEvent e;
    e.kind = HistoryKind::Gift;
    e.nick = gift.fromNick;
    e.gift = gift.giftName;
    e.count = gift.num;
    // The catalogue's unit price times the count; a free or unknown gift counts 0.
    e.value = static_cast<std::int64_t>(gift.unitPrice > 0 ? gift.unitPrice : 0) *
              (gift.num > 0 ? gift.num : 0);
    add(std::move(e));
}

void HistoryStore::onEntry(const RoomEntry& entry) {
    HistoryEvent e;
    e.kind = HistoryKind::Entry;
    e.nick = entry.name;
    add(std::move(e));
}

void HistoryStore::onFollowerCount(int count) {
    HistoryEvent e;
    e.kind = HistoryKind::Follow;
    e.number = count;
    add(std::move(e));
}

void HistoryStore::onViewerCount(int count) {
    HistoryEvent e;
    e.kind = HistoryKind::Viewers;
    e.number = count;
    add(std::move(e));
}

void HistoryStore::onGap(int seconds) {
    HistoryEvent e;
    e.kind = HistoryKind::Gap;
    e.number = seconds;
    add(std::move(e));
}
