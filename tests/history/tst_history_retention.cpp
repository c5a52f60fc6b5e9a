// Retention: old sessions go by age and then by size when the file is opened; a session without
// an end (another program may still be writing it) goes only by age.
#include "history/history_settings.h"
#include "history/history_writer.h"
#include "history/sqlite_db.h"

#include <QTemporaryDir>
#include <QtTest>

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
            {"unended spared by size",
             {{3, 700, false}, {2, 700, true}, {1, 700, true}},
             0,
             1,
             {1}},
            {"unended removed by age", {{200, 10, false}, {1, 10, true}}, 90, 0, {2}},
        };
        for (const Case& c : cases) {
            QTemporaryDir dir;
            const std::string path = dir.filePath(QStringLiteral("h.sqlite3")).toStdString();
            Write(path, c.rows);
            if (!c.rows[0].ended) {
                // Make the first session look cut short, as after a crash.
                SqliteDb db;
                QVERIFY(db.open(path, SQLITE_OPEN_READWRITE));
                QVERIFY(db.exec("UPDATE sessions SET ended_ms=NULL WHERE host_number=1"));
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

    void settingsValues() {
        QCOMPARE(HistoryRetentionFrom(-1, -5).days, 90);
        QCOMPARE(HistoryRetentionFrom(-1, -5).maxBytes, 500LL << 20);
        QCOMPARE(HistoryRetentionFrom(0, 0).days, 0);
        QCOMPARE(HistoryRetentionFrom(30, 2).maxBytes, 2LL << 20);
    }
};

QTEST_GUILESS_MAIN(TestHistoryRetention)
#include "tst_history_retention.moc"
