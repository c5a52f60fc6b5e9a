// qxhistory: exit statuses on bad input, compacting, and a recording by qxroom --history against
// qxsim read back by qxhistory and compared with what qxsim says it sent.
#include "history/history_schema.h"
#include "history/history_settings.h"
#include "history/history_writer.h"
#include "history/sqlite_db.h"
#include "tests/support/sim_process.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// An exitCode of -1 means the run timed out and was killed; -2 means the program did not exit
// normally.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The binary is taken from the folder named in QX_BIN_DIR, and the run waits up to 60 s by
// default.
Run Tool(const QString& name, const QStringList& args, int timeoutMs = 60000) {
    QProcess p;
    p.setProgram(qEnvironmentVariable("QX_BIN_DIR") + QLatin1Char('/') + name);
    p.setArguments(args);
    p.start();
    Run run;
    // On timeout the process is killed and reaped, and the run comes back with -1 and no captured
    // output.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}

// A database with one session of three chat lines.
QString SmallDatabase(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("small.sqlite3"));
    HistoryWriterOptions o;
    o.path = path.toStdString();
    // The writer is a local object, so it is destroyed when the function returns. The three events
    // sit at startedMs + 0, 1 and 2, and the session ends at startedMs + 10.
    HistoryWriter w(o, nullptr);
    HistorySessionStart s;
    s.hostNumber = 10001;
    s.startedMs = 1700000000000;
    w.startSession(s);
    for (int i = 0; i < 3; ++i) {
        HistoryEvent e;
        e.tsMs = s.startedMs + i;
        e.nick = "n";
        e.text = "t";
        w.add(e);
    }
    w.endSession(s.startedMs + 10);
    return path;
}

}  // namespace

class TestQxhistory : public QObject {
    Q_OBJECT

private slots:
    // As the cases show, bad arguments exit 1, a missing or unreadable file exits 2, a session
    // that does not exist exits 3, and success exits 0.
    void exitStatusOnBadInput() {
        QTemporaryDir dir;
        const QString db = SmallDatabase(dir);
        const QString garbage = dir.filePath(QStringLiteral("garbage.sqlite3"));
        {
            QFile f(garbage);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'g'));
        }
        const QString empty = dir.filePath(QStringLiteral("empty.sqlite3"));
        {
            HistoryWriterOptions o;
            o.path = empty.toStdString();
            // The writer is made and destroyed with no session in between. The file opens fine but
            // holds no session, so "recap last" gives 3, not 2.
            HistoryWriter w(o, nullptr);
        }
        const QString missing = dir.filePath(QStringLiteral("missing.sqlite3"));
        struct Case {
            QStringList args;
            int exit;
        };
        const QString d = QStringLiteral("--db");
        // "list --json" and "compact 1" are rejected as usage errors, while "recap --json" is
        // accepted. "recap 99" asks for a session the small database does not have.
        const Case cases[] = {
            {{}, 1},
            {{QStringLiteral("frobnicate")}, 1},
            {{d, db, QStringLiteral("export")}, 1},  // no --format
            {{d, db, QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("xml")},
             1},
            {{d, db, QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("jsonl"),
              QStringLiteral("--kinds"), QStringLiteral("chat,bogus")},
             1},
            {{d, db, QStringLiteral("recap"), QStringLiteral("abc")}, 1},
            {{d, db, QStringLiteral("list"), QStringLiteral("--json")}, 1},
            {{d}, 1},
            {{d, missing, QStringLiteral("list")}, 2},
            {{d, garbage, QStringLiteral("list")}, 2},
            {{d, garbage, QStringLiteral("compact")}, 2},
            {{d, db, QStringLiteral("compact"), QStringLiteral("1")}, 1},
            {{d, db, QStringLiteral("recap"), QStringLiteral("99")}, 3},
            {{d, empty, QStringLiteral("recap"), QStringLiteral("last")}, 3},
            {{d, db, QStringLiteral("list")}, 0},
            {{d, db, QStringLiteral("recap"), QStringLiteral("--json")}, 0},
            {{d, db, QStringLiteral("export"), QStringLiteral("1"), QStringLiteral("--format"),
              QStringLiteral("csv")},
             0},
            {{d, db, QStringLiteral("compact")}, 0},
        };
        for (const Case& c : cases) {
            const Run run = Tool(QStringLiteral("qxhistory"), c.args);
            QVERIFY2(run.exitCode == c.exit,
                     qPrintable(c.args.join(QLatin1Char(' ')) + QStringLiteral(" -> ") +
                                QString::number(run.exitCode) + QLatin1Char(' ') +
                                QString::fromUtf8(run.err)));
            // Every failure must say something on standard error.
            if (c.exit != 0) QVERIFY(!run.err.isEmpty());
        }
        // The damaged file is read, never changed.
        QFile f(garbage);
        // The damaged file was given to both list and compact, and its 4096 bytes must be
        // unchanged.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray(4096, 'g'));
    }

    // A file made before new files gave removed sessions' space back: compact shrinks it and
    // sets it to shrink from then on, the sessions kept as they were.
    void compactShrinksAnOlderFile() {
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("old.sqlite3")).toStdString();
        // The helper opens a fresh read-only connection each time and returns -1 if opening,
        // preparing or stepping gives no row, so -1 cannot be taken for a real count.
        auto pragma = [&path](const char* sql) {
            SqliteDb db;
            if (!db.open(path, SQLITE_OPEN_READONLY)) return std::int64_t(-1);
            SqliteStmt q(db.get(), sql);
            return q.ok() && q.step() == SQLITE_ROW ? q.intAt(0) : std::int64_t(-1);
        };
        {
            // As such a file was made: the write-ahead log first, then the tables.
            SqliteDb db;
            QVERIFY(db.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
            QVERIFY(db.exec("PRAGMA journal_mode=WAL"));
            std::string error;
            QVERIFY2(MigrateHistory(db.get(), &error), error.c_str());
        }
        // The file really starts with auto_vacuum 0 (none), so the later 2 can only come from
        // compact.
        QCOMPARE(pragma("PRAGMA auto_vacuum"), 0);
        HistoryWriterOptions o;
        o.path = path;
        o.retention = HistoryRetentionFrom(0, 0);
        {
            HistoryWriter w(o, nullptr);
            // There are two sessions of 1000 events, each with 1000 bytes of text, about 1 MB per
            // session.
            for (int host = 1; host <= 2; ++host) {
                HistorySessionStart s;
                s.hostNumber = host;
                s.startedMs = 1700000000000 + host;
                w.startSession(s);
                for (int i = 0; i < 1000; ++i) {
                    HistoryEvent e;
                    e.tsMs = s.startedMs + i;
                    e.text = std::string(1000, 'x');
                    w.add(e);
                }
                w.endSession(s.startedMs + 1000);
            }
        }
        o.retention.maxBytes = 1500000;  // room for one session: the older one goes
        { HistoryWriter w(o, nullptr); }
        const qint64 before = QFileInfo(QString::fromStdString(path)).size();
        QVERIFY(pragma("PRAGMA freelist_count") > 0);  // the space is kept, not given back

        const QString db = QString::fromStdString(path);
        const QStringList compact = {QStringLiteral("--db"), db, QStringLiteral("compact")};
        {
            // Not while a program records into the file: it would wait, then give up.
            HistoryWriter recorder(o, nullptr);
            recorder.flush();
            const Run refused = Tool(QStringLiteral("qxhistory"), compact);
            QCOMPARE(refused.exitCode, 2);
            QVERIFY(refused.err.contains("recording"));
            QCOMPARE(QFileInfo(db).size(), before);
        }
        const Run run = Tool(QStringLiteral("qxhistory"), compact);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const qint64 after = QFileInfo(db).size();
        // About two sessions' worth of data went in and one is kept, so compact must take off more
        // than a third of the size.
        QVERIFY2(after < before * 2 / 3,
                 qPrintable(QStringLiteral("%1 -> %2: ").arg(before).arg(after) +
                            QString::fromUtf8(run.out)));
        // 2 is incremental auto_vacuum, and no free pages remain.
        QCOMPARE(pragma("PRAGMA auto_vacuum"), 2);  // incremental from now on
        QCOMPARE(pragma("PRAGMA freelist_count"), 0);
        // The 1000 events left belong to host 2, the newer session.
        QCOMPARE(pragma("SELECT count(*) FROM events"), 1000);
        QCOMPARE(pragma("SELECT host_number FROM sessions"), 2);
    }

    void recordedStreamMatchesWhatTheSimulatorSent() {
        QTemporaryDir dir;
        // The gift icons qxroom caches go to a data folder of the test's own.
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        qunsetenv("APPDATA");
        const QString db = dir.filePath(QStringLiteral("history.sqlite3"));
        SimProcess sim;
        // The host goes off the air after 12 s: the room falls silent and everything sent
        // has arrived by the time qxroom leaves.
        QVERIFY2(sim.start({QStringLiteral("--rate"), QStringLiteral("200"),
                            QStringLiteral("--offair-after"), QStringLiteral("12"),
                            QStringLiteral("--offair-for"), QStringLiteral("600")}),
                 qPrintable(sim.errorString()));
        const Run room =
            Tool(QStringLiteral("qxroom"),
                 {QStringLiteral("--deploy"), sim.deployPath(), QStringLiteral("--seconds"),
                  QStringLiteral("18"), QStringLiteral("--history"), db, QStringLiteral("10001")},
                 90000);
        QVERIFY2(room.exitCode == 0, room.err.constData());
        const QRegularExpression tallyLine(QStringLiteral(
            "sent room events total=(\\d+) chat=(\\d+) gift=(\\d+) entry=(\\d+) follow=(\\d+) "
            "viewers=(\\d+) value=(\\d+)"));
        QVERIFY(sim.waitForLog(tallyLine, 10000));
        QRegularExpressionMatch tally;
        // If the simulator logs more than one tally line, the last one is used.
        for (const QString& line : sim.logLines()) {
            const QRegularExpressionMatch m = tallyLine.match(line);
            if (m.hasMatch()) tally = m;
        }
        const long long sentTotal = tally.captured(1).toLongLong();
        // More than 500 events must have been sent, so the comparison below means something.
        QVERIFY2(sentTotal > 500, qPrintable(tally.captured(0)));
        qInfo("%s", qPrintable(tally.captured(0)));

        const Run jsonl =
            Tool(QStringLiteral("qxhistory"),
                 {QStringLiteral("--db"), db, QStringLiteral("export"), QStringLiteral("last"),
                  QStringLiteral("--format"), QStringLiteral("jsonl")});
        QCOMPARE(jsonl.exitCode, 0);
        QMap<QString, long long> byKind;
        const QList<QByteArray> lines = jsonl.out.split('\n');
        for (const QByteArray& line : lines) {
            // The output ends with a newline, so the last piece after the split is empty and
            // skipped.
            if (line.isEmpty()) continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            QVERIFY(!o.isEmpty());
            ++byKind[o.value(QStringLiteral("kind")).toString()];
        }
        const QString seen = QStringLiteral("stored chat=%1 gift=%2 entry=%3 follow=%4 viewers=%5")
                                 .arg(byKind.value(QStringLiteral("chat")))
                                 .arg(byKind.value(QStringLiteral("gift")))
                                 .arg(byKind.value(QStringLiteral("entry")))
                                 .arg(byKind.value(QStringLiteral("follow")))
                                 .arg(byKind.value(QStringLiteral("viewers")));
        // One line per event: the number of lines must equal the total sent. The per-kind counts
        // only go into the failure message.
        QVERIFY2(jsonl.out.count('\n') == sentTotal,
                 qPrintable(tally.captured(0) + QStringLiteral(" / ") + seen));

        const Run recap =
            Tool(QStringLiteral("qxhistory"), {QStringLiteral("--db"), db, QStringLiteral("recap"),
                                               QStringLiteral("last"), QStringLiteral("--json")});
        QCOMPARE(recap.exitCode, 0);
        const QJsonObject figures = QJsonDocument::fromJson(recap.out).object();
        // total_value is read as a JSON double and cast back. Capture 7 is the sent value and
        // capture 3 the number of gifts.
        QCOMPARE(qint64(figures.value(QStringLiteral("total_value")).toDouble()),
                 tally.captured(7).toLongLong());
        QCOMPARE(qint64(figures.value(QStringLiteral("gift_events")).toDouble()),
                 tally.captured(3).toLongLong());
    }

    // A SIGKILL in the middle of a stream loses at most what arrived in the last 250 ms and one
    // write before it; the file stays whole.
    void killedRecorderLosesAtMostTheLastBatch() {
        QTemporaryDir dir;
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        qunsetenv("APPDATA");
        const QString db = dir.filePath(QStringLiteral("history.sqlite3"));
        SimProcess sim;
        QVERIFY2(sim.start({QStringLiteral("--rate"), QStringLiteral("200")}),
                 qPrintable(sim.errorString()));
        QProcess room;
        room.setProgram(qEnvironmentVariable("QX_BIN_DIR") + QStringLiteral("/qxroom"));
        room.setArguments({QStringLiteral("--deploy"), sim.deployPath(),
                           QStringLiteral("--history"), db, QStringLiteral("10001")});
        // Nothing reads qxroom's standard output here, so it is sent to the null device.
        room.setStandardOutputFile(QProcess::nullDevice());
        room.start();
        // The stream is counted only once the simulator reports traffic, so the 6 s wait covers
        // real events.
        QVERIFY(sim.waitForLog(QRegularExpression(QStringLiteral("traffic on")), 30000));
        QTest::qWait(6000);  // a few seconds of stream
        // The kill time is read just before SIGKILL and compared with the stored events' ts
        // values.
        const qint64 killedAt = QDateTime::currentMSecsSinceEpoch();
        ::kill(static_cast<pid_t>(room.processId()), SIGKILL);
        QVERIFY(room.waitForFinished(10000));
        const QRegularExpression tallyLine(QStringLiteral("sent room events total=(\\d+)"));
        // The simulator logs its tally after qxroom is gone, so the last matching line gives the
        // full count sent.
        QVERIFY(sim.waitForLog(tallyLine, 10000));
        long long sent = 0;
        for (const QString& line : sim.logLines()) {
            const QRegularExpressionMatch m = tallyLine.match(line);
            if (m.hasMatch()) sent = m.captured(1).toLongLong();
        }
        const Run jsonl =
            Tool(QStringLiteral("qxhistory"),
                 {QStringLiteral("--db"), db, QStringLiteral("export"), QStringLiteral("last"),
                  QStringLiteral("--format"), QStringLiteral("jsonl")});
        QCOMPARE(jsonl.exitCode, 0);
        const long long stored = jsonl.out.count('\n');
        qInfo("sent %lld, stored %lld, lost %lld", sent, stored, sent - stored);
        // Something was stored, and never more than was sent.
        QVERIFY(stored > 0 && stored <= sent);
        // Events are stored in arrival order, stamped with their arrival, and come every 5 ms:
        // the first one lost arrived right after the newest one stored. Nothing that arrived
        // more than 250 ms and one write (far less than the 100 ms allowed here) before the kill
        // is lost.
        const QList<QByteArray> lines = jsonl.out.trimmed().split('\n');
        // trimmed drops the final newline, so last() is the newest stored event and not an empty
        // piece.
        const qint64 newest = qint64(
            QJsonDocument::fromJson(lines.last()).object().value(QStringLiteral("ts")).toDouble());
        qInfo("the newest event stored arrived %lld ms before the kill", killedAt - newest);
        // 250 ms of batch time, plus 100 ms allowed for one write, plus the 5 ms between events
        // gives 355 ms.
        QVERIFY2(stored == sent || killedAt - newest <= 250 + 100 + 5,
                 qPrintable(QStringLiteral("lost %1 events of the last %2 ms")
                                .arg(sent - stored)
                                .arg(killedAt - newest)));
        const Run recap =
            Tool(QStringLiteral("qxhistory"), {QStringLiteral("--db"), db, QStringLiteral("recap"),
                                               QStringLiteral("last"), QStringLiteral("--json")});
        QCOMPARE(recap.exitCode, 0);  // the file is whole; the session just has no end
    }
};

QTEST_GUILESS_MAIN(TestQxhistory)
#include "tst_qxhistory.moc"
