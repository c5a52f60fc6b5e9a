#pragma once
// The history store: hears the room events on the GUI thread, stamps them with the time they
// arrived and hands them to the writer thread's queue (HistoryWriter). Nothing here touches the
// disk; a fault found by the writer is told back on the GUI thread through historyOff().
//
//   HistoryStore store(HistoryStore::DefaultPath());
//   store.attach(loginForm->roomEvents());

#include "history/history_writer.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

class RoomEvents;
struct ChatLine;
struct RoomGift;
struct RoomEntry;
struct RoomSession;

// Nicknames exactly as the chat packets carry them.
using KnownViewers = std::unordered_set<std::string>;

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
    // Off because the file is damaged: startNewDatabase() may be offered.
    bool isDamaged() const { return m_writer->offDamaged(); }
    bool inSession() const { return m_inSession; }
    HistoryWriter* writer() const { return m_writer.get(); }

    // Only when the user asks (the recap window): the writer thread sets the damaged file aside
    // as PATH.YYYY-MM-DD and starts a new one; a session in progress goes on in the new file.
    void startNewDatabase();

    // Runs `query` on a pool thread once everything queued so far is written, with the file's
    // path and the row of the session being written (0: none); `done` then runs on the GUI thread
    // with its result, unless `context` is gone by then. The readers (recap window, known viewers)
    // use it: the GUI thread never reads the disk.
    template <typename Result>
    void read(QObject* context,
              std::function<Result(const std::string& path, std::int64_t currentSession)> query,
              std::function<void(const Result&)> done);

    // Nicknames that chatted in earlier sessions of the same room (the room's host), read once
    // at each join; knownViewersLoaded() tells them on the GUI thread. Also callable directly:
    // `done` runs on the GUI thread unless `context` is gone, and only with a list to mark
    // against (see QueryKnownViewers).
    void loadKnownViewers(int roomId, std::function<void(const KnownViewers&)> done,
                          QObject* context);
    // Nicknames that chatted in sessions of `roomId` filed before session `beforeSession` (any
    // thread); none when the file holds no such session or cannot be read whole.
    static std::optional<KnownViewers> QueryKnownViewers(const std::string& path, int roomId,
                                                         std::int64_t beforeSession);

signals:
    // GUI thread, once: the history is off for this run.
    void historyOff(const QString& reason);
    // GUI thread: the known viewers of the room joined at `roomId`, read after the join. Not
    // told on a room's first session, nor when the history is off or went off while reading.
    void knownViewersLoaded(int roomId, const KnownViewers& viewers);

private:
    void add(HistoryEvent&& event);
    void startWriter(HistoryWriterOptions options);
    static void runOnPool(std::function<void()> task);

    QString m_path;
    bool m_inSession = false;
    HistorySessionStart m_session;  // the session in progress
    HistoryWriterOptions m_options;
    // Shared with reads in flight, which wait for it to write what is queued.
    std::shared_ptr<HistoryWriter> m_writer;
};

template <typename Result>
void HistoryStore::read(QObject* context,
                        std::function<Result(const std::string& path, std::int64_t)> query,
                        std::function<void(const Result&)> done) {
    std::shared_ptr<HistoryWriter> writer = m_writer;
    const std::string path = m_options.path;
    QPointer<QObject> guard(context);
    runOnPool([writer, path, query, done, guard] {
        writer->flush();  // pool thread
        const Result result = query(path, writer->currentSession());
        // Posted to the application object, which outlives every window: `context` may go at
        // any moment on the GUI thread, so it is only looked at there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, result] {
                if (guard) done(result);  // GUI thread
            },
            Qt::QueuedConnection);
    });
}
