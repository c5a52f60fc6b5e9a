// SIGTERM and SIGINT reach the GUI thread as a request to quit, and the default actions come back
// once the handler object is gone.

#include "app/quit_signals.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

class TestQuitSignals : public QObject {
    Q_OBJECT

private slots:
    void signalsBecomeQuitRequests_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void signalsBecomeQuitRequests() {
        QFETCH(int, signalNumber);
        QuitSignals quit;
        QVERIFY(quit.isInstalled());
        QSignalSpy spy(&quit, &QuitSignals::quitRequested);
        // Twice in a row: both arrive, in order, after the handler returned.
        QCOMPARE(::raise(signalNumber), 0);
        QCOMPARE(::raise(signalNumber), 0);
        QCOMPARE(spy.count(), 0);
        QTRY_COMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toInt(), signalNumber);
    }

    void defaultActionsReturnAfterwards() {
        { QuitSignals quit; }
        for (const int s : {SIGTERM, SIGINT}) {
            struct sigaction now {};
            QCOMPARE(sigaction(s, nullptr, &now), 0);
            QVERIFY(now.sa_handler == SIG_DFL);
        }
        // A second object installs again.
        QuitSignals again;
        QVERIFY(again.isInstalled());
    }
};

QTEST_GUILESS_MAIN(TestQuitSignals)
#include "tst_quitsignals.moc"
