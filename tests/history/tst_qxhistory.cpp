// qxhistory: exit statuses on bad input, and a recording by qxroom --history against qxsim read
// back by qxhistory and compared with what qxsim says it sent.
#include "history/history_writer.h"
#include "tests/support/sim_process.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run Tool(const QString& name, const QStringList& args, int timeoutMs = 60000) {
    QProcess p;
    p.setProgram(qEnvironmentVariable("QX_BIN_DIR") + QLatin1Char('/') + name);
    p.setArguments(args);
    p.start();
    Run run;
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
            HistoryWriter w(o, nullptr);
        }
        const QString missing = dir.filePath(QStringLiteral("missing.sqlite3"));
        struct Case {
            QStringList args;
            int exit;
        };
        const QString d = QStringLiteral("--db");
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
            {{d, db, QStringLiteral("recap"), QStringLiteral("99")}, 3},
            {{d, empty, QStringLiteral("recap"), QStringLiteral("last")}, 3},
            {{d, db, QStringLiteral("list")}, 0},
            {{d, db, QStringLiteral("recap"), QStringLiteral("--json")}, 0},
            {{d, db, QStringLiteral("export"), QStringLiteral("1"), QStringLiteral("--format"),
              QStringLiteral("csv")},
             0},
        };
        for (const Case& c : cases) {
            const Run run = Tool(QStringLiteral("qxhistory"), c.args);
            QVERIFY2(run.exitCode == c.exit,
                     qPrintable(c.args.join(QLatin1Char(' ')) + QStringLiteral(" -> ") +
                                QString::number(run.exitCode) + QLatin1Char(' ') +
                                QString::fromUtf8(run.err)));
            if (c.exit != 0) QVERIFY(!run.err.isEmpty());
        }
        // The damaged file is read, never changed.
        QFile f(garbage);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray(4096, 'g'));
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
        for (const QString& line : sim.logLines()) {
            const QRegularExpressionMatch m = tallyLine.match(line);
            if (m.hasMatch()) tally = m;
        }
        const long long sentTotal = tally.captured(1).toLongLong();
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
        QVERIFY2(jsonl.out.count('\n') == sentTotal,
                 qPrintable(tally.captured(0) + QStringLiteral(" / ") + seen));

        const Run recap =
            Tool(QStringLiteral("qxhistory"), {QStringLiteral("--db"), db, QStringLiteral("recap"),
                                               QStringLiteral("last"), QStringLiteral("--json")});
        QCOMPARE(recap.exitCode, 0);
        const QJsonObject figures = QJsonDocument::fromJson(recap.out).object();
        QCOMPARE(qint64(figures.value(QStringLiteral("total_value")).toDouble()),
                 tally.captured(7).toLongLong());
        QCOMPARE(qint64(figures.value(QStringLiteral("gift_events")).toDouble()),
                 tally.captured(3).toLongLong());
    }

    // A SIGKILL in the middle of a stream loses at most the batch being gathered (250 ms of
    // events, 50 at 200 a second) and what was still on its way; the file stays whole.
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
        room.setStandardOutputFile(QProcess::nullDevice());
        room.start();
        QVERIFY(sim.waitForLog(QRegularExpression(QStringLiteral("traffic on")), 30000));
        QTest::qWait(6000);  // a few seconds of stream
        ::kill(static_cast<pid_t>(room.processId()), SIGKILL);
        QVERIFY(room.waitForFinished(10000));
        const QRegularExpression tallyLine(QStringLiteral("sent room events total=(\\d+)"));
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
        QVERIFY(stored > 0 && stored <= sent);
        // 50 events in the batch being gathered, as many again being written or on their way.
        QVERIFY2(sent - stored <= 100, qPrintable(QStringLiteral("lost %1").arg(sent - stored)));
        const Run recap =
            Tool(QStringLiteral("qxhistory"), {QStringLiteral("--db"), db, QStringLiteral("recap"),
                                               QStringLiteral("last"), QStringLiteral("--json")});
        QCOMPARE(recap.exitCode, 0);  // the file is whole; the session just has no end
    }
};

QTEST_GUILESS_MAIN(TestQxhistory)
#include "tst_qxhistory.moc"
