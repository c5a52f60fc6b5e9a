#pragma once
// The history store: hears the room events on the GUI thread, stamps them with the time they
// arrived and hands them to the writer thread's queue (HistoryWriter). Nothing here touches the
// disk; a fault found by the writer is told back on the GUI thread through historyOff().
//
//   HistoryStore store(HistoryStore::DefaultPath());
//   store.attach(loginForm->roomEvents());

#include "history/history_writer.h"

#include <QObject>
#include <QString>

#include <memory>

class RoomEvents;
struct ChatLine;
struct RoomGift;
struct RoomEntry;
struct RoomSession;

class HistoryStore : public QObject {
    Q_OBJECT
public:
    // Starts the writer thread on `path` (created when missing).
    explicit HistoryStore(const QString& path, QObject* parent = nullptr,
                          const HistoryRetention& retention = HistoryRetention());
    explicit HistoryStore(HistoryWriterOptions options, QObject* parent = nullptr);
    // Writes what is queued (an open session is ended) before it returns.
    ~HistoryStore() override;

    // DataFolder() + "history.sqlite3".
    static QString DefaultPath();

    // Records what `events` tells from now on (GUI thread).
    void attach(RoomEvents* events);

    /// GUI thread: the RoomEvents signals.
    void onSessionStarted(const RoomSession& session);
    void onSessionEnded();
    void onChatLine(const ChatLine& line);
    void onGift(const RoomGift& gift);
    void onEntry(const RoomEntry& entry);
    void onFollowerCount(int count);
    void onViewerCount(int count);
    void onGap(int seconds);

    QString path() const { return m_path; }
    bool isOff() const { return m_writer->isOff(); }
    QString offReason() const { return QString::fromStdString(m_writer->offReason()); }
    bool inSession() const { return m_inSession; }
    HistoryWriter* writer() const { return m_writer.get(); }

signals:
    // GUI thread, once: the history is off for this run.
    void historyOff(const QString& reason);

private:
    void add(HistoryEvent&& event);

    QString m_path;
    bool m_inSession = false;
    std::unique_ptr<HistoryWriter> m_writer;
};
