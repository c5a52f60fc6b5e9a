// The simulator's chat server over the wire: key exchange and cipher, the join, the answers to
// each request, and the room traffic after a room join.

#include "sim/request_body.h"
#include "tests/sim/chat_test_client.h"
#include "tests/support/sim_process.h"

#include <QSet>
#include <QtTest>

#include <msgpack.hpp>
#include <sys/socket.h>

namespace {

using Packer = msgpack::packer<msgpack::sbuffer>;

// Encodes the pairs as one msgpack map in the order given; for example, {{"uid", 50010001}} gives
// a one-entry map and an empty list gives an empty map.
std::string packMap(const std::vector<std::pair<std::string, int>>& entries) {
    msgpack::sbuffer b;
    Packer pk(b);
    pk.pack_map(static_cast<std::uint32_t>(entries.size()));
    for (const auto& [k, v] : entries) {
        pk.pack(k);
        pk.pack(v);
    }
    return std::string(b.data(), b.size());
}

std::string pair(const talk::HeadFrame& h) {
    char text[24];
    // sid is printed as four upper-case hex digits and cid as unpadded hex, so sid 0x1800 with cid
    // 10 becomes "0x1800/0xA", the spelling the wanted set below uses.
    std::snprintf(text, sizeof(text), "0x%04X/0x%X", h.sid, h.cid);
    return text;
}

// Finds `key` in a msgpack map; nullptr when absent.
const msgpack::object* field(const msgpack::object& map, const char* key) {
    // A non-map object gives nullptr, keys that are not strings are passed over, and with
    // duplicate keys the first match wins.
    if (map.type != msgpack::type::MAP) return nullptr;
    for (std::uint32_t i = 0; i < map.via.map.size; ++i) {
        const auto& k = map.via.map.ptr[i].key;
        if (k.type == msgpack::type::STR && k.as<std::string>() == key)
            return &map.via.map.ptr[i].val;
    }
    return nullptr;
}

// The live account's uid and the room and channel it is expected to be live in; the answers
// checked below must carry these values.
constexpr int kLiveUid = 50010001;
constexpr int kLiveRoom = 31001;
constexpr int kLiveChannel = 2031001;

}  // namespace

class TestSimChat : public QObject {
    Q_OBJECT

private:
    SimProcess m_sim;

private slots:
    void cleanupTestCase() {
        m_sim.stop();
        QVERIFY2(m_sim.stoppedCleanly(), qPrintable(m_sim.errorString()));
    }

    void initTestCase() {
        QVERIFY2(m_sim.start({QStringLiteral("--rate"), QStringLiteral("400"),
                              QStringLiteral("--burst"), QStringLiteral("4")}),
                 qPrintable(m_sim.errorString()));
    }

    // A null token in a row is replaced at run time with the simulator's own device token. The
    // "empty token" row is empty but not null, so it reaches the server as an empty string.
    void joinIsCheckedAgainstTheDeployment_data() {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<int>("webqxType");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right token") << QByteArray() << 600 << true;
        QTest::newRow("wrong token")
            << QByteArray("qxtest_device_aaaaaaaaaaaaaaaa") << 600 << false;
        QTest::newRow("wrong client type") << QByteArray() << 601 << false;
        QTest::newRow("empty token") << QByteArray("") << 600 << false;
    }
    void joinIsCheckedAgainstTheDeployment() {
        QFETCH(QByteArray, token);
        QFETCH(int, webqxType);
        QFETCH(bool, accepted);
        if (token.isNull()) token = m_sim.deviceToken();
        ChatTestClient client;
        QVERIFY(client.connectTo(m_sim.chatPort()));
        const int result = client.handshake(token.toStdString(), webqxType);
        // Every row must get an answer, so a refusal shows as a non-zero result rather than -1.
        QVERIFY(result >= 0);
        QCOMPARE(result == 0, accepted);
    }

    void answersEachRequest() {
        ChatTestClient client;
        QVERIFY(client.connectTo(m_sim.chatPort()));
        QCOMPARE(client.handshake(m_sim.deviceToken().toStdString()), 0);
        std::string body;

        client.send(0x1800, 13, packMap({{"uid", kLiveUid}}));
        QVERIFY(client.receiveFrame(0x1800, 13, &body));
        const RequestBody info(body);
        QCOMPARE(info.integer("uid").value_or(0), kLiveUid);
        QCOMPARE(info.integer("cuteid").value_or(0), 10001);
        QVERIFY(!info.text("nickname").value_or(std::string()).empty());
        QVERIFY(info.text("purl").value_or(std::string()).find("/portrait/10001.png") !=
                std::string::npos);

        // Live state: the not-live account first, the live one second.
        msgpack::sbuffer uids;
        Packer pk(uids);
        pk.pack_map(1);
        pk.pack(std::string("uids"));
        pk.pack(std::vector<int>{50010002, kLiveUid, 77});
        // Three uids are requested but the answer's data map must hold only two entries, keyed by
        // uid in request order: the not-live one first, then the live one.
        client.send(0x1800, 23, std::string(uids.data(), uids.size()));
        QVERIFY(client.receiveFrame(0x1800, 23, &body));
        {
            // h owns the unpacked memory, and data and live point into it, so they are used only
            // inside this block while h lives.
            const auto h = msgpack::unpack(body.data(), body.size());
            const msgpack::object* data = field(h.get(), "data");
            QVERIFY(data && data->type == msgpack::type::MAP);
            QCOMPARE(data->via.map.size, 2u);
            const auto& live = data->via.map.ptr[1];
            QCOMPARE(live.key.as<int>(), kLiveUid);
            QCOMPARE(field(live.val, "is_alive")->as<int>(), 1);
            QCOMPARE(field(live.val, "room_id")->as<int>(), kLiveRoom);
            QCOMPARE(field(live.val, "channel_id")->as<int>(), kLiveChannel);
            QCOMPARE(field(data->via.map.ptr[0].val, "is_alive")->as<int>(), 0);
        }

        // An empty body is enough for this request; the answer only has to carry an integer
        // usercount.
        client.send(0x1800, 10, std::string());
        QVERIFY(client.receiveFrame(0x1800, 10, &body));
        QVERIFY(RequestBody(body).integer("usercount").has_value());

        client.send(0xA002, 3, packMap({{"uid", kLiveUid}}));
        QVERIFY(client.receiveFrame(0xA002, 3, &body));
        QVERIFY(RequestBody(body).integer("follower_num").value_or(0) > 0);

        client.send(0x1800, 5, std::string("\x80", 1));
        // The heartbeat is checked through the simulator's log rather than through a reply frame.
        QVERIFY(m_sim.waitForLog(QRegularExpression(QStringLiteral("recv 0x1800/5 .*heartbeat"))));
    }

    // The unknown room also expects 0 for join_channel_need_pwd, so only the traffic column tells
    // it apart from the live room.
    void roomJoin_data() {
        QTest::addColumn<int>("roomId");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("needPassword");
        QTest::addColumn<bool>("traffic");
        QTest::newRow("live room") << kLiveRoom << kLiveChannel << 0 << true;
        QTest::newRow("locked room") << 31003 << 2031003 << 1 << false;
        QTest::newRow("no such room") << 1 << 2 << 0 << false;
    }
    void roomJoin() {
        QFETCH(int, roomId);
        QFETCH(int, channel);
        QFETCH(int, needPassword);
        QFETCH(bool, traffic);
        ChatTestClient client;
        QVERIFY(client.connectTo(m_sim.chatPort()));
        QCOMPARE(client.handshake(m_sim.deviceToken().toStdString()), 0);
        client.send(0x0200, 1, packMap({{"cid", channel}, {"roomId", roomId}}));
        std::string body;
        QVERIFY(client.receiveFrame(0x0200, 1, &body));
        // A missing field reads as -1, which no row expects, so an answer without it fails.
        QCOMPARE(RequestBody(body).integer("join_channel_need_pwd").value_or(-1), needPassword);
        // Room traffic follows only a join of a live, open room; at 400 events a second a
        // quarter of a second is plenty.
        std::string message;
        // Any further message counts: with traffic one must arrive within 5 s, and without traffic
        // none may arrive in 250 ms.
        QCOMPARE(client.receive(&message, traffic ? 5000 : 250), traffic);
    }

    void trafficCoversEveryFrameKind() {
        ChatTestClient client;
        QVERIFY(client.connectTo(m_sim.chatPort()));
        QCOMPARE(client.handshake(m_sim.deviceToken().toStdString()), 0);
        client.send(0x0200, 1, packMap({{"cid", kLiveChannel}, {"roomId", kLiveRoom}}));

        // Each entry is spelled as pair() prints it, so cid 10 appears as "0xA". The last entry is
        // matched by the join's own answer, which arrives in the same stream.
        const QSet<QString> wanted = {
            QStringLiteral("0x0203/0x8011"), QStringLiteral("0x0217/0x8001"),
            QStringLiteral("0x0200/0x8010"), QStringLiteral("0xA001/0x4"),
            QStringLiteral("0xA038/0x4"),    QStringLiteral("0xA0C7/0x1"),
            QStringLiteral("0xA002/0x3"),    QStringLiteral("0x1800/0xA"),
            QStringLiteral("0x0200/0x1")};  // the join reply itself
        QSet<QString> seen;
        std::string message;
        int frames = 0;
        // QSet::contains(QSet) is true only once every wanted pair is in seen. The loop also stops
        // after 20000 frames or when a 5 s receive comes up empty.
        while (!seen.contains(wanted) && frames < 20000 && client.receive(&message)) {
            ++frames;
            talk::HeadFrame head;
            QVERIFY(talk::ReadHead(message.data(), message.size(), head));
            const std::string body = message.substr(talk::HeadFrame::kSize);
            const auto h = msgpack::unpack(body.data(), body.size());
            // msgpack::unpack throws on a malformed body. A body that parses but is not a map
            // fails here, and the message names its pair.
            QVERIFY2(h.get().type == msgpack::type::MAP, pair(head).c_str());
            seen.insert(QString::fromStdString(pair(head)));
        }
        // Equality also fails on any pair seen outside the wanted set, not only on a missing one.
        QCOMPARE(seen, wanted);
    }

    void dropsConnectionsWhenAsked() {
        SimProcess sim;
        QVERIFY2(sim.start({QStringLiteral("--drop-after"), QStringLiteral("0.5")}),
                 qPrintable(sim.errorString()));
        ChatTestClient client;
        QVERIFY(client.connectTo(sim.chatPort()));
        QCOMPARE(client.handshake(sim.deviceToken().toStdString()), 0);
        client.send(0x0200, 1, packMap({{"cid", kLiveChannel}, {"roomId", kLiveRoom}}));
        std::string message;
        // Reads until a receive fails, each waiting up to 10 s; the 100000 cap bounds the loop. If
        // the loop ends on a time-out with the link still open, the isOpen check fails.
        for (int i = 0; i < 100000 && client.receive(&message, 10000);) ++i;
        QVERIFY(!client.isOpen());
        QVERIFY(sim.waitForLog(QRegularExpression(QStringLiteral("dropped on purpose"))));
        // A new connection is served as before.
        ChatTestClient again;
        // A fresh client on the same simulator must still complete the handshake after the drop.
        QVERIFY(again.connectTo(sim.chatPort()));
        QCOMPARE(again.handshake(sim.deviceToken().toStdString()), 0);
    }

    void stallsMidFrameThenCarriesOn() {
        SimProcess sim;
        QVERIFY2(sim.start({QStringLiteral("--rate"), QStringLiteral("200"),
                            QStringLiteral("--stall-after"), QStringLiteral("0.3"),
                            QStringLiteral("--stall-for"), QStringLiteral("2")}),
                 qPrintable(sim.errorString()));
        ChatTestClient client;
        QVERIFY(client.connectTo(sim.chatPort()));
        QCOMPARE(client.handshake(sim.deviceToken().toStdString()), 0);
        client.send(0x0200, 1, packMap({{"cid", kLiveChannel}, {"roomId", kLiveRoom}}));
        QVERIFY(sim.waitForLog(QRegularExpression(QStringLiteral("stalls mid-frame"))));
        // The whole frames sent before the cut arrive, then a half frame and silence: the link
        // stays open and no message completes.
        std::string message;
        bool silent = false;
        // Reads with 1 s time-outs until one comes up empty. isOpen then shows the quiet came from
        // a stall rather than a close.
        for (int i = 0; i < 100000 && !silent; ++i) silent = !client.receive(&message, 1000);
        QVERIFY(silent);
        QVERIFY(client.isOpen());
        // Once the stall is over the cut frame completes, whole, and the traffic goes on.
        for (int i = 0; i < 3; ++i) {
            // Each of the next three messages must have a readable head and a map body; a frame
            // rejoined wrongly across the stall would fail this.
            QVERIFY(client.receive(&message, 10000));
            talk::HeadFrame head;
            QVERIFY(talk::ReadHead(message.data(), message.size(), head));
            const std::string body = message.substr(talk::HeadFrame::kSize);
            QCOMPARE(msgpack::unpack(body.data(), body.size()).get().type, msgpack::type::MAP);
        }
    }

    // --mute-after: the connection stays open and is read, but nothing comes back, answers
    // included, until the mute is over; --offair-after: 10001 answers not live and its room
    // sends nothing until it is live again.
    void mutesAndGoesOffAir_data() {
        QTest::addColumn<QString>("flag");
        QTest::newRow("mute") << QStringLiteral("mute");
        QTest::newRow("off air") << QStringLiteral("offair");
    }
    void mutesAndGoesOffAir() {
        QFETCH(QString, flag);
        SimProcess sim;
        // The flag builds both option names, so "mute" gives --mute-after 2 --mute-for 2.
        QVERIFY2(sim.start({QStringLiteral("--rate"), QStringLiteral("200"),
                            QStringLiteral("--%1-after").arg(flag), QStringLiteral("2"),
                            QStringLiteral("--%1-for").arg(flag), QStringLiteral("2")}),
                 qPrintable(sim.errorString()));
        ChatTestClient client;
        QVERIFY(client.connectTo(sim.chatPort()));
        QCOMPARE(client.handshake(sim.deviceToken().toStdString()), 0);
        client.send(0x0200, 1, packMap({{"cid", kLiveChannel}, {"roomId", kLiveRoom}}));
        std::string message;
        bool silent = false;
        // Reads with 500 ms time-outs; the first empty receive is taken as the start of the quiet
        // period.
        for (int i = 0; i < 100000 && !silent; ++i) silent = !client.receive(&message, 500);
        QVERIFY(silent);
        QVERIFY(client.isOpen());
        std::string body;
        msgpack::sbuffer uids;
        Packer pk(uids);
        pk.pack_map(1);
        pk.pack(std::string("uids"));
        pk.pack(std::vector<int>{kLiveUid});
        // Sent during the quiet period. In the mute case no answer is awaited here, and the loop
        // below skips 0x1800 frames, so a late answer does not count as room traffic.
        client.send(0x1800, 23, std::string(uids.data(), uids.size()));
        if (flag == QStringLiteral("offair")) {
            // Still answering: the host is not live.
            QVERIFY(client.receiveFrame(0x1800, 23, &body));
            const auto h = msgpack::unpack(body.data(), body.size());
            const msgpack::object* data = field(h.get(), "data");
            // Off air, the one requested uid must come back as a single not-live entry.
            QVERIFY(data && data->type == msgpack::type::MAP && data->via.map.size == 1);
            QCOMPARE(field(data->via.map.ptr[0].val, "is_alive")->as<int>(), 0);
        }
        // Once it is over, the room's traffic flows again on the same connection.
        bool traffic = false;
        // Each receive may wait 10 s, and the first frame of any sid other than 0x1800 counts as
        // traffic.
        for (int i = 0; i < 1000 && !traffic && client.receive(&message, 10000); ++i) {
            talk::HeadFrame head;
            QVERIFY(talk::ReadHead(message.data(), message.size(), head));
            traffic = head.sid != 0x1800;
        }
        QVERIFY(traffic);
        QVERIFY(client.isOpen());
    }

    void hostileFramesAreMixedIn() {
        SimProcess sim;
        QVERIFY2(sim.start({QStringLiteral("--hostile"), QStringLiteral("--rate"),
                            QStringLiteral("1000"), QStringLiteral("--seed"), QStringLiteral("7")}),
                 qPrintable(sim.errorString()));
        ChatTestClient client;
        QVERIFY(client.connectTo(sim.chatPort()));
        QCOMPARE(client.handshake(sim.deviceToken().toStdString()), 0);
        client.send(0x0200, 1, packMap({{"cid", kLiveChannel}, {"roomId", kLiveRoom}}));
        std::string message;
        int shortOnes = 0, unreadable = 0, wellFormed = 0;
        for (int i = 0; i < 3000 && client.receive(&message); ++i) {
            // A message shorter than the head is counted as short and not parsed; longer ones are
            // not passed through ReadHead.
            if (message.size() < talk::HeadFrame::kSize) {
                ++shortOnes;
                continue;
            }
            const std::string body = message.substr(talk::HeadFrame::kSize);
            try {
                // Every size limit is the body's own length and depth is capped at 64, so a count
                // or length claiming more than the body holds throws instead of allocating.
                msgpack::unpack(body.data(), body.size(), nullptr, nullptr,
                                msgpack::unpack_limit(body.size(), body.size(), body.size(),
                                                      body.size(), body.size(), 64));
                ++wellFormed;
            } catch (const std::exception&) {
                ++unreadable;
            }
        }
        QVERIFY(client.isOpen());
        QVERIFY(shortOnes > 0);
        QVERIFY(unreadable > 0);
        // Well-formed bodies must outnumber unreadable ones, while at least one of each malformed
        // kind has to appear.
        QVERIFY(wellFormed > unreadable);
    }

    // A client that reads slowly: the server's socket takes a few kilobytes at a time while more
    // messages are queued behind the part already written. Every message arrives once, whole,
    // deciphered and in order, and nothing stays pending.
    void slowReaderGetsEveryMessageWholeAndInOrder() {
        int fds[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
        const int small = 4096;
        ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
        ChatConnection server(fds[0], 1);
        ChatConnection client(fds[1], 2);
        // Both ends get the same key, so the client can decipher what the server sends.
        server.setKey("k3y");
        client.setKey("k3y");

        std::vector<std::string> sent;
        auto queueOne = [&] {
            const std::size_t i = sent.size();
            // Message i is 40 + (i * 37) % 1500 copies of one letter followed by i. For example, i
            // = 41 gives 40 + 17 = 57 'p's then "41", so bodies run from 40 to 1539 letters plus
            // the number.
            sent.emplace_back(40 + (i * 37) % 1500, char('a' + i % 26));
            sent.back() += std::to_string(i);
            server.send(sent.back());
        };
        // 200 messages are queued before any flush, so the first flushes face a backlog larger
        // than the socket accepts.
        for (int i = 0; i < 200; ++i) queueOne();
        std::vector<std::string> got;
        std::string message;
        // Each round adds one message until 600 exist, flushes what the socket takes and collects
        // every whole message read. The 100000 cap ends a stuck run, and the size check below then
        // fails.
        for (int round = 0; round < 100000 && got.size() < 600; ++round) {
            if (sent.size() < 600) queueOne();  // more behind a backlog partly written
            // Both calls must return true every round, whether or not any bytes moved.
            QVERIFY(server.flush());
            QVERIFY(client.readSocket());
            while (client.nextMessage(&message) == 1) got.push_back(message);
        }
        QCOMPARE(got.size(), sent.size());
        for (std::size_t i = 0; i < sent.size(); ++i)
            QVERIFY2(got[i] == sent[i], qPrintable(QString::number(i)));
        // Nothing may remain queued on the server once all 600 messages have arrived.
        QCOMPARE(server.pending(), std::size_t(0));
    }
};

QTEST_GUILESS_MAIN(TestSimChat)
#include "tst_simchat.moc"
