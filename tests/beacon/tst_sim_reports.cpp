// Reports the whole way: usage events from the program's reporter, through libBeacon.so, to the
// simulator's report services, which verify and decode them and log the texts.

#include "reporting/report_bridge.h"
#include "reporting/usage_reporter.h"
#include "tests/support/sim_process.h"

#include <QtTest>

#include <httplib.h>

class TestSimReports : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void eventsArriveDecoded();
    void forgedReportsRefused();
    void noSecretInTheLog();

private:
    SimProcess m_sim;
};

void TestSimReports::initTestCase() { QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString())); }

void TestSimReports::eventsArriveDecoded() {
    // The library path is QX_BIN_DIR joined with the file name that BEACON_LIBRARY_FILE gives
    // through literal concatenation.
    ReportBridge bridge({qgetenv("QX_BIN_DIR").toStdString() + "/" BEACON_LIBRARY_FILE});
    UsageReporter reporter(bridge, [] { return std::string("192.168.1.20"); });
    reporter.ReportEvent("clk_game_23_1", "-2", "-2", "");
    reporter.ReportEvent("clk_game_23_1", "10001", "-2", "");
    const std::string summary =
        R"({"if_fix": 0, "hotkey": "-2", "font_size":1, "color":1, "transparency": 80})";
    reporter.ReportEvent("clk_game_23_2", summary, "-2", "");

    // The time has no leading zeros after the year. For example, "2026-12-15 3:4:5" matches, but
    // "03" or "05" would fail the pattern.
    const QString time =
        QStringLiteral("time=\\d{4}(-[1-9]\\d?){2} (0|[1-9]\\d?)(:(0|[1-9]\\d?)){2}");
    struct Case {
        QString id;
        QString info;
    } cases[] = {{QStringLiteral("clk_game_23_1"), QStringLiteral("-2")},
                 {QStringLiteral("clk_game_23_1"), QStringLiteral("10001")},
                 {QStringLiteral("clk_game_23_2"),
                  QRegularExpression::escape(QString::fromStdString(summary))}};
    // Each event must appear once as a decoded user-log text, with fields split by ",," and ending
    // in "#$;".
    for (const Case& c : cases) {
        QVERIFY2(m_sim.waitForLog(QRegularExpression(
                     QStringLiteral("report user-log decoded c=STAT ts=\\d{14} text=id=") + c.id +
                     QStringLiteral(",,r_aid=-2,,") + time +
                     QStringLiteral(",,ip=192\\.168\\.1\\.20,,info=") + c.info +
                     QStringLiteral(",,version=1\\.2\\.0#\\$;$"))),
                 qPrintable(c.info));
    }
    const QRegularExpression core(QStringLiteral(
        "report stats-core decoded c=BI ts=\\d{14} text=\\[TRACE\\] \\(BI\\) log=clk_game_23_[12]  "
        "version=1\\.2\\.0$"));
    const QRegularExpression legacy(QStringLiteral(
        "report legacy decoded t=\\d+ text=\\[TRACE\\] \\(BI\\) log=clk_game_23_[12]  "
        "version=1\\.2\\.0$"));
    // Each of the three events also gives one stats-core report and one legacy report. These
    // arrive asynchronously, so QTRY polls until both counts reach 3.
    QTRY_COMPARE(m_sim.countLog(core), 3);
    QTRY_COMPARE(m_sim.countLog(legacy), 3);
    // Genuine traffic must cause no refusal. The forged requests come in the next slot, so they
    // cannot affect this count.
    QCOMPARE(m_sim.countLog(QRegularExpression(QStringLiteral("refused"))), 0);
}

void TestSimReports::forgedReportsRefused() {
    httplib::Client client("127.0.0.1", m_sim.httpPort());
    // The sig and data are made up. The HTTP answer alone does not show a refusal, so the log
    // lines below are what prove it.
    const auto query = client.Get("/query?c=STAT&ts=20261215030405&sig=-12345&data=AbC-_x==");
    QVERIFY(query);
    QCOMPARE(QByteArray::fromStdString(query->body), QByteArray("{\"code\":1}"));
    const auto body = client.Post("/", "content=MFRGG===", "application/x-www-form-urlencoded");
    QVERIFY(body);
    QCOMPARE(QByteArray::fromStdString(body->body), QByteArray("{\"code\":1}"));
    QVERIFY(m_sim.waitForLog(
        QRegularExpression(QStringLiteral("report user-log refused: signature mismatch"))));
    QVERIFY(m_sim.waitForLog(QRegularExpression(QStringLiteral("report legacy refused: "))));
}

void TestSimReports::noSecretInTheLog() {
    const QStringList secrets = {m_sim.deployValue(QStringLiteral("report_key")),
                                 m_sim.deployValue(QStringLiteral("legacy_key")),
                                 m_sim.deployValue(QStringLiteral("handoff_base"))};
    // Each deployed value must exist, so the search below looks for real strings.
    for (const QString& secret : secrets) QVERIFY(!secret.isEmpty());
    for (const QString& line : m_sim.logLines()) {
        for (const QString& secret : secrets) QVERIFY2(!line.contains(secret), qPrintable(line));
    }
}

QTEST_GUILESS_MAIN(TestSimReports)
#include "tst_sim_reports.moc"
