// The library's HTTP client and report senders against a loopback capture server: the exact
// request text, order and one-at-a-time sending, refusals without traffic, and bounded stops.

#include "beacon/http_request.h"
#include "beacon/library/system/system_error.h"
#include "beacon/report_sender.h"
#include "tests/beacon/capture_server.h"

#include <QtTest>

#include <memory>

using namespace beacon;

// Each test slot runs against a fresh loopback CaptureServer, so request lists, connection counts
// and hang mode start empty for every test.
class TestReportSender : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void parseUrl_data();
    void parseUrl();
    void requestText();
    void tenInOrderOneAtATime();
    void waitReturnsAfterSent();
    void refusedWithoutTraffic_data();
    void refusedWithoutTraffic();
    void stopEndsHangingRequest();
    void legacySenderPosts();
    void systemErrorMessage();

private:
    // Created and started in init before each test and dropped in cleanup after it, so nothing
    // captured by one test leaks into the next.
    std::unique_ptr<CaptureServer> m_server;
};

void TestReportSender::init() {
    m_server = std::make_unique<CaptureServer>();
    QVERIFY(m_server->start());
}

void TestReportSender::cleanup() { m_server.reset(); }

void TestReportSender::parseUrl_data() {
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("hostLine");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("port and query") << QByteArray("http://H:8080/query?x=1") << true
                                    << QByteArray("H:8080") << 8080 << QByteArray("/query?x=1");
    QTest::newRow("port 80 dropped")
        << QByteArray("http://h:80/a") << true << QByteArray("h") << 80 << QByteArray("/a");
    QTest::newRow("no scheme") << QByteArray("h.example/q") << true << QByteArray("h.example") << 80
                               << QByteArray("/q");
    QTest::newRow("no path") << QByteArray("http://h:81") << true << QByteArray("h:81") << 81
                             << QByteArray("/");
    QTest::newRow("query without path")
        << QByteArray("http://h?x=1") << true << QByteArray("h") << 80 << QByteArray("/?x=1");
    QTest::newRow("https") << QByteArray("https://h/q") << false << QByteArray("") << 0
                           << QByteArray("");
    QTest::newRow("ftp") << QByteArray("ftp://h/q") << false << QByteArray("") << 0
                         << QByteArray("");
    QTest::newRow("empty host") << QByteArray("http:///q") << false << QByteArray("") << 0
                                << QByteArray("");
    QTest::newRow("bad port") << QByteArray("http://h:99999/q") << false << QByteArray("") << 0
                              << QByteArray("");
    QTest::newRow("port letters") << QByteArray("http://h:8o/q") << false << QByteArray("") << 0
                                  << QByteArray("");
    QTest::newRow("line break") << QByteArray("http://h/q?a=1\r\nX-Evil: 1") << false
                                << QByteArray("") << 0 << QByteArray("");
    QTest::newRow("space") << QByteArray("http://h/q?a=1 HTTP/1.0") << false << QByteArray("") << 0
                           << QByteArray("");
}

void TestReportSender::parseUrl() {
    QFETCH(QByteArray, url);
    QFETCH(bool, ok);
    HttpTarget t;
    QCOMPARE(ParseHttpUrl(url.toStdString(), &t), ok);
    // Refused rows carry empty expectations, so nothing in t is checked after a failed parse.
    if (!ok) return;
    QFETCH(QByteArray, hostLine);
    QFETCH(int, port);
    QFETCH(QByteArray, path);
    QCOMPARE(QByteArray::fromStdString(t.hostLine), hostLine);
    QCOMPARE(int(t.port), port);
    QCOMPARE(QByteArray::fromStdString(t.path), path);
}

void TestReportSender::requestText() {
    HttpTarget t;
    QVERIFY(ParseHttpUrl("http://H:8080/query?x=1", &t));
    // A GET has a Host line with the non-default port, a fixed User-Agent, Connection: Close and a
    // blank line, with no body.
    QCOMPARE(QByteArray::fromStdString(BuildGetRequest(t)),
             QByteArray("GET /query?x=1 HTTP/1.1\r\nHost: H:8080\r\n"
                        "User-Agent: Mozilla/4.0 (ineturl)\r\nConnection: Close\r\n\r\n"));
    QVERIFY(ParseHttpUrl("http://h/", &t));
    // Content-Length 12 is the byte length of "content=AB==" (8 + 4). A POST carries no User-Agent
    // line.
    QCOMPARE(QByteArray::fromStdString(BuildPostRequest(t, "content=AB==")),
             QByteArray("POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 12\r\n"
                        "Connection: Close\r\n\r\ncontent=AB=="));
}

void TestReportSender::tenInOrderOneAtATime() {
    HttpReport sender;
    for (int i = 0; i < 10; ++i) {
        // With false, ReportSend queues the URL and returns without waiting, so all ten are queued
        // before the server has seen any.
        QVERIFY(sender.ReportSend(m_server->base() + "/query?n=" + std::to_string(i), false));
    }
    // Needed because the non-waiting sends return before their requests arrive.
    QVERIFY(m_server->waitForRequests(10));
    const auto requests = m_server->requests();
    QCOMPARE(requests.size(), std::size_t(10));
    for (int i = 0; i < 10; ++i) {
        // The server must see the ten in queue order, n=0 through n=9.
        QCOMPARE(QString::fromStdString(RequestTarget(requests[std::size_t(i)])),
                 QStringLiteral("/query?n=%1").arg(i));
    }
    // One thread: each request ends before the next connection opens.
    QCOMPARE(m_server->maxConcurrent(), 1);
}

void TestReportSender::waitReturnsAfterSent() {
    HttpReport sender;
    // With true, ReportSend returns only after the request went out, so the count is read at once
    // with no waiting.
    QVERIFY(sender.ReportSend(m_server->base() + "/query?w=1", true));
    QCOMPARE(m_server->requests().size(), std::size_t(1));
}

// Schemes the URL parser refuses.
void TestReportSender::refusedWithoutTraffic_data() {
    QTest::addColumn<QByteArray>("scheme");
    QTest::newRow("https") << QByteArray("https");
    QTest::newRow("gopher") << QByteArray("gopher");
}

void TestReportSender::refusedWithoutTraffic() {
    QFETCH(QByteArray, scheme);
    HttpReport sender;
    const std::string url =
        scheme.toStdString() + "://127.0.0.1:" + std::to_string(m_server->port()) + "/query?x=1";
    // ReportSend still returns true for a URL it refuses, so the refusal can only be seen from the
    // server's side.
    QVERIFY(sender.ReportSend(url, true));
    // A good request queued behind it goes out, so the refused one was dropped, not held.
    QVERIFY(sender.ReportSend(m_server->base() + "/query?after=1", true));
    QVERIFY(m_server->waitForRequests(1));
    // accepted() counts connections: 1 means the refused URL never opened a connection.
    QCOMPARE(m_server->accepted(), 1);
    QCOMPARE(QString::fromStdString(RequestTarget(m_server->requests().front())),
             QStringLiteral("/query?after=1"));
}

void TestReportSender::stopEndsHangingRequest() {
    // In hang mode the server takes the request but never answers, so the sender blocks on it.
    m_server->setHang(true);
    auto sender = std::make_unique<HttpReport>();
    QVERIFY(sender->ReportSend(m_server->base() + "/query?hang=1", false));
    QVERIFY(sender->ReportSend(m_server->base() + "/query?behind=1", false));
    // Wait until the first request is really in flight, so the reset below happens mid-request.
    QVERIFY(m_server->waitForRequests(1));
    sender.reset();  // bounded stop while the request hangs
    // Polls until the server sees the client close its side, which shows that destroying the
    // sender abandons the hanging request.
    QTRY_COMPARE(m_server->closedByPeer(), 1);
    // The item queued behind the hanging one was freed unsent.
    QCOMPARE(m_server->accepted(), 1);
}

void TestReportSender::legacySenderPosts() {
    // ReportNetOld takes a base URL and a key string and sends its reports as POSTs to that base.
    ReportNetOld holder(m_server->base() + "/", "lk-6543210");
    QVERIFY(holder.ReportSend("legacy text", true));
    QVERIFY(m_server->waitForRequests(1));
    const std::string request = m_server->requests().front();
    QVERIFY(request.rfind("POST / HTTP/1.1\r\n", 0) == 0);
    // Only the form field name is pinned; the encoded text after "content=" is not checked.
    QVERIFY(RequestBody(request).rfind("content=", 0) == 0);
}

void TestReportSender::systemErrorMessage() {
    try {
        // The message is built as "library/system:<line>: error(<code>): <text>", so this
        // comparison pins the format and both constants, 238 and 10001.
        RaiseSystemError(kEventCreateLine, kEventCreateCode, "create EventPosix failed");
        QFAIL("no SystemError raised");
    } catch (const SystemError& e) {
        QCOMPARE(QByteArray(e.what()),
                 QByteArray("library/system:238: error(10001): create EventPosix failed"));
    }
}

// The test needs no application object; QTRY_COMPARE still processes events while it polls.
QTEST_APPLESS_MAIN(TestReportSender)
#include "tst_report_sender.moc"
