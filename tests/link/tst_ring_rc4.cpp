// The ring buffer's growth rule and wrap-around, and RC4 as the link uses it (RFC 6229 vectors,
// one state per direction that runs on across messages).

#include "core/codec/rc4.h"
#include "link/frame.h"
#include "link/ring_buf.h"
#include "link/tcp_client.h"

#include <QtTest>

#include <string>
#include <vector>

class TestRingRc4 : public QObject {
    Q_OBJECT

private slots:
    // The rows expect the smallest power of two of at least 64 that holds the needed bytes, plus
    // 8: 100 bytes needs 128, so 136; 70004 needs 131072, so 131080.
    void growthRule_data() {
        QTest::addColumn<int>("needed");
        QTest::addColumn<int>("capacity");
        QTest::newRow("1 byte") << 1 << 72;
        QTest::newRow("64 bytes") << 64 << 72;
        QTest::newRow("65 bytes") << 65 << 136;
        QTest::newRow("100 bytes") << 100 << 136;
        QTest::newRow("4096 bytes") << 4096 << 4104;
        QTest::newRow("70004 bytes") << 70004 << 131080;
    }
    // The static rule is checked first and then against a real write into an empty ring, so both
    // must agree; after the write, used plus free must add up to capacity.
    void growthRule() {
        QFETCH(int, needed);
        QFETCH(int, capacity);
        QCOMPARE(int(CRingBuf::grownCapacity(std::size_t(needed))), capacity);
        CRingBuf ring;
        const std::string data(std::size_t(needed), 'x');
        ring.write(data.data(), data.size());
        QCOMPARE(int(ring.capacity()), capacity);
        QCOMPARE(int(ring.used()), needed);
        QCOMPARE(int(ring.free()), capacity - needed);
    }

    void wrapAroundKeepsOrder() {
        CRingBuf ring;
        std::string expected;
        // Each chunk continues a letter cycle from the bytes still unread, and expected mirrors
        // the ring's contents, so a byte lost, doubled or reordered by the ring shows up when take
        // or peek compares.
        auto put = [&](int n) {
            std::string chunk;
            for (int i = 0; i < n; ++i) chunk.push_back(char('A' + (expected.size() + i) % 26));
            ring.write(chunk.data(), chunk.size());
            expected += chunk;
        };
        auto take = [&](int n) {
            std::string out(std::size_t(n), '\0');
            QCOMPARE(int(ring.read(out.data(), out.size())), n);
            QCOMPARE(out, expected.substr(0, std::size_t(n)));
            expected.erase(0, std::size_t(n));
        };
        // 60 bytes fit in the smallest capacity of 72.
        put(60);
        QCOMPARE(ring.capacity(), std::size_t(72));
        take(50);
        put(40);  // wraps: 10 + 40 fit in 72 without growing
        QCOMPARE(ring.capacity(), std::size_t(72));
        // front reports how many readable bytes lie in one contiguous run; a count below used
        // proves the 50 unread bytes are split around the end of the store.
        std::size_t contiguous = 0;
        ring.front(&contiguous);
        QVERIFY(contiguous < ring.used());  // the readable bytes lie in two pieces
        put(30);                            // grows while wrapped; order survives the move
        // 50 unread bytes plus 30 more is 80, which the growth rule raises to 128 plus 8.
        QCOMPARE(ring.capacity(), std::size_t(136));
        std::string all(ring.used(), '\0');
        // peek copies without consuming, so drop and take below still see all 80 bytes.
        QCOMPARE(ring.peek(all.data(), all.size()), expected.size());
        QCOMPARE(all, expected);
        // drop discards the 5 oldest bytes without copying them; expected loses the same 5 so the
        // final take still lines up.
        ring.drop(5);
        expected.erase(0, 5);
        take(int(expected.size()));
        QCOMPARE(ring.used(), std::size_t(0));
    }

    void rfc6229Vectors_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("stream");
        QTest::newRow("40-bit key, offset 0")
            << QByteArray::fromHex("0102030405") << 0
            << QByteArray::fromHex("b2396305f03dc027ccc3524a0a1118a8");
        QTest::newRow("40-bit key, offset 16")
            << QByteArray::fromHex("0102030405") << 16
            << QByteArray::fromHex("6982944f18fc82d589c403a47a0d0919");
        QTest::newRow("64-bit key, offset 0")
            << QByteArray::fromHex("0102030405060708") << 0
            << QByteArray::fromHex("97ab8a1bf0afb96132f2f67258da15a8");
        QTest::newRow("128-bit key, offset 0")
            << QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10") << 0
            << QByteArray::fromHex("9ac7cc9a609d1ef7b2932899cde41b97");
    }
    void rfc6229Vectors() {
        QFETCH(QByteArray, key);
        QFETCH(int, offset);
        QFETCH(QByteArray, stream);
        // RC4 XORs its key stream into the data, so enciphering zeros in place leaves the raw key
        // stream to compare against the vectors.
        Rc4 rc4(reinterpret_cast<const std::uint8_t*>(key.constData()), std::size_t(key.size()));
        std::vector<std::uint8_t> zeros(std::size_t(offset + stream.size()), 0);
        // Key stream in uneven pieces: the state runs on between calls.
        rc4.process(zeros.data(), 7);
        rc4.process(zeros.data() + 7, zeros.size() - 7);
        // Only the bytes from offset on are compared; in the offset 16 row the first call ends
        // inside the skipped part and the second call runs across the boundary.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(zeros.data()) + offset, stream.size()),
                 stream);
    }

    void clientDeciphersAcrossMessages() {
        // What a server enciphers in one run, the client reads back as whole messages, however
        // the bytes are cut up on the way.
        const std::string key = "k\xFF\x01";
        // The server side enciphers all three messages in one call, so its key stream runs
        // unbroken across message boundaries.
        Rc4 server(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
        std::string wire;
        // The middle body is far larger than one 333-byte piece, so it reaches the client over
        // many calls.
        std::vector<std::string> bodies = {"first", std::string(70000, 'b'), "third"};
        for (const std::string& body : bodies) wire += talk::BuildMessage(0x0203, 0x8011, body);
        server.process(reinterpret_cast<std::uint8_t*>(wire.data()), wire.size());

        CTcpClient client;
        // setKeys seeds the client from the same key, so its receive side must reproduce the key
        // stream the server used.
        client.setKeys(key.data(), key.size());
        // 333-byte pieces do not line up with message boundaries, so prefixes and heads arrive
        // split across calls and the deciphering state must carry on between them.
        for (std::size_t at = 0; at < wire.size(); at += 333) {
            client.acceptReceived(wire.data() + at, std::min<std::size_t>(333, wire.size() - at));
        }
        std::vector<char> buffer(80000);
        for (const std::string& body : bodies) {
            // peek gives the message length without its 4-byte prefix: an 8-byte head plus the
            // body, so 13 for "first" and 70008 for the large one.
            const int n = client.peek();
            QCOMPARE(n, int(body.size() + 8));
            QCOMPARE(client.recv(buffer.data(), buffer.size()), n);
            // In what recv copies out, the body follows the 8-byte head.
            QCOMPARE(std::string(buffer.data() + 8, body.size()), body);
        }
        // With every message read, peek reports 0 and recv returns kNoMessage.
        QCOMPARE(client.peek(), 0);
        QCOMPARE(client.recv(buffer.data(), buffer.size()), int(CTcpClient::kNoMessage));
    }
};

QTEST_GUILESS_MAIN(TestRingRc4)
#include "tst_ring_rc4.moc"
