#include "pagefeed/page_line.h"
#include "pagefeed/page_pictures.h"
#include "pagefeed/page_server.h"
#include "pagefeed/page_token.h"
#include "richview/ani_image_handler.h"

#include <QDir>
#include <QImage>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray kToken = "00112233445566778899aabbccddeeff";

// A page (or anything else) talking to the server from the test's own event loop.
struct Peer {
    std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
    QByteArray received;

    Peer(quint16 port, const QByteArray& request) {
        QObject::connect(socket.get(), &QTcpSocket::readyRead,
                         [this] { received += socket->readAll(); });
        socket->connectToHost(QStringLiteral("127.0.0.1"), port);
        socket->write(request);
    }
    bool waitFor(const QByteArray& text) {
        return QTest::qWaitFor([&] { return received.contains(text); }, 10000);
    }
    bool waitClosed() {
        return QTest::qWaitFor([&] { return socket->state() == QAbstractSocket::UnconnectedState; },
                               10000);
    }
};

QByteArray Get(const QByteArray& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n";
}

// A client that sends its request and then reads nothing. Its small window and segments keep
// the server's side of the connection small too, so what the server sends soon waits in the
// server rather than in the system's buffers.
struct StalledPeer {
    int fd = -1;

    StalledPeer(quint16 port, const QByteArray& request) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        int segment = 536;
        ::setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof(segment));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
            ::write(fd, request.constData(), request.size()) != request.size()) {
            ::close(fd);
            fd = -1;
        }
    }
    ~StalledPeer() {
        if (fd >= 0) ::close(fd);
    }
    StalledPeer(const StalledPeer&) = delete;
    StalledPeer& operator=(const StalledPeer&) = delete;

    // Whether the first bytes of an answer have come, leaving them unread.
    bool answered() const {
        char byte;
        return fd >= 0 && ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
    }
};

// The id a page holds when it has shown everything up to the oldest kept line's predecessor:
// resuming from it asks for every kept line.
QByteArray IdBeforeTheRing(const EventRing& ring) {
    const QByteArray newestId = ring.resumeFrom("").events.last().id;
    const QByteArray epoch = newestId.left(newestId.indexOf('-'));
    return epoch + '-' + QByteArray::number(ring.newest() - ring.size());
}

// The whole answer to a one-off request.
QByteArray Fetch(quint16 port, const QByteArray& target) {
    Peer p(port, Get(target));
    if (!p.waitClosed()) return "still open";
    return p.received;
}

// What a page needs to step through an ANI picture's frames, as the ANI reader decodes them.
StripInfo DecodedFacts(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    AniImageHandler reader(&f);
    const int count = reader.imageCount();
    if (count < 1) return {};
    int totalMs = 0;
    for (int i = 0; i < count; ++i) {
        reader.jumpToImage(i);
        totalMs += std::max(10, reader.nextImageDelay());
    }
    const QSize size = reader.frameSize();
    return {count, size.width(), size.height(), totalMs / count};
}

// The largest difference of one channel of one pixel; 256 when the sizes differ.
int ChannelDistance(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return worst;
}

bool operator==(const StripInfo& a, const StripInfo& b) {
    return a.frames == b.frames && a.frameWidth == b.frameWidth && a.frameHeight == b.frameHeight &&
           a.frameMs == b.frameMs;
}

PageLine ChatLine(const QString& text) {
    PagePiece piece;
    piece.text = text;
    piece.cls = QStringLiteral("qx-body");
    return {QStringLiteral("chat"), QStringLiteral("n"), {piece}};
}

}  // namespace

class TstPageServer : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_server = std::make_unique<PageServer>();
        m_server->setToken(kToken);
        QVERIFY(m_server->start(QHostAddress::LocalHost, 0));
        m_port = m_server->port();
    }
    void cleanup() { m_server.reset(); }

    void servesOnlyThePagesFilesWithTheToken() {
        QTemporaryDir dir;
        const QString css = dir.filePath(QStringLiteral("overlay.css"));
        QFile f(css);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(".qx-line { color: red; }");
        f.close();
        m_server->setUserCssPath(css);

        const QByteArray base = "/overlay/" + kToken;
        struct Case {
            QByteArray target;
            QByteArray status;
            QByteArray contains;
        } cases[] = {
            {base, "200 OK", "<base href=\"" + base + "/\">"},
            {base + "/", "200 OK", "page.js"},
            {base + "/page.js", "200 OK", "EventSource"},
            {base + "/page.css", "200 OK", ".qx-line"},
            {base + "/overlay.css", "200 OK", "color: red"},
            {base + "/pic/r/emotions/sys/1.gif", "200 OK", "GIF8"},
            {base + "/pic/r/../../etc/passwd", "404", ""},
            {base + "/../../etc/passwd", "404", ""},
            {base + "/page.html", "404", ""},
            {base + "/pic/", "404", ""},
            {"/overlay/", "403", ""},
            {"/overlay/00112233445566778899aabbccddeefe", "403", ""},
            {"/overlay/00112233445566778899aabbccddeefe/page.js", "403", ""},
            {"/", "403", ""},
            {"/overlay/" + kToken.toUpper() + "/page.js", "403", ""},
        };
        for (const Case& c : cases) {
            const QByteArray answer = Fetch(m_port, c.target);
            const QByteArray what = c.target + " -> " + answer.left(40);
            QVERIFY2(answer.startsWith(QByteArray("HTTP/1.1 " + c.status)), what.constData());
            QVERIFY2(answer.contains(c.contains), c.target.constData());
            QVERIFY2(
                answer.contains("Content-Security-Policy: default-src 'none'; script-src 'self'"),
                c.target.constData());
        }
        QVERIFY(Fetch(m_port, "/overlay/" + kToken + "/page.css").contains("text/css"));
        QVERIFY(Fetch(m_port, "/overlay/" + kToken).contains("Referrer-Policy: no-referrer"));

        Peer post(m_port, "POST " + base + " HTTP/1.1\r\n\r\n");
        QVERIFY(post.waitClosed());
        QVERIFY(post.received.startsWith("HTTP/1.1 405"));
        Peer bad(m_port, "nonsense\r\n\r\n");
        QVERIFY(bad.waitClosed());
        QVERIFY(bad.received.startsWith("HTTP/1.1 400"));
    }

    void streamsLinesAndResumes() {
        m_server->pushLine(ChatLine(QStringLiteral("before")));
        Peer page(m_port, Get("/overlay/" + kToken + "/events"));
        QVERIFY(page.waitFor("before"));
        QVERIFY(page.received.contains("text/event-stream"));
        QVERIFY(page.received.contains("event: reset"));
        QCOMPARE(m_server->pageCount(), 1);

        m_server->pushLine(ChatLine(QStringLiteral("<script>x</script>")));
        QVERIFY(page.waitFor("&lt;script&gt;x&lt;/script&gt;</span></div>\n\n"));
        const QByteArray firstId = m_server->ring().resumeFrom("").events.first().id;

        m_server->pushLine(ChatLine(QStringLiteral("third")));
        Peer again(m_port, "GET /overlay/" + kToken +
                               "/events HTTP/1.1\r\nLast-Event-ID: " + firstId + "\r\n\r\n");
        QVERIFY(again.waitFor("third"));
        QVERIFY(!again.received.contains("before"));
        QVERIFY(!again.received.contains("event: reset"));
        QVERIFY(again.received.contains("x&lt;/script&gt;"));

        page.socket->abort();
        QVERIFY(QTest::qWaitFor([&] { return m_server->pageCount() == 1; }, 10000));

        // A new token closes the pages that hold the old one.
        m_server->setToken(NewPageToken());
        QVERIFY(again.waitClosed());
        QCOMPARE(m_server->pageCount(), 0);
    }

    void seventeenthPageGets503() {
        std::vector<std::unique_ptr<Peer>> pages;
        for (int i = 0; i < PageServer::kMaxPages; ++i)
            pages.push_back(std::make_unique<Peer>(m_port, Get("/overlay/" + kToken + "/events")));
        QVERIFY(
            QTest::qWaitFor([&] { return m_server->pageCount() == PageServer::kMaxPages; }, 10000));
        Peer extra(m_port, Get("/overlay/" + kToken + "/events"));
        QVERIFY(extra.waitClosed());
        QVERIFY(extra.received.startsWith("HTTP/1.1 503"));
        // Files are still served, and a place comes free when a page goes.
        QVERIFY(Fetch(m_port, "/overlay/" + kToken + "/page.js").startsWith("HTTP/1.1 200"));
        pages.pop_back();
        QVERIFY(QTest::qWaitFor([&] { return m_server->pageCount() == PageServer::kMaxPages - 1; },
                                10000));
        Peer late(m_port, Get("/overlay/" + kToken + "/events"));
        QVERIFY(late.waitFor("event: reset"));
    }

    // A page that stops reading is dropped once a megabyte waits for it; the others keep going.
    void slowPageIsDropped() {
        auto stalled = std::make_unique<StalledPeer>(m_port, Get("/overlay/" + kToken + "/events"));
        QVERIFY(stalled->fd >= 0);
        QVERIFY(QTest::qWaitFor([&] { return m_server->pageCount() == 1; }, 10000));

        Peer reader(m_port, Get("/overlay/" + kToken + "/events"));
        QVERIFY(QTest::qWaitFor([&] { return m_server->pageCount() == 2; }, 10000));

        // Lines well within a line's bound (kMaxLineHtml), so each is sent whole.
        const QString big(8 * 1024, QLatin1Char('x'));
        int pushed = 0;
        // 64 MB at most: far beyond any socket buffer, so the bound must have acted by then.
        while (m_server->pageCount() == 2 && pushed < 8192) {
            m_server->pushLine(ChatLine(big));
            ++pushed;
            QTest::qWait(0);
        }
        stalled.reset();
        QCOMPARE(m_server->pageCount(), 1);
        QVERIFY(reader.socket->state() == QAbstractSocket::ConnectedState);
        m_server->pushLine(ChatLine(QStringLiteral("still here")));
        QVERIFY(reader.waitFor("still here"));
    }

    // A page coming back after a long time asks for the whole kept ring (2 MB, twice what may
    // wait for a page): it gets all of it as it reads, and the lines that come meanwhile after it.
    void resumeOfTheWholeRingArrives() {
        const QString big(8 * 1024, QLatin1Char('x'));
        for (int i = 0; i < 300; ++i) m_server->pushLine(ChatLine(big));
        const EventRing& ring = m_server->ring();
        QVERIFY2(ring.bytes() > 2 * PageServer::kMaxQueuedBytes - 64 * 1024,
                 QByteArray::number(ring.bytes()).constData());
        const int kept = ring.size();

        Peer page(m_port, "GET /overlay/" + kToken + "/events HTTP/1.1\r\nLast-Event-ID: " +
                              IdBeforeTheRing(ring) + "\r\n\r\n");
        QVERIFY(QTest::qWaitFor([&] { return m_server->pageCount() == 1; }, 10000));
        m_server->pushLine(ChatLine(QStringLiteral("after the resume")));
        QVERIFY2(page.waitFor("after the resume"),
                 QByteArray::number(page.received.size()).constData());
        QVERIFY(!page.received.contains("event: reset"));
        QCOMPARE(page.received.count("event: line"), kept + 1);
        QVERIFY(page.received.indexOf("after the resume") >
                page.received.lastIndexOf(big.toUtf8()));
        QCOMPARE(m_server->pageCount(), 1);
    }

    // A page that asks for the whole ring and then reads nothing is not dropped for what it asked
    // for, but once it has taken nothing for the patience.
    void stalledResumeIsDroppedAfterThePatience() {
        const QString big(8 * 1024, QLatin1Char('x'));
        for (int i = 0; i < 300; ++i) m_server->pushLine(ChatLine(big));
        StalledPeer page(m_port, "GET /overlay/" + kToken + "/events HTTP/1.1\r\nLast-Event-ID: " +
                                     IdBeforeTheRing(m_server->ring()) + "\r\n\r\n");
        QVERIFY(page.fd >= 0);
        QVERIFY(QTest::qWaitFor([&] { return page.answered(); }, 10000));
        QCOMPARE(m_server->pageCount(), 1);
        m_server->pushLine(ChatLine(QStringLiteral("one more")));
        QCOMPARE(m_server->pageCount(), 1);

        m_server->setPatience(500);
        QVERIFY(QTest::qWaitFor([&] { return m_server->pageCount() == 0; }, 10000));
        QCOMPARE(m_server->connectionCount(), 0);
    }

    // Answered sockets count against the bound until they close: clients that ask for a big file
    // and never read fill it, a further one is turned away, and the patience frees them all.
    void unreadAnswersCountUntilClosed() {
        QTemporaryDir dir;
        const QString css = dir.filePath(QStringLiteral("overlay.css"));
        QFile f(css);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1024 * 1024, ' '));
        f.close();
        m_server->setUserCssPath(css);

        std::vector<std::unique_ptr<StalledPeer>> readers;
        for (int i = 0; i < PageServer::kMaxConnections; ++i) {
            readers.push_back(
                std::make_unique<StalledPeer>(m_port, Get("/overlay/" + kToken + "/overlay.css")));
            QVERIFY(readers.back()->fd >= 0);
            QVERIFY(QTest::qWaitFor([&] { return readers.back()->answered(); }, 10000));
        }
        QCOMPARE(m_server->connectionCount(), PageServer::kMaxConnections);
        const QByteArray refused = Fetch(m_port, "/overlay/" + kToken + "/page.js");
        QVERIFY2(refused.isEmpty(), refused.left(40).constData());

        m_server->setPatience(500);
        QVERIFY(QTest::qWaitFor([&] { return m_server->connectionCount() == 0; }, 10000));
        QVERIFY(Fetch(m_port, "/overlay/" + kToken + "/page.js").startsWith("HTTP/1.1 200"));
    }

    // A line's strip facts come from the picture's header, without making its strip, and agree
    // with the decoded picture for every shipped one.
    void stripFactsFromTheHeader() {
        const int made = StripsMade();
        const QStringList names = QDir(QStringLiteral(":/emotions/fable")).entryList();
        QVERIFY(names.size() > 100);
        for (const QString& name : names) {
            const QString path = QStringLiteral(":/emotions/fable/") + name;
            const auto facts = AniStripInfo(path);
            QVERIFY2(facts, qPrintable(name));
            QVERIFY2(*facts == DecodedFacts(path), qPrintable(name));
        }
        QCOMPARE(StripsMade(), made);
        QVERIFY(!AniStripInfo(QStringLiteral(":/emotions/fable/nosuch.ani")));
        QVERIFY(!AniStripInfo(QStringLiteral(":/emotions/sys/1.gif")));
    }

    // A strip is made when a page first asks for it and then served from the cache: the frames
    // side by side, each as the ANI reader decodes it.
    void aniStripMadeOnFirstRequest() {
        int made = StripsMade();
        for (const char* name : {"001", "038", "202"}) {
            const QString path = QStringLiteral(":/emotions/fable/%1.ani").arg(QLatin1String(name));
            const QByteArray target = "/overlay/" + kToken + "/pic/a/" + name + ".png";
            const QByteArray first = Fetch(m_port, target);
            QVERIFY2(first.startsWith("HTTP/1.1 200"), name);
            QVERIFY2(first.contains("Content-Type: image/png"), name);
            QCOMPARE(StripsMade(), ++made);
            QCOMPARE(Fetch(m_port, target), first);
            QCOMPARE(StripsMade(), made);

            const QImage strip = QImage::fromData(first.mid(first.indexOf("\r\n\r\n") + 4), "PNG")
                                     .convertToFormat(QImage::Format_ARGB32);
            const StripInfo facts = *AniStripInfo(path);
            QCOMPARE(strip.size(), QSize(facts.frames * facts.frameWidth, facts.frameHeight));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            AniImageHandler reader(&f);
            for (int i = 0; i < facts.frames; ++i) {
                QImage frame;
                QVERIFY(reader.jumpToImage(i) && reader.read(&frame));
                const QImage got =
                    strip.copy(i * facts.frameWidth, 0, facts.frameWidth, facts.frameHeight);
                // Drawing a half-transparent pixel onto the strip may round it by one.
                QVERIFY2(ChannelDistance(got, frame.convertToFormat(QImage::Format_ARGB32)) <= 1,
                         name);
            }
        }
        // A name the program does not ship is refused and makes nothing.
        QVERIFY(
            Fetch(m_port, "/overlay/" + kToken + "/pic/a/nosuch.png").startsWith("HTTP/1.1 404"));
        QCOMPARE(StripsMade(), made);
    }

    void takenPortMovesToTheNextFree() {
        PageServer second;
        second.setToken(kToken);
        QVERIFY(second.start(QHostAddress::LocalHost, m_port));
        QVERIFY(second.port() != m_port);
        QVERIFY(second.port() > m_port);
    }

private:
    std::unique_ptr<PageServer> m_server;
    quint16 m_port = 0;
};

QTEST_GUILESS_MAIN(TstPageServer)
#include "tst_page_server.moc"
