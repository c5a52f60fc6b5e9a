// The simulator's HTTP services: the credential check and the shape of every answer the
// program reads.

#include "tests/support/sim_process.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>
#include <QtTest>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

class TestSimHttp : public QObject {
    Q_OBJECT

private:
    SimProcess m_sim;

    // Each call uses a new client, so requests share no connection. For credentials, the name is
    // the text before the first colon, and only the text between the first and second colons is
    // sent as the password.
    httplib::Result get(const std::string& target, bool withCredentials = true) {
        httplib::Client client("127.0.0.1", m_sim.httpPort());
        // Connect and read time-outs of 5 s keep a silent server from hanging a test.
        client.set_connection_timeout(5);
        client.set_read_timeout(5);
        if (withCredentials) {
            const QStringList parts = m_sim.credentials().split(QLatin1Char(':'));
            client.set_basic_auth(parts.value(0).toStdString(), parts.value(1).toStdString());
        }
        return client.Get(target);
    }

    // GETs a URL the server itself handed out, which must point back at the simulator.
    httplib::Result getUrl(const QString& url) {
        const QUrl u(url);
        if (u.scheme() != QLatin1String("http") || u.host() != QLatin1String("127.0.0.1") ||
            u.port() != m_sim.httpPort())
            return httplib::Result(nullptr, httplib::Error::Unknown);
        return get(u.path(QUrl::FullyEncoded).toStdString());
    }

    // Sends the bytes on a fresh connection and returns everything received up to the server's
    // end of stream (the receive bound only keeps a broken server from hanging the test).
    QByteArray exchange(const std::string& bytes) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return QByteArray();
        timeval bound{30, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<quint16>(m_sim.httpPort()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QByteArray received;
        // Nothing is read unless connect succeeds and send takes every byte in one call.
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                static_cast<ssize_t>(bytes.size())) {
            char buf[4096];
            ssize_t n;
            // Stops when recv returns 0 at the server's close, or -1 on error or when the 30 s
            // bound runs out.
            while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
                received.append(buf, static_cast<qsizetype>(n));
        }
        ::close(fd);
        return received;
    }

    static QJsonObject json(const httplib::Result& r) {
        // A failed request or a body that is not a JSON object gives an empty object, so later
        // value() lookups read as undefined.
        return r ? QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object()
                 : QJsonObject();
    }

private slots:
    void cleanupTestCase() {
        m_sim.stop();
        QVERIFY2(m_sim.stoppedCleanly(), qPrintable(m_sim.errorString()));
    }

    void initTestCase() {
        // The shared simulator is started offering version 1.3.0, which
        // updateCheckOffersTheConfiguredVersion expects back.
        QVERIFY2(m_sim.start({QStringLiteral("--offer-version"), QStringLiteral("1.3.0")}),
                 qPrintable(m_sim.errorString()));
    }

    void refusesWrongOrMissingCredentials_data() {
        QTest::addColumn<QString>("authorization");
        QTest::newRow("none") << QString();
        QTest::newRow("wrong password") << QStringLiteral("qxtest:guess");
        QTest::newRow("right password, wrong name")
            << QStringLiteral("someone:") + m_sim.credentials().section(QLatin1Char(':'), 1);
        QTest::newRow("not basic") << QStringLiteral("Bearer x");
    }
    void refusesWrongOrMissingCredentials() {
        QFETCH(QString, authorization);
        httplib::Client client("127.0.0.1", m_sim.httpPort());
        httplib::Headers headers;
        // A row starting with "Bearer" is sent as written. Other non-empty rows are Base64-encoded
        // behind "Basic ", and the null row sends no Authorization header.
        if (authorization.startsWith(QLatin1String("Bearer")))
            headers.emplace("Authorization", authorization.toStdString());
        else if (!authorization.isEmpty())
            headers.emplace("Authorization",
                            "Basic " + authorization.toUtf8().toBase64().toStdString());
        // Pages, JSON services and images alike must be refused with status 401 and a JSON body
        // whose code is 401.
        for (const char* path : {"/mshare/allversion", "/user/10001/?format=json",
                                 "/mlbs/getmoblink", "/gift/icon/1001.png"}) {
            const auto r = client.Get(path, headers);
            QVERIFY(r);
            QCOMPARE(r->status, 401);
            QCOMPARE(json(r).value(QStringLiteral("code")).toInt(), 401);
        }
        // The browser opens the download page without credentials.
        const auto page = client.Get("/download");
        QVERIFY(page);
        QCOMPARE(page->status, 200);
    }

    void versionListLeadsToCatalogueAndIcons() {
        const QJsonObject list = json(get("/mshare/allversion?"));
        const QJsonArray data = list.value(QStringLiteral("data")).toArray();
        QVERIFY(!data.isEmpty());
        const QJsonObject first = data.first().toObject();
        QCOMPARE(first.value(QStringLiteral("name")).toString(),
                 QStringLiteral("game_gift_config"));

        // The catalogue is fetched from the URL the list hands out, so getUrl also checks that the
        // URL points back here.
        const auto catalogue = getUrl(first.value(QStringLiteral("url")).toString());
        QVERIFY(catalogue);
        QCOMPARE(catalogue->status, 200);
        const QJsonArray conf = json(catalogue).value(QStringLiteral("conf")).toArray();
        // The failure message shows the actual count when it falls outside 30–60.
        QVERIFY2(conf.size() >= 30 && conf.size() <= 60, qPrintable(QString::number(conf.size())));
        QSet<int> saleIds;
        int free = 0, bag = 0, priced = 0;
        for (const QJsonValue& v : conf) {
            const QJsonObject g = v.toObject();
            QVERIFY(g.value(QStringLiteral("saleid")).isDouble());
            QVERIFY(g.value(QStringLiteral("price")).isDouble());
            QVERIFY(g.value(QStringLiteral("goldingot_bag")).isDouble());
            QVERIFY(!g.value(QStringLiteral("name")).toString().isEmpty());
            QVERIFY(g.value(QStringLiteral("icon")).isString());
            saleIds.insert(g.value(QStringLiteral("saleid")).toInt());
            const int price = g.value(QStringLiteral("price")).toInt();
            const int bagValue = g.value(QStringLiteral("goldingot_bag")).toInt();
            // Booleans add as 0 or 1. Free means no price and no bag value, bag means no price but
            // a bag value, and priced means any price above 0. A price of 0 with a negative bag
            // value counts in none.
            free += price == 0 && bagValue == 0;
            bag += price == 0 && bagValue > 0;
            priced += price > 0;
        }
        // Equal sizes mean no saleid repeats.
        QCOMPARE(saleIds.size(), conf.size());
        QVERIFY(free > 0 && bag > 0 && priced > 0);

        // Every icon is a picture of its own.
        QSet<QByteArray> icons;
        for (const QJsonValue& v : conf) {
            const auto icon = getUrl(v.toObject().value(QStringLiteral("icon")).toString());
            QVERIFY(icon);
            QCOMPARE(icon->status, 200);
            QImage image;
            QVERIFY(image.loadFromData(QByteArray::fromStdString(icon->body), "PNG"));
            QVERIFY(image.width() > 0 && image.height() > 0);
            icons.insert(QByteArray::fromStdString(icon->body));
        }
        // Icons are told apart by their bytes, and at least five distinct images are required.
        QVERIFY(icons.size() >= 5);
    }

    void updateCheckOffersTheConfiguredVersion() {
        const QJsonObject answer = json(get("/client/subtitle"));
        QCOMPARE(answer.value(QStringLiteral("code")).toInt(-1), 0);
        QCOMPARE(answer.value(QStringLiteral("version")).toString(), QStringLiteral("1.3.0"));
    }

    // Numbers 10001–10003 must resolve to uids 50010001–50010003, while 10004 and INT_MAX must
    // find no account.
    void userLookup_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("uid");
        QTest::newRow("live") << 10001 << 50010001;
        QTest::newRow("not live") << 10002 << 50010002;
        QTest::newRow("locked room") << 10003 << 50010003;
        QTest::newRow("not an account") << 10004 << 0;
        QTest::newRow("huge number") << 2147483647 << 0;
    }
    void userLookup() {
        QFETCH(int, number);
        QFETCH(int, uid);
        const auto r = get("/user/" + std::to_string(number) + "/?format=json");
        QVERIFY(r);
        const QJsonObject uinfo = json(r).value(QStringLiteral("uinfo")).toObject();
        // For a number with no account, only the absence of uinfo.uid is checked, whatever the
        // status.
        if (uid == 0) {
            QVERIFY(!uinfo.contains(QStringLiteral("uid")));
            return;
        }
        QCOMPARE(r->status, 200);
        QCOMPARE(uinfo.value(QStringLiteral("uid")).toInt(), uid);
        // The portrait it names is a picture served here.
        const auto portrait = getUrl(uinfo.value(QStringLiteral("purl")).toString());
        QVERIFY(portrait);
        QImage image;
        QVERIFY(image.loadFromData(QByteArray::fromStdString(portrait->body), "PNG"));
    }

    void chatServerLookupNamesItsOwnChatPort() {
        const QJsonArray data =
            json(get("/mlbs/getmoblink")).value(QStringLiteral("data")).toArray();
        QVERIFY(!data.isEmpty());
        QCOMPARE(data.first().toString(),
                 QStringLiteral("127.0.0.1:") + QString::number(m_sim.chatPort()));
    }

    void reportServicesTakeNoCredentials() {
        // The reporting library sends none; what the services make of a report is their own
        // test's business (a made-up one like these is refused).
        httplib::Client client("127.0.0.1", m_sim.httpPort());
        // Both reports are sent with no credentials and must still get 200; the log lines then
        // show they reached the report handlers.
        const auto query = client.Get(
            "/query?subtype=core&c=qxassistant&ts=20261215030405&sig=-12345&data=AbC-_x==");
        QVERIFY(query);
        QCOMPARE(query->status, 200);
        const auto legacy =
            client.Post("/", "content=MFRGG===", "application/x-www-form-urlencoded");
        QVERIFY(legacy);
        QCOMPARE(legacy->status, 200);
        QVERIFY(m_sim.waitForLog(QRegularExpression(QStringLiteral("^\\S+ report stats-core "))));
        QVERIFY(m_sim.waitForLog(QRegularExpression(QStringLiteral("^\\S+ report legacy "))));
    }

    // The reporting library writes "Connection: Close" and reads the answer to its end, so the
    // server must close right after answering. A second request follows on the same connection
    // at once: a server that keeps the connection would answer it too, so the number of answers
    // before the end of stream tells whether the close was honoured, without timing anything.
    void connectionCloseInAnySpelling() {
        const std::string host = "Host: 127.0.0.1:" + std::to_string(m_sim.httpPort()) + "\r\n";
        const std::string query =
            "/query?subtype=core&c=qxassistant&ts=20261215030405&sig=-1&data=AA";
        const std::string body = "content=MFRGG===";
        // The follow-up asks to close after its answer, so even a server that keeps the link open
        // ends the stream after answering it, and exchange returns.
        const std::string next =
            "GET /query?subtype=core HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n";
        struct Case {
            const char* name;
            std::string request;
            int answers;
        };
        // The first three cases spell the close three ways: "Close", inside an option list, and in
        // capitals. The last case sends no Connection header at all, so both requests are
        // answered.
        const Case cases[] = {
            {"report sender's GET",
             "GET " + query + " HTTP/1.1\r\n" + host +
                 "User-Agent: Mozilla/4.0 (ineturl)\r\nConnection: Close\r\n\r\n",
             1},
            {"report sender's POST",
             "POST / HTTP/1.1\r\n" + host + "Content-Length: " + std::to_string(body.size()) +
                 "\r\nConnection: Close\r\n\r\n" + body,
             1},
            {"option list",
             "GET " + query + " HTTP/1.1\r\n" + host + "Connection: keep-alive, CLOSE\r\n\r\n", 1},
            {"no close: both answered", "GET " + query + " HTTP/1.1\r\n" + host + "\r\n", 2},
        };
        for (const Case& c : cases) {
            // Both requests go out in a single send, back to back.
            const QByteArray answers = exchange(c.request + next);
            QVERIFY2(answers.count("HTTP/1.1 200 OK\r\n") == c.answers,
                     qPrintable(QStringLiteral("%1:\n%2").arg(QLatin1String(c.name),
                                                              QString::fromLatin1(answers))));
            // Every case must carry a lower-case "Connection: close" header somewhere in what came
            // back; in the no-close case it can come from the second answer.
            QVERIFY2(answers.contains("Connection: close\r\n"), c.name);
        }
    }

    void logNamesEveryRequestButNoSecret() {
        get("/client/subtitle");
        // Waiting for this request's log line first means the scan below covers the log at least
        // up to that request.
        QVERIFY(m_sim.waitForLog(
            QRegularExpression(QStringLiteral("http GET /client/subtitle -> 200"))));
        // Neither the password, nor the Base64 of the whole name:password as a Basic header
        // carries it, nor the device token may appear in any log line.
        const QString password = m_sim.credentials().section(QLatin1Char(':'), 1);
        const QString encoded = QString::fromLatin1(m_sim.credentials().toUtf8().toBase64());
        for (const QString& line : m_sim.logLines()) {
            QVERIFY2(!line.contains(password) && !line.contains(encoded), qPrintable(line));
            QVERIFY2(!line.contains(QString::fromUtf8(m_sim.deviceToken())), qPrintable(line));
        }
    }
};

QTEST_GUILESS_MAIN(TestSimHttp)
#include "tst_simhttp.moc"
