// CTcpClient against a real loopback server: the connect steps, the length prefix, the ciphers,
// invalid and empty prefixes, and the error kinds.

#include "core/codec/rc4.h"
#include "fake_chat_server.h"
#include "link/frame.h"
#include "link/tcp_client.h"

#include <QtTest>

#include <chrono>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Polls the client until pred holds (at most 5 s).
template <class Pred>
bool pollUntil(CTcpClient& client, Pred pred) {
    // Each pass runs process() and sleeps 1 ms, so the client's connect and transfers advance
    // between checks until the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        client.process();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Reads until n bytes have arrived; stops early if recv reports a closed peer or an error, so the
// result can be shorter than n.
std::string readExactly(int fd, std::size_t n) {
    std::string out;
    char chunk[4096];
    while (out.size() < n) {
        const ssize_t got = ::recv(fd, chunk, std::min(sizeof chunk, n - out.size()), 0);
        if (got <= 0) break;
        out.append(chunk, std::size_t(got));
    }
    return out;
}

QByteArray hex(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size())).toHex(' ');
}

// A client connected to a listener, with the server's end of the connection.
struct Connected {
    // The listener is declared before the client, so the client is destroyed first; the destructor
    // closes the server's end before either.
    LoopbackListener listener;
    CTcpClient client;
    int server = -1;
    bool open() {
        client.connect("127.0.0.1", listener.port());
        server = listener.accept();
        // Succeeds only if the listener accepted and the client then reaches state 2, the state
        // the tests wait for before exchanging data.
        return server >= 0 && pollUntil(client, [&] { return client.state() == 2; });
    }
    ~Connected() {
        if (server >= 0) ::close(server);
    }
};

}  // namespace

class TestTcpClient : public QObject {
    Q_OBJECT

private slots:
    void sendsLengthPrefixedMessages() {
        Connected c;
        QVERIFY(c.open());
        // send returns 0 having only queued the message; process() then writes it out.
        QCOMPARE(c.client.send("0123456789", 10), 0);
        c.client.process();
        // The 4-byte little-endian prefix, 14 here, counts itself plus the 10 payload bytes.
        QCOMPARE(hex(readExactly(c.server, 14)),
                 QByteArray("0e 00 00 00 30 31 32 33 34 35 36 37 38 39"));
    }

    void keysApplyFromTheNextByte() {
        Connected c;
        QVERIFY(c.open());
        // A message already in the receive queue stays as it came.
        QVERIFY(LoopbackListener::sendAll(c.server, talk::BuildMessage(0x1800, 1, "plain")));
        QVERIFY(pollUntil(c.client, [&] { return c.client.peek() > 0; }));
        // The key is built with an explicit length so that its zero byte is kept.
        const std::string key("\x02\xFF\x00", 3);
        c.client.setKeys(key.data(), key.size());
        char buffer[64];
        // recv returns 13: the 8-byte head plus "plain", with the prefix stripped; these bytes
        // arrived before setKeys and stay undeciphered.
        QCOMPARE(c.client.recv(buffer, sizeof buffer), 13);
        QCOMPARE(std::string(buffer + 8, 5), std::string("plain"));

        // The next outgoing message is enciphered from its prefix on.
        QCOMPARE(c.client.send("hello", 5), 0);
        c.client.process();
        std::string wire = readExactly(c.server, 9);
        // A fresh RC4 state from the same key deciphers what the client sent, so the client's send
        // cipher also started at the first byte of this message, prefix included.
        Rc4 server(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
        server.process(reinterpret_cast<std::uint8_t*>(wire.data()), wire.size());
        QCOMPARE(hex(wire), QByteArray("09 00 00 00 68 65 6c 6c 6f"));
    }

    void invalidPrefixes_data() {
        QTest::addColumn<QByteArray>("prefix");
        // A prefix below 4 cannot even cover itself; the last row lies above the client's size
        // bound.
        QTest::newRow("prefix 3") << QByteArray::fromHex("03000000");
        QTest::newRow("prefix 0") << QByteArray::fromHex("00000000");
        QTest::newRow("one above 16 MiB + 4") << QByteArray::fromHex("01000001");
    }
    void invalidPrefixes() {
        QFETCH(QByteArray, prefix);
        Connected c;
        QVERIFY(c.open());
        QVERIFY(LoopbackListener::sendAll(c.server, prefix.toStdString()));
        // Waits until all 4 prefix bytes are in, so the rejection comes from the prefix and not
        // from a short read.
        QVERIFY(pollUntil(c.client, [&] { return c.client.pendingRecv() >= 4; }));
        // peek reports -1 for a bad prefix, recv reports kInvalidPrefix, and the client closes the
        // connection.
        QCOMPARE(c.client.peek(), -1);
        char buffer[16];
        QCOMPARE(c.client.recv(buffer, sizeof buffer), int(CTcpClient::kInvalidPrefix));
        QCOMPARE(c.client.state(), int(CTcpClient::kClosed));
    }

    void emptyAndPartialMessages() {
        Connected c;
        QVERIFY(c.open());
        // A prefix of 4 (no payload), a whole message, then half of the next.
        const std::string next = talk::BuildMessage(2, 3, "abcdef");
        QVERIFY(LoopbackListener::sendAll(
            c.server,
            std::string("\x04\0\0\0", 4) + talk::BuildMessage(1, 1, "x") + next.substr(0, 9)));
        // 4 + 13 + 9: the empty message, one whole message (prefix, 8-byte head and "x"), and the
        // first 9 of next's 18 bytes.
        QVERIFY(pollUntil(c.client, [&] { return c.client.pendingRecv() == 4 + 13 + 9; }));
        QCOMPARE(c.client.peek(), 0);  // the empty message reads like an incomplete one
        // dropEmptyMessage removes the payload-less message at the front and returns true; until
        // then the complete message behind it stays hidden.
        QVERIFY(c.client.dropEmptyMessage());
        QCOMPARE(c.client.peek(), 9);
        char small[4];
        // A buffer too small for the 9-byte message yields kBufferTooSmall and leaves the message
        // in place for the next recv.
        QCOMPARE(c.client.recv(small, sizeof small), int(CTcpClient::kBufferTooSmall));
        char buffer[64];
        QCOMPARE(c.client.recv(buffer, sizeof buffer), 9);
        // Only 9 of next's 18 bytes are in, so peek reports 0, there is no empty message to drop,
        // and recv returns kNoMessage.
        QCOMPARE(c.client.peek(), 0);
        QVERIFY(!c.client.dropEmptyMessage());
        QCOMPARE(c.client.recv(buffer, sizeof buffer), int(CTcpClient::kNoMessage));
        QVERIFY(LoopbackListener::sendAll(c.server, next.substr(9)));
        // Once the rest arrives the message is complete: the 8-byte head plus "abcdef" is 14.
        QVERIFY(pollUntil(c.client, [&] { return c.client.peek() == 14; }));
    }

    void peerCloseKeepsReceivedBytes() {
        Connected c;
        QVERIFY(c.open());
        QVERIFY(LoopbackListener::sendAll(c.server, talk::BuildMessage(1, 1, "last words")));
        ::close(c.server);
        c.server = -1;
        // Closing the server end brings the client to state 0, and an orderly close sets no error
        // kind.
        QVERIFY(pollUntil(c.client, [&] { return c.client.state() == 0; }));
        QCOMPARE(c.client.errorKind(), int(CTcpClient::kErrorNone));
        // The 18 bytes (8-byte head plus "last words") that came before the close are still
        // readable.
        QCOMPARE(c.client.peek(), 18);
        QCOMPARE(c.client.send("x", 1), int(CTcpClient::kNotConnected));
    }

    void failedConnects_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("listening");
        QTest::newRow("refused") << "127.0.0.1" << false;
        // The empty host is paired with a real listening port, so the failure comes from the name
        // alone.
        QTest::newRow("name that does not resolve") << "" << true;
    }
    void failedConnects() {
        QFETCH(QString, host);
        QFETCH(bool, listening);
        LoopbackListener listener;
        const int port = listening ? listener.port() : LoopbackListener::unusedPort();
        CTcpClient client;
        // connect returns 0 and leaves the client connecting even when the attempt will fail; the
        // failure shows only later, through state 0 and kErrorConnect.
        QCOMPARE(client.connect(host.toUtf8().constData(), port), 0);
        QCOMPARE(client.state(), int(CTcpClient::kConnecting));
        QVERIFY(pollUntil(client, [&] { return client.state() == 0; }));
        QCOMPARE(client.errorKind(), int(CTcpClient::kErrorConnect));
        // Only the refused case has its OS error checked.
        if (!listening) QCOMPARE(client.lastOsError(), ECONNREFUSED);
    }

    void hostNamesAreLookedUp() {
        LoopbackListener listener;
        CTcpClient client;
        // "localhost" must be resolved by name before the connect can reach the listener.
        client.connect("localhost", listener.port());
        const int fd = listener.accept();
        QVERIFY(fd >= 0);
        QVERIFY(pollUntil(client, [&] { return client.state() == 2; }));
        ::close(fd);
    }
};

QTEST_GUILESS_MAIN(TestTcpClient)
#include "tst_tcp_client.moc"
