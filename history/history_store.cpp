#include "history/history_store.h"

#include "core/paths.h"
#include "feed/room_events.h"

#include <QDateTime>
#include <QPointer>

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
    QPointer<HistoryStore> self(this);
    m_writer = std::make_unique<HistoryWriter>(std::move(options), [self](const std::string& r) {
        // Writer thread: the store may be gone by the time the GUI thread gets to it.
        const QString reason = QString::fromStdString(r);
        QMetaObject::invokeMethod(
            self.data(),
            [self, reason] {
                if (self) emit self->historyOff(reason);
            },
            Qt::QueuedConnection);
    });
}

HistoryStore::~HistoryStore() = default;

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
    m_writer->startSession(s);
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
