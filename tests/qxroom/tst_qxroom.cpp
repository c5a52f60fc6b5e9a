// qxroom end to end against the platform simulator.
#include "link/frame_ids.h"
#include "tests/support/sim_process.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

namespace {

struct Run {
    int exitCode = -1;
    QList<QJsonObject> lines;  // standard output, one object per line
    QString errors;            // standard error
    bool allJson = true;
};

Run runQxroom(const QStringList& args, int timeoutMs = 90000) {
    QProcess process;
    process.setProgram(qEnvironmentVariable("QX_BIN_DIR") + QStringLiteral("/qxroom"));
    process.setArguments(args);
    process.start();
    Run run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.errors = QString::fromUtf8(process.readAllStandardError());
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (line.isEmpty()) continue;
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (!doc.isObject()) {
            run.allJson = false;
            continue;
        }
        run.lines.append(doc.object());
    }
    return run;
}

QList<int> statusCodes(const Run& run) {
    QList<int> codes;
    for (const QJsonObject& o : run.lines) {
        if (o.value(QStringLiteral("t")).toString() == QStringLiteral("status")) {
            codes.append(o.value(QStringLiteral("code")).toInt());
        }
    }
    return codes;
}

// The link and gap lines in order: "connected", "reconnecting", "gap" ...; repeated states are
// kept (each line is one change).
QStringList healthLines(const Run& run) {
    QStringList seen;
    for (const QJsonObject& o : run.lines) {
        const QString t = o.value(QStringLiteral("t")).toString();
        if (t == QStringLiteral("link")) seen << o.value(QStringLiteral("state")).toString();
        if (t == QStringLiteral("gap")) seen << t;
    }
    return seen;
}

}  // namespace

class TestQxroom : public QObject {
    Q_OBJECT
private slots:
    void liveRoomPrintsStatusThenPackets() {
        SimProcess sim;
        QVERIFY2(sim.start({QStringLiteral("--rate"), QStringLiteral("60")}),
                 qPrintable(sim.errorString()));
        const Run run =
            runQxroom({QStringLiteral("--deploy"), sim.deployPath(), QStringLiteral("--count"),
                       QStringLiteral("40"), QStringLiteral("10001")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        QVERIFY(run.allJson);  // nothing but JSON lines on standard output
        QVERIFY(run.lines.size() >= 2);
        const QJsonObject first = run.lines[0];
        QCOMPARE(first.value(QStringLiteral("t")).toString(), QStringLiteral("status"));
        QCOMPARE(first.value(QStringLiteral("code")).toInt(), 0);
        QCOMPARE(first.value(QStringLiteral("name")).toString(), QStringLiteral("连接成功"));
        QCOMPARE(run.lines[1].value(QStringLiteral("code")).toInt(), 5);
        QCOMPARE(run.lines[1].value(QStringLiteral("name")).toString(), QStringLiteral("登录成功"));

        // Field names by kind; every kind that shows up must carry them.
        const QMap<int, QStringList> expected{
            {1,
             {QStringLiteral("nicknames"), QStringLiteral("contents"),
              QStringLiteral("wealthLevels"), QStringLiteral("timeTexts")}},
            {3, {QStringLiteral("fromNick"), QStringLiteral("giftName"), QStringLiteral("num")}},
            {4, {QStringLiteral("fromNick"), QStringLiteral("saleId"), QStringLiteral("toId")}},
            {6, {QStringLiteral("isAlive"), QStringLiteral("roomId"), QStringLiteral("channelId")}},
            {7, {QStringLiteral("needPassword")}},
            {8, {QStringLiteral("uid"), QStringLiteral("nickname"), QStringLiteral("cuteid")}},
            {10, {QStringLiteral("names"), QStringLiteral("motives")}},
            {11, {QStringLiteral("followerCount")}},
        };
        int traffic = 0, chats = 0;
        QSet<int> kinds;
        for (const QJsonObject& o : run.lines) {
            if (o.value(QStringLiteral("t")).toString() != QStringLiteral("packet")) continue;
            const int kind = o.value(QStringLiteral("kind")).toInt();
            kinds.insert(kind);
            QVERIFY(o.value(QStringLiteral("sid")).toInt() > 0);
            QVERIFY(o.contains(QStringLiteral("cid")));
            const QJsonObject packet = o.value(QStringLiteral("packet")).toObject();
            for (const QString& field : expected.value(kind)) {
                QVERIFY2(packet.contains(field), qPrintable(field));
            }
            if (kind == 1) ++chats;
            if (kind != 6 && kind != 7 && kind != 8) ++traffic;
        }
        QVERIFY(traffic >= 40);
        QVERIFY(chats > 0);
        // The login's own answers come first: user information, live state, join response.
        QVERIFY(kinds.contains(8) && kinds.contains(6) && kinds.contains(7));
    }

    void outcomes_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("not live") << QStringList{QStringLiteral("10002")} << 3;
        QTest::newRow("locked") << QStringList{QStringLiteral("10003")} << 4;
        QTest::newRow("no account") << QStringList{QStringLiteral("99999")} << 2;
        QTest::newRow("not a number") << QStringList{QStringLiteral("12ab")} << 1;
        QTest::newRow("no number")
            << QStringList{QStringLiteral("--count"), QStringLiteral("3")} << 1;
    }
    void outcomes() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        const Run run = runQxroom(QStringList{QStringLiteral("--deploy"), sim.deployPath()} + args);
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.errors));
        QVERIFY(run.allJson);
        QVERIFY(!run.errors.isEmpty());  // people are told why
    }

    void stoppedSimulatorIsANetworkFailure() {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        sim.stop();
        const Run run =
            runQxroom({QStringLiteral("--deploy"), sim.deployPath(), QStringLiteral("10001")});
        QVERIFY2(run.exitCode == 5, qPrintable(run.errors));
    }

    // The link's health as lines: a drop, a server that stays connected but silent, and a host
    // who goes off the air each end with the room joined again and its traffic flowing.
    void linkHealthLines_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("roomArgs");
        QTest::addColumn<QString>("between");  // the state between the two "connected"
        QTest::addColumn<int>("gaps");         // gap lines after the first rejoin; -1: at least 1
        QTest::newRow("drop") << QStringList{QStringLiteral("--drop-after"), QStringLiteral("3")}
                              << QStringList{QStringLiteral("--seconds"), QStringLiteral("5")}
                              << QStringLiteral("reconnecting") << -1;
        // Probes every second, lost after 2 s of silence: the mute is noticed while it lasts.
        QTest::newRow("mute") << QStringList{QStringLiteral("--mute-after"), QStringLiteral("2"),
                                             QStringLiteral("--mute-for"), QStringLiteral("5")}
                              << QStringList{QStringLiteral("--probe-every"), QStringLiteral("1"),
                                             QStringLiteral("--probe-wait"),  QStringLiteral("2"),
                                             QStringLiteral("--seconds"),     QStringLiteral("30")}
                              << QStringLiteral("reconnecting") << 1;
        QTest::newRow("off air")
            << QStringList{QStringLiteral("--offair-after"), QStringLiteral("2"),
                           QStringLiteral("--offair-for"), QStringLiteral("3")}
            << QStringList{QStringLiteral("--probe-every"),  QStringLiteral("1"),
                           QStringLiteral("--offair-check"), QStringLiteral("2"),
                           QStringLiteral("--seconds"),      QStringLiteral("12")}
            << QStringLiteral("offair") << 0;
    }
    void linkHealthLines() {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, roomArgs);
        QFETCH(QString, between);
        QFETCH(int, gaps);
        SimProcess sim;
        QVERIFY2(sim.start(QStringList{QStringLiteral("--rate"), QStringLiteral("40")} + simArgs),
                 qPrintable(sim.errorString()));
        const Run run = runQxroom(QStringList{QStringLiteral("--deploy"), sim.deployPath()} +
                                  roomArgs + QStringList{QStringLiteral("10001")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        QVERIFY(run.allJson);
        const QStringList seen = healthLines(run);
        const QString shown = seen.join(QLatin1Char(' '));
        QVERIFY2(!seen.isEmpty() && seen.first() == QStringLiteral("connected"), qPrintable(shown));
        const int middle = seen.indexOf(between, 1);
        QVERIFY2(middle > 0, qPrintable(shown));
        const int back = seen.indexOf(QStringLiteral("connected"), middle);
        QVERIFY2(back > middle, qPrintable(shown));
        QVERIFY2(!seen.mid(0, back).contains(QStringLiteral("lost")), qPrintable(shown));
        // Every rejoin after a loss tells its gap right after it, once.
        const int gapLines = int(seen.count(QStringLiteral("gap")));
        if (gaps >= 0) {
            QVERIFY2(gapLines == gaps, qPrintable(shown));
        } else {
            QVERIFY2(gapLines >= 1, qPrintable(shown));
        }
        if (gapLines > 0)
            QVERIFY2(seen.value(back + 1) == QStringLiteral("gap"), qPrintable(shown));
        for (const QJsonObject& o : run.lines) {
            if (o.value(QStringLiteral("t")).toString() == QStringLiteral("link")) {
                QVERIFY(o.contains(QStringLiteral("attempt")));
                QVERIFY(o.contains(QStringLiteral("retry_ms")));
            } else if (o.value(QStringLiteral("t")).toString() == QStringLiteral("gap")) {
                QVERIFY(o.value(QStringLiteral("seconds")).toInt(-1) >= 0);
            }
        }
        // Chat flows again after the last rejoin.
        int lastLink = -1;
        for (int i = 0; i < run.lines.size(); ++i) {
            if (run.lines[i].value(QStringLiteral("t")).toString() == QStringLiteral("link"))
                lastLink = i;
        }
        bool chatAfter = false;
        for (int i = lastLink + 1; i < run.lines.size(); ++i) {
            chatAfter = chatAfter || run.lines[i].value(QStringLiteral("kind")).toInt() == 1;
        }
        QVERIFY2(chatAfter, qPrintable(shown));
        if (between == QStringLiteral("offair")) {
            QVERIFY(run.errors.contains(QStringLiteral("live again")));
        }
    }

    // qxsim's lookup names a dead address before the live chat server: qxroom is refused by the
    // first and joins on the next; after a drop it connects again where the link worked, without
    // going back to the dead one.
    void lookupWithADeadServerFirst() {
        SimProcess sim;
        QVERIFY2(sim.start({QStringLiteral("--rate"), QStringLiteral("40"),
                            QStringLiteral("--dead-server-first"), QStringLiteral("--drop-after"),
                            QStringLiteral("3")}),
                 qPrintable(sim.errorString()));
        const Run run =
            runQxroom({QStringLiteral("--deploy"), sim.deployPath(), QStringLiteral("--seconds"),
                       QStringLiteral("6"), QStringLiteral("10001")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        const QList<int> codes = statusCodes(run);
        QString shown;
        for (const int code : codes) shown += QString::number(code) + QLatin1Char(' ');
        QVERIFY2(codes.value(0) == kLinkConnectFailed, qPrintable(shown));
        const int joined = codes.indexOf(kLinkJoined);
        QVERIFY2(joined > 0, qPrintable(shown));
        const int lost = codes.indexOf(kLinkLost, joined);
        QVERIFY2(lost > joined, qPrintable(shown));
        QVERIFY2(codes.indexOf(kLinkJoined, lost) > lost, qPrintable(shown));
        QVERIFY2(!codes.mid(joined).contains(kLinkConnectFailed), qPrintable(shown));
    }

    // The host goes off the air, then the server falls silent for good on its open connection:
    // the probes that go on off the air give that connection up and new ones are made (each
    // new one gets no key either), never one lookup after another on the silent one.
    void silentLinkOffAirIsReplaced() {
        SimProcess sim;
        QVERIFY2(sim.start({QStringLiteral("--rate"), QStringLiteral("40"),
                            QStringLiteral("--offair-after"), QStringLiteral("2"),
                            QStringLiteral("--offair-for"), QStringLiteral("3600"),
                            QStringLiteral("--mute-after"), QStringLiteral("6"),
                            QStringLiteral("--mute-for"), QStringLiteral("3600")}),
                 qPrintable(sim.errorString()));
        const Run run = runQxroom(
            {QStringLiteral("--deploy"), sim.deployPath(), QStringLiteral("--probe-every"),
             QStringLiteral("1"), QStringLiteral("--probe-wait"), QStringLiteral("2"),
             QStringLiteral("--offair-check"), QStringLiteral("2"), QStringLiteral("--seconds"),
             QStringLiteral("16"), QStringLiteral("10001")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        const QStringList seen = healthLines(run);
        const QString shown = seen.join(QLatin1Char(' '));
        const int offAir = seen.indexOf(QStringLiteral("offair"));
        QVERIFY2(offAir > 0, qPrintable(shown));
        QVERIFY2(seen.indexOf(QStringLiteral("reconnecting"), offAir) > offAir, qPrintable(shown));
        // A second chat connection: the silent one was replaced.
        QVERIFY2(sim.waitForLog(QRegularExpression(QStringLiteral("^\\S+ chat #2 connected"))),
                 qPrintable(shown));
    }

    // qxsim closes every chat connection after 2 s: qxroom connects again, joins again and the
    // room's packets flow again.
    void reconnectsAfterADrop() {
        SimProcess sim;
        QVERIFY2(sim.start({QStringLiteral("--rate"), QStringLiteral("40"),
                            QStringLiteral("--drop-after"), QStringLiteral("2")}),
                 qPrintable(sim.errorString()));
        const Run run =
            runQxroom({QStringLiteral("--deploy"), sim.deployPath(), QStringLiteral("--seconds"),
                       QStringLiteral("6"), QStringLiteral("10001")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        const QList<int> codes = statusCodes(run);
        const int lost = codes.indexOf(2);
        QVERIFY2(lost >= 0, qPrintable(run.errors));
        QVERIFY(codes.indexOf(5, lost) > lost);  // joined again after the loss

        // Chat packets after the second join.
        int joins = 0, chatsAfterRejoin = 0;
        for (const QJsonObject& o : run.lines) {
            if (o.value(QStringLiteral("t")).toString() == QStringLiteral("status") &&
                o.value(QStringLiteral("code")).toInt() == 5) {
                ++joins;
            } else if (joins >= 2 && o.value(QStringLiteral("kind")).toInt() == 1) {
                ++chatsAfterRejoin;
            }
        }
        QVERIFY(chatsAfterRejoin > 0);
        QVERIFY(run.errors.contains(QStringLiteral("reconnect attempt 1")));
    }
};

QTEST_GUILESS_MAIN(TestQxroom)
#include "tst_qxroom.moc"
