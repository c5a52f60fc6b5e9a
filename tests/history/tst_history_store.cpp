// The history store: hostile texts round-trip byte for byte, faults turn the history off without
// touching the file, and batches lose nothing that was queued.
#include "feed/room_events.h"
#include "history/history_schema.h"
#include "history/history_store.h"
#include "history/sqlite_db.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

RoomSession Session(int number = 10001) {
    RoomSession s;
    s.hostNumber = number;
    s.hostUid = 900001;
    s.roomId = 5001;
    s.channelId = 6001;
    s.hostNick = "主播";
    return s;
}

ChatLine Chat(const std::string& nick, const std::string& text) {
    ChatLine line;
    line.message.nickname = nick;
    line.message.content = text;
    return line;
}

HistoryWriterOptions Options(const QString& path) {
    HistoryWriterOptions o;
    o.path = path.toStdString();
    o.busyTimeoutMs = 200;
    return o;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Row {
    std::int64_t session;
    int kind;
    std::string nick, text, gift;
    std::int64_t count, value, number;
};

std::vector<Row> Events(const QString& path) {
    SqliteDb db;
    std::vector<Row> rows;
    if (!db.open(path.toStdString(), SQLITE_OPEN_READONLY)) return rows;
    SqliteStmt q(db.get(),
                 "SELECT session_id, kind, nick, text, gift, count, value, number FROM events"
                 " ORDER BY id");
    while (q.ok() && q.step() == SQLITE_ROW) {
        rows.push_back({q.intAt(0), static_cast<int>(q.intAt(1)), q.bytesAt(2), q.bytesAt(3),
                        q.bytesAt(4), q.intAt(5), q.intAt(6), q.intAt(7)});
    }
    return rows;
}

// Waits until the reads started so far are done and their answers delivered.
void SettleReads() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
}

}  // namespace

class TestHistoryStore : public QObject {
    Q_OBJECT

private slots:
    // Each case goes in twice, once as a chat line's nick and text and once as a gift's sender and
    // name, so case i yields two rows: the chat row first, then the gift row.
    void hostileTextsRoundTripByteForByte() {
        struct Case {
            const char* name;
            std::string text;
        };
        // The NUL cases are built with an explicit length, so the string keeps all four bytes; a
        // constructor taking a plain C string would stop at the first NUL.
        const Case cases[] = {
            {"quotes", "他说\"你好\" it's '; DROP TABLE events; --"},
            {"nul inside", std::string("a\0b\0", 4)},
            {"emoji", "🎉🚀 加油 👍🏽"},
            {"invalid utf-8", "\xff\xfe\xc3(\xe2\x82"},
            {"empty", ""},
            {"csv-ish", "a,b\n\"c\"\r\nd"},
            {"long", std::string(20000, 'x')},
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("h.sqlite3"));
        {
            // The store lives in its own block so that its destructor has run before Events opens
            // the file; everything checked below must have reached the file by then.
            HistoryStore store(path);
            store.onSessionStarted(Session());
            for (const Case& c : cases) {
                store.onChatLine(Chat(c.text, c.text));
                RoomGift g;
                g.fromNick = c.text;
                g.giftName = c.text;
                g.unitPrice = 10;
                g.num = 3;
                store.onGift(g);
            }
            store.onSessionEnded();
        }
        const std::vector<Row> rows = Events(path);
        // Seven cases, each giving one chat row and one gift row, make 14 rows. Anything dropped
        // or doubled shows up here before the per-case checks.
        QCOMPARE(rows.size(), std::size(cases) * 2);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            // Rows come back ordered by id, so they interleave by case: case i has its chat at 2i
            // and its gift at 2i+1.
            const Row& chat = rows[2 * i];
            const Row& gift = rows[2 * i + 1];
            // Kind 1 is a chat line and kind 2 a gift, the same codes the arrival-order test below
            // expects.
            QVERIFY2(chat.kind == 1 && chat.nick == c.text && chat.text == c.text, c.name);
            QVERIFY2(gift.kind == 2 && gift.nick == c.text && gift.gift == c.text, c.name);
            // The value is the unit price times the number: 10 × 3 = 30, whatever the text.
            QVERIFY2(gift.count == 3 && gift.value == 30, c.name);
        }
    }

    void everyKindIsStoredInArrivalOrderOnlyWhileJoined() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("h.sqlite3"));
        {
            HistoryStore store(path);
            // This line arrives before any session has started, so it must leave no row.
            store.onChatLine(Chat("before", "not joined yet"));
            store.onSessionStarted(Session());
            // A follower count comes first, so it gives the first row (kind 4) and becomes the
            // session's followers_start of 100.
            store.onFollowerCount(100);
            store.onChatLine(Chat("甲", "hi"));
            RoomEntry entry;
            entry.name = "乙";
            store.onEntry(entry);
            RoomGift freeGift;
            freeGift.fromNick = "丙";
            freeGift.giftName = "鲜花";
            freeGift.num = 30;
            store.onGift(freeGift);  // no price: counts 0
            store.onViewerCount(321);
            store.onGap(7);
            store.onFollowerCount(104);
            store.onSessionEnded();
            // This line arrives after the session ended, so like the first one it must leave no
            // row.
            store.onChatLine(Chat("after", "left the room"));
        }
        const std::vector<Row> rows = Events(path);
        std::vector<int> kinds;
        for (const Row& r : rows) kinds.push_back(r.kind);
        // The seven rows are: follower count 100, chat, entry, gift, viewer count, gap and
        // follower count 104. The two chat lines sent outside the session add none.
        QCOMPARE(kinds, (std::vector<int>{4, 1, 3, 2, 5, 6, 4}));
        // rows[3] is the gift. With no unit price its value is 0, but its count still keeps the
        // number 30.
        QCOMPARE(rows[3].value, 0);
        QCOMPARE(rows[3].count, 30);
        // The viewer count (321) and the gap (7) are both kept in the number column, not in count
        // or value.
        QCOMPARE(rows[4].number, 321);
        QCOMPARE(rows[5].number, 7);

        SqliteDb db;
        QVERIFY(db.open(path.toStdString(), SQLITE_OPEN_READONLY));
        SqliteStmt s(db.get(),
                     "SELECT host_number, room_id, followers_start, followers_end, started_ms,"
                     " ended_ms, host_nick FROM sessions");
        QCOMPARE(s.step(), SQLITE_ROW);
        QCOMPARE(s.intAt(0), 10001);
        QCOMPARE(s.intAt(1), 5001);
        // followers_start comes from the first follower count of the session (100) and
        // followers_end from the last one (104).
        QCOMPARE(s.intAt(2), 100);
        QCOMPARE(s.intAt(3), 104);
        // ended_ms is set by onSessionEnded and must not be earlier than started_ms.
        QVERIFY(!s.isNull(5) && s.intAt(5) >= s.intAt(4));
        QCOMPARE(s.bytesAt(6), std::string("主播"));
        // The file is stamped with the schema version the code knows, and it is left in
        // write-ahead-log mode.
        QCOMPARE(HistoryVersion(db.get()), kHistorySchemaVersion);
        SqliteStmt mode(db.get(), "PRAGMA journal_mode");
        QCOMPARE(mode.step(), SQLITE_ROW);
        QCOMPARE(mode.bytesAt(0), std::string("wal"));
    }

    // For each case a differently broken file or setting is prepared. Then a store is opened and
    // fed a session, and it must report itself off with a fitting reason and emit historyOff
    // exactly once.
    void faultsTurnHistoryOffAndLeaveTheFileAlone() {
        enum Setup { Garbage, NewerVersion, LockedByOther, NoFolder, ReadOnlyFile, DiskFull };
        struct Case {
            const char* name;
            Setup setup;
            const char* reasonPart;
        };
        const Case cases[] = {
            {"damaged file", Garbage, "damaged"},
            {"newer schema", NewerVersion, "newer"},
            {"locked by another program", LockedByOther, "locked"},
            {"folder cannot be written", NoFolder, "cannot be written"},
            {"read-only file", ReadOnlyFile, "cannot be written"},
            {"disk full", DiskFull, "disk is full"},
        };
        for (const Case& c : cases) {
            // Each case gets a fresh folder, so one case's broken file never reaches the next.
            QTemporaryDir dir;
            QString path = dir.filePath(QStringLiteral("h.sqlite3"));
            HistoryWriterOptions options = Options(path);
            // other is declared at loop level so that, in the locked case, its transaction
            // outlives the store and can be committed and checked afterwards.
            SqliteDb other;
            if (c.setup == Garbage) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                // 8192 bytes of one repeated byte have no valid database header, so opening the
                // file must report it as damaged.
                f.write(QByteArray(8192, '\x5a'));
            } else if (c.setup == NewerVersion) {
                QVERIFY(other.open(path.toStdString(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
                // user_version 99 is set by hand. The store must read it as newer than the schema
                // it knows, refuse the file and leave it as it was.
                QVERIFY(other.exec("CREATE TABLE t(x); PRAGMA user_version=99"));
                other.close();
            } else if (c.setup == LockedByOther) {
                QVERIFY(other.open(path.toStdString(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
                // With exclusive locking mode and an open exclusive transaction holding one
                // uncommitted row, the other connection keeps the file locked for the whole case.
                QVERIFY(
                    other.exec("CREATE TABLE t(x); INSERT INTO t VALUES(1);"
                               "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"
                               "INSERT INTO t VALUES(2)"));
            } else if (c.setup == NoFolder) {
                // Not even root may create a file here.
                path = QStringLiteral("/proc/self/history.sqlite3");
                // options was built from the old path, so it has to follow the change.
                options.path = path.toStdString();
            } else if (c.setup == ReadOnlyFile) {
                // Root ignores file permissions, so a read-only file would not fail for root and
                // the case would prove nothing.
                if (::geteuid() == 0) {
                    qInfo("%s: skipped, root writes read-only files", c.name);
                    continue;
                }
                QVERIFY(other.open(path.toStdString(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
                QVERIFY(other.exec("CREATE TABLE t(x)"));
                other.close();
                // The table is created first and only then is the file made read-only to its
                // owner, so the file is a valid database the store can read but not write.
                QFile::setPermissions(path, QFile::ReadOwner);
            } else if (c.setup == DiskFull) {
                // Capping the database at 40 pages stands in for a full disk. The 400 lines of 400
                // bytes below are enough to outgrow it.
                options.maxPageCount = 40;
            }
            // This snapshot is taken before the store opens. It is compared afterwards only in the
            // damaged and newer-schema cases.
            const QByteArray before = ReadAll(path);
            {
                HistoryStore store(options);
                // The spy is attached before any event is passed in, and the store must emit
                // historyOff exactly once in total.
                QSignalSpy off(&store, &HistoryStore::historyOff);
                store.onSessionStarted(Session());
                // Enough text to outgrow 40 pages; the writer sees the fault at the latest here.
                for (int i = 0; i < 400; ++i)
                    store.onChatLine(Chat("nick", std::string(400, 'a' + i % 26)));
                // flush returns once the writer has handled what was queued, so isOff and
                // offReason below already reflect the fault.
                store.writer()->flush();
                QVERIFY2(store.isOff(), c.name);
                QVERIFY2(store.offReason().contains(QLatin1String(c.reasonPart)),
                         qPrintable(QString::fromLatin1(c.name) + QStringLiteral(": ") +
                                    store.offReason()));
                // wait only reports an emission that happens during the wait; the count check
                // covers a signal that already came before it.
                QVERIFY2(off.wait(5000) || off.count() == 1, c.name);
                // The 400 lines keep failing after the first fault, yet there must be only one
                // historyOff.
                QCOMPARE(off.count(), 1);
                // The overlay goes on: later events are simply not kept.
                store.onChatLine(Chat("later", "still fine"));
                store.onSessionEnded();
            }
            // Only these two cases are compared byte for byte. In the other cases the file may not
            // exist, or it was written before the fault.
            if (c.setup == Garbage || c.setup == NewerVersion)
                QVERIFY2(ReadAll(path) == before, c.name);
            if (c.setup == LockedByOther) {
                // The other connection can still commit, and both of its rows are there: the store
                // did not disturb its transaction.
                QVERIFY(other.exec("COMMIT"));
                SqliteStmt n(other.get(), "SELECT count(*) FROM t");
                QCOMPARE(n.step(), SQLITE_ROW);
                QCOMPARE(n.intAt(0), 2);
            }
            if (c.setup == DiskFull) {
                // What was committed before the disk filled stays readable.
                SqliteDb db;
                QVERIFY(db.open(path.toStdString(), SQLITE_OPEN_READONLY));
                // Only the existence of a readable sessions table is checked, not how many rows
                // survived.
                SqliteStmt n(db.get(), "SELECT count(*) FROM sessions");
                QCOMPARE(n.step(), SQLITE_ROW);
            }
        }
    }

    void setAsideKeepsTheDamagedFileUnderADatedName() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("h.sqlite3"));
        // The same path is written twice. After the first set-aside the path is free again, so the
        // second file lands under the same suffix and needs a distinct name.
        for (const QByteArray& content : {QByteArray("first"), QByteArray("second")}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
            f.close();
            SetAsideHistoryFile(path.toStdString(), "2026-12-15");
        }
        // Both calls moved the file away and left nothing at the original path.
        QVERIFY(!QFile::exists(path));
        QCOMPARE(ReadAll(path + QStringLiteral(".2026-12-15")), QByteArray("first"));
        // A second set-aside with the same suffix gets "-2" appended instead of overwriting the
        // first.
        QCOMPARE(ReadAll(path + QStringLiteral(".2026-12-15-2")), QByteArray("second"));
    }

    // 20000 chat lines: the first half is flushed and checked while the store runs, and the second
    // half is still largely queued when the store is destroyed.
    void batchesCommitWhatArrivedAndADestroyedStoreLosesNothing() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("h.sqlite3"));
        constexpr int kEvents = 20000;
        {
            HistoryStore store(path);
            store.onSessionStarted(Session());
            for (int i = 0; i < kEvents / 2; ++i)
                store.onChatLine(Chat("n" + std::to_string(i % 50), std::to_string(i)));
            store.writer()->flush();
            // What was flushed is committed: another connection sees it while the store runs.
            QCOMPARE(Events(path).size(), std::size_t(kEvents / 2));
            // The flush above must have committed at least one batch.
            QVERIFY(store.writer()->batches() >= 1);
            for (int i = kEvents / 2; i < kEvents; ++i)
                store.onChatLine(Chat("n" + std::to_string(i % 50), std::to_string(i)));
            // Destroyed mid-session with most of the second half still queued.
        }
        const std::vector<Row> rows = Events(path);
        QCOMPARE(rows.size(), std::size_t(kEvents));
        // Row i must hold text i, so the rows are neither lost nor reordered across the flush or
        // the destruction.
        for (int i = 0; i < kEvents; ++i) QCOMPARE(rows[i].text, std::to_string(i));
        SqliteDb db;
        QVERIFY(db.open(path.toStdString(), SQLITE_OPEN_READONLY));
        SqliteStmt s(db.get(), "SELECT ended_ms FROM sessions");
        QCOMPARE(s.step(), SQLITE_ROW);
        QVERIFY(!s.isNull(0));  // the end of the run ended the session
    }

    // What arrives while a slow batch is being written goes into the next batch 250 ms after it
    // arrived, not 250 ms after that write: a crash loses at most what arrived in the last
    // 250 ms and one write.
    void anEventWaitsOneBatchTimeEvenBehindASlowWrite() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("h.sqlite3"));
        HistoryWriterOptions options = Options(path);
        // A busy timeout of 5000 ms is longer than any wait in this test, so the writer keeps
        // waiting on the other connection's lock instead of giving up.
        options.busyTimeoutMs = 5000;
        // The writer is used on its own, without a store, with nullptr as its second argument.
        HistoryWriter writer(options, nullptr);
        HistorySessionStart session;
        // The session is started and flushed first, so the file and its tables exist before the
        // other connection opens and takes the lock.
        writer.startSession(session);
        writer.flush();
        SqliteDb other;
        // There is no create flag, so this open fails unless the writer has already made the file.
        QVERIFY(other.open(path.toStdString(), SQLITE_OPEN_READWRITE));
        QElapsedTimer clock;
        // waitUntil waits until a point measured from the clock's start, not for a fixed span. A
        // point already passed waits 0, so the small delays of the steps do not add up.
        auto waitUntil = [&clock](qint64 ms) {
            QTest::qWait(int(qMax<qint64>(0, ms - clock.elapsed())));
        };
        // Another program holds the write lock: the first batch's write waits for it.
        QVERIFY(other.exec("BEGIN IMMEDIATE"));
        clock.start();
        HistoryEvent first;
        first.text = "first";
        writer.add(first);
        // At batchMs + 50 the first event's batch is due and under way, but it is blocked on the
        // lock, so nothing is committed yet.
        waitUntil(options.batchMs + 50);
        QCOMPARE(Events(path).size(), std::size_t(0));  // the first write is under way, waiting
        const qint64 secondAt = clock.elapsed();
        HistoryEvent second;
        second.text = "second";
        writer.add(second);
        // The first write ends within a batch time of the second event's arrival.
        waitUntil(secondAt + options.batchMs - 80);
        QVERIFY(other.exec("COMMIT"));
        // One write of a single event takes far less than the 100 ms allowed here.
        waitUntil(secondAt + options.batchMs + 100);
        // Both events are committed 100 ms after the second was due. If the second batch were
        // timed from the end of the first write, it would come later than that.
        QCOMPARE(Events(path).size(), std::size_t(2));
    }

    void twoProgramsWritingOneFileKeepItWhole() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("h.sqlite3"));
        constexpr int kEach = 5000;
        {
            HistoryStore first(path);
            // Both stores open the same file before either starts a session, so two writers hold
            // it at once.
            HistoryStore second(path);
            first.onSessionStarted(Session(10001));
            second.onSessionStarted(Session(10002));
            for (int i = 0; i < kEach; ++i) {
                first.onChatLine(Chat("a", std::to_string(i)));
                second.onChatLine(Chat("b", std::to_string(i)));
            }
            first.writer()->flush();
            second.writer()->flush();
            // Neither store gave up on the file because the other was writing it.
            QVERIFY(!first.isOff() && !second.isOff());
        }
        SqliteDb db;
        QVERIFY(db.open(path.toStdString(), SQLITE_OPEN_READONLY));
        // integrity_check returns a single row "ok" when the file is whole.
        SqliteStmt check(db.get(), "PRAGMA integrity_check");
        QCOMPARE(check.step(), SQLITE_ROW);
        QCOMPARE(check.bytesAt(0), std::string("ok"));
        // The events are grouped per session with its host number, its event count and whether all
        // its nicks are equal. Ordering by host puts 10001 first.
        SqliteStmt counts(db.get(),
                          "SELECT s.host_number, count(*), min(e.nick) = max(e.nick) FROM events e"
                          " JOIN sessions s ON s.id = e.session_id GROUP BY s.id ORDER BY 1");
        for (int host : {10001, 10002}) {
            QCOMPARE(counts.step(), SQLITE_ROW);
            QCOMPARE(counts.intAt(0), host);
            QCOMPARE(counts.intAt(1), kEach);
            QCOMPARE(counts.intAt(2), 1);  // each program's events filed under its own session
        }
    }

    void knownViewersAreEarlierChattersOfTheSameRoom() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("h.sqlite3"));
        HistoryStore store(path);
        QSignalSpy loaded(&store, &HistoryStore::knownViewersLoaded);
        RoomSession other = Session(10002);
        // The second visit has another host and another room (7), so its chatter must not count
        // for room 5001.
        other.roomId = 7;
        struct Visit {
            RoomSession session;
            std::vector<std::string> chatters;
            int loads;  // after the join: none for a room's first session
        };
        // The visits are room 5001, room 7, then room 5001 again. Only the third join finds an
        // earlier session of its room, so it is the only one of the three that loads a list.
        const Visit visits[] = {
            {Session(), {"甲", std::string("q\"\0x", 4)}, 0},
            {other, {"丙"}, 0},
            {Session(), {"乙"}, 1},
        };
        for (const Visit& v : visits) {
            store.onSessionStarted(v.session);
            // The read for the join, if any, is finished and delivered before the count is
            // checked.
            SettleReads();
            QCOMPARE(loaded.count(), v.loads);
            for (const std::string& nick : v.chatters) store.onChatLine(Chat(nick, "hi"));
            RoomEntry entry;
            // Entries are sent in every visit but never appear in the final list.
            entry.name = "只进来";  // entries are not chat
            store.onEntry(entry);
            store.onSessionEnded();
        }
        store.onSessionStarted(Session());
        // QTRY_COMPARE keeps running the event loop until the fourth join's answer arrives.
        QTRY_COMPARE(loaded.count(), 2);
        const QList<QVariant> last = loaded.takeLast();
        // The first argument is the room id, 5001.
        QCOMPARE(last.at(0).toInt(), 5001);
        const KnownViewers viewers = last.at(1).value<KnownViewers>();
        // The list holds the chatters of both earlier sessions of room 5001, with the
        // NUL-containing nick intact. The chatter from room 7 and the entries are left out.
        QCOMPARE(viewers, (KnownViewers{"甲", std::string("q\"\0x", 4), "乙"}));
    }

    // "首次" means new to a room the history knows: a room's first session, a file that cannot
    // be read and a history gone off give no list at all (an empty one would mark everyone).
    void knownViewersOnlyFromAReadableEarlierSession() {
        enum Before { Nothing, OtherRoom, QuietSession, Damaged };
        struct Case {
            const char* name;
            Before before;
            bool loads;
        };
        const Case cases[] = {
            {"the room's first session", Nothing, false},
            {"only another room before", OtherRoom, false},
            {"an earlier session without chat: everyone is new", QuietSession, true},
            {"a damaged file", Damaged, false},
        };
        for (const Case& c : cases) {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("h.sqlite3"));
            // The damaged file is written before the store opens it, as in the fault cases.
            if (c.before == Damaged) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(QByteArray(8192, '\x5a'));
            }
            HistoryStore store(Options(path));
            QSignalSpy loaded(&store, &HistoryStore::knownViewersLoaded);
            if (c.before == OtherRoom || c.before == QuietSession) {
                RoomSession earlier = Session();
                if (c.before == OtherRoom) earlier.roomId = 7;
                store.onSessionStarted(earlier);
                // In the other-room case the only chatter is in room 7. The quiet-session case has
                // an earlier session in room 5001 but no chat in it.
                if (c.before == OtherRoom) store.onChatLine(Chat("甲", "hi"));
                store.onSessionEnded();
                SettleReads();  // that join's read is over before the next join
            }
            store.onSessionStarted(Session());
            SettleReads();
            QVERIFY2(loaded.count() == (c.loads ? 1 : 0), c.name);
            // A quiet earlier session gives an empty list that is still delivered, unlike the
            // cases that give none.
            if (c.loads) QVERIFY2(loaded.at(0).at(1).value<KnownViewers>().empty(), c.name);
            // Asked directly: the same answer, or none.
            bool answered = false;
            // The callback runs only if a list is delivered; &store is passed along with it.
            store.loadKnownViewers(
                5001, [&answered](const KnownViewers&) { answered = true; }, &store);
            SettleReads();
            QVERIFY2(answered == c.loads, c.name);
            // Only the damaged file turns the history off. The other cases just have nothing to
            // load.
            QVERIFY2(store.isOff() == (c.before == Damaged), c.name);
            store.onSessionEnded();
        }
    }

    void aStalledDiskKeepsMemoryBounded() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("h.sqlite3"));
        SqliteDb other;
        QVERIFY(other.open(path.toStdString(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
        HistoryWriterOptions options = Options(path);
        // At most 100 events may wait in the queue; any beyond that are dropped.
        options.maxQueued = 100;
        options.busyTimeoutMs = 3000;
        // Another program holds the write lock while the store is opened: the writer waits,
        // which is what a stalled disk looks like from the queue.
        QVERIFY(other.exec("BEGIN EXCLUSIVE"));
        {
            HistoryStore store(options);
            store.onSessionStarted(Session());
            for (int i = 0; i < 1000; ++i) store.onChatLine(Chat("n", "t"));
            // With the writer blocked and only 100 places in the queue, at least 900 of the 1000
            // lines must be dropped.
            QVERIFY(store.writer()->dropped() >= 1000 - 100);
            QVERIFY(other.exec("COMMIT"));
            // After the commit the writer gets the lock within its 3000 ms busy timeout and goes
            // on without turning off.
            store.writer()->flush();
            QVERIFY(!store.isOff());
        }
        // Only what fitted in the queue can have been stored, so at most 100 events.
        QVERIFY(Events(path).size() <= 100);
    }
};

QTEST_GUILESS_MAIN(TestHistoryStore)
#include "tst_history_store.moc"
