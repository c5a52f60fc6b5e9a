// Retention: old sessions go by age and then by size when the file is opened. A session a
// crashed run left open is ended at its last event first; a session another program is still
// recording is never removed. Removed sessions give their space back to the disk.
#include "history/history_settings.h"
#include "history/history_writer.h"
#include "history/sqlite_db.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

constexpr std::int64_t kDay = 86400000;
constexpr std::int64_t kNow = 1800000000000;

struct Fixture {
    int ageDays;
    int events;  // of 1 KB each
    bool ended;
};

// Writes one session per fixture row, hosts numbered 1, 2, 3 ... in that order.
void Write(const std::string& path, const std::vector<Fixture>& rows) {
    HistoryWriterOptions o;
    o.path = path;
    o.retention = HistoryRetentionFrom(0, 0);
    HistoryWriter w(o, nullptr);
    int host = 0;
    for (const Fixture& f : rows) {
        HistorySessionStart s;
        s.hostNumber = ++host;
        s.startedMs = kNow - f.ageDays * kDay;
        w.startSession(s);
        for (int i = 0; i < f.events; ++i) {
            HistoryEvent e;
            e.tsMs = s.startedMs + i;
            e.text = std::string(1024, char('a' + i % 26));
            w.add(e);
        }
        if (f.ended) w.endSession(s.startedMs + f.events + 1);
        w.flush();
    }
    // A session without an end: the writer would end it at shutdown, so it is opened anew.
}

// Makes a session look cut short, as after a crash.
void CutShort(const std::string& path, int host) {
    SqliteDb db;
    QVERIFY(db.open(path, SQLITE_OPEN_READWRITE));
    SqliteStmt q(db.get(), "UPDATE sessions SET ended_ms=NULL WHERE host_number=?");
    q.bindInt(1, host);
    QCOMPARE(q.step(), SQLITE_DONE);
}

std::int64_t Pragma(const std::string& path, const char* sql) {
    SqliteDb db;
    if (!db.open(path, SQLITE_OPEN_READONLY)) return -1;
    SqliteStmt q(db.get(), sql);
    return q.ok() && q.step() == SQLITE_ROW ? q.intAt(0) : -1;
}

std::vector<int> Hosts(const std::string& path) {
    SqliteDb db;
    std::vector<int> hosts;
    if (!db.open(path, SQLITE_OPEN_READONLY)) return hosts;
    SqliteStmt q(db.get(), "SELECT host_number FROM sessions ORDER BY id");
    while (q.step() == SQLITE_ROW) hosts.push_back(static_cast<int>(q.intAt(0)));
    SqliteStmt orphans(
        db.get(), "SELECT count(*) FROM events WHERE session_id NOT IN (SELECT id FROM sessions)");
    if (orphans.step() == SQLITE_ROW && orphans.intAt(0) != 0) hosts.push_back(-1);
    return hosts;
}

}  // namespace

class TestHistoryRetention : public QObject {
    Q_OBJECT

private slots:
    void oldSessionsRemovedAtOpen() {
        struct Case {
            const char* name;
            std::vector<Fixture> rows;
            int days;
            int sizeMb;
            std::vector<int> kept;
        };
        const Case cases[] = {
            {"by age",
             {{120, 10, true}, {91, 10, true}, {89, 10, true}, {0, 10, true}},
             90,
             0,
             {3, 4}},
            {"no limits keep all", {{400, 10, true}, {1, 10, true}}, 0, 0, {1, 2}},
            {"by size: oldest first", {{3, 700, true}, {2, 700, true}, {1, 700, true}}, 0, 1, {3}},
            // Left open by a crash: ended at its last event, so the oldest still goes first.
            {"crashed session ended, then oldest first by size",
             {{3, 700, false}, {2, 700, true}, {1, 700, true}},
             0,
             1,
             {3}},
            {"crashed sessions do not make the newest go",
             {{4, 700, true}, {3, 700, false}, {2, 700, false}, {1, 700, true}},
             0,
             2,
             {3, 4}},
            {"unended removed by age", {{200, 10, false}, {1, 10, true}}, 90, 0, {2}},
        };
        for (const Case& c : cases) {
            QTemporaryDir dir;
            const std::string path = dir.filePath(QStringLiteral("h.sqlite3")).toStdString();
            Write(path, c.rows);
            for (std::size_t i = 0; i < c.rows.size(); ++i) {
                if (!c.rows[i].ended) CutShort(path, int(i) + 1);
            }
            HistoryWriterOptions o;
            o.path = path;
            o.nowMs = kNow;
            o.retention = HistoryRetentionFrom(c.days, c.sizeMb);
            {
                HistoryWriter w(o, nullptr);
                w.flush();
                QVERIFY2(!w.isOff(), c.name);
            }
            QVERIFY2(Hosts(path) == c.kept, c.name);
        }
    }

    void crashedSessionsEndAtTheirLastEventAndRecordedOnesStay() {
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("h.sqlite3")).toStdString();
        // Another program records into the file (host 4) while the others come and go.
        HistoryWriterOptions o;
        o.path = path;
        o.nowMs = kNow;
        o.retention = HistoryRetentionFrom(0, 0);
        auto recorder = std::make_unique<HistoryWriter>(o, nullptr);
        HistorySessionStart live;
        live.hostNumber = 4;
        live.startedMs = kNow;
        recorder->startSession(live);
        recorder->flush();
        Write(path, {{3, 10, false}, {2, 0, false}, {1, 10, true}});
        CutShort(path, 1);
        CutShort(path, 2);

        // Nothing tells the recorder's session from those of a crash: all stay open, and none
        // is removed even with the file over its size.
        o.retention.maxBytes = 1;
        {
            HistoryWriter w(o, nullptr);
            w.flush();
            QVERIFY(!w.isOff());
        }
        QCOMPARE(Hosts(path), (std::vector<int>{4, 1, 2}));
        QCOMPARE(Pragma(path, "SELECT count(*) FROM sessions WHERE ended_ms IS NULL"), 3);

        // Alone, the sessions left open end at their last event (at their start without any).
        recorder.reset();
        CutShort(path, 4);  // the recorder was killed too
        o.retention = HistoryRetentionFrom(0, 0);
        {
            HistoryWriter w(o, nullptr);
            w.flush();
            QVERIFY(!w.isOff());
        }
        struct Case {
            int host;
            std::int64_t ended;
        };
        const Case cases[] = {{4, kNow}, {1, kNow - 3 * kDay + 9}, {2, kNow - 2 * kDay}};
        for (const Case& c : cases) {
            const std::string sql =
                "SELECT ended_ms FROM sessions WHERE host_number=" + std::to_string(c.host);
            QCOMPARE(Pragma(path, sql.c_str()), c.ended);
        }
    }

    void removedSessionsGiveTheirSpaceBack() {
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("h.sqlite3")).toStdString();
        Write(path, {{3, 700, true}, {2, 700, true}, {1, 700, true}});
        QCOMPARE(Pragma(path, "PRAGMA auto_vacuum"), 2);  // incremental
        const std::int64_t before = QFileInfo(QString::fromStdString(path)).size();
        HistoryWriterOptions o;
        o.path = path;
        o.nowMs = kNow;
        o.retention = HistoryRetentionFrom(0, 1);
        { HistoryWriter w(o, nullptr); }
        QCOMPARE(Hosts(path), std::vector<int>{3});
        QCOMPARE(Pragma(path, "PRAGMA freelist_count"), 0);
        const std::int64_t after = QFileInfo(QString::fromStdString(path)).size();
        QVERIFY2(after < before / 2, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    }

    void settingsValues() {
        QCOMPARE(HistoryRetentionFrom(-1, -5).days, 90);
        QCOMPARE(HistoryRetentionFrom(-1, -5).maxBytes, 500LL << 20);
        QCOMPARE(HistoryRetentionFrom(0, 0).days, 0);
        QCOMPARE(HistoryRetentionFrom(30, 2).maxBytes, 2LL << 20);
    }
};

QTEST_GUILESS_MAIN(TestHistoryRetention)
#include "tst_history_retention.moc"
