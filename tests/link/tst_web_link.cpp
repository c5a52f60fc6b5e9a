// The chat-link protocol against a loopback fake chat server, ticked by the test: the key
// exchange, the join, the statuses, the heartbeat cadence, compression of large bodies, every row
// of the receive table, and hostile frames.

#include "core/deploy_config.h"
#include "fake_chat_server.h"
#include "link/compress_buffer.h"
#include "link/frame.h"
#include "link/room_frames.h"
#include "link/web_link.h"
#include "netpacket/packet_base.h"
#include "netpacket/packet_public_chat.h"
#include "netpacket/packet_replies.h"
#include "tests/support/nested_text.h"

#include <QtTest>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using talk::net::WebLink;
using namespace mp;

namespace {

// One delivered packet; the unique_ptr takes over the pointer the link hands to the callback.
struct Received {
    int sid;
    int cid;
    std::unique_ptr<netpacket::PacketBase> packet;
};

// Records statuses and packets in call order without locking, for links driven from the test's own
// thread.
class Recorder : public talk::net::ILinkCallback {
public:
    void OnConnectChange(int code) override { statuses.push_back(code); }
    void OnPacket(int sid, int cid, netpacket::PacketBase* packet) override {
        packets.push_back({sid, cid, std::unique_ptr<netpacket::PacketBase>(packet)});
    }
    std::vector<int> statuses;
    std::vector<Received> packets;
};

// A link driven by the test's own loop, and the server it talks to.
struct Session {
    // Members are built in order and destroyed in reverse, so the link, declared last, is gone
    // before the recorder it reports to and the server it talks to.
    FakeChatServer server;
    Recorder recorder;
    // With false the link is driven by the Tick calls in step(); the deep-nesting test passes true
    // and records from the link thread.
    WebLink link{&recorder, false};

    // One round: the link ticks, then the fake server pumps its end; in a Session both sides move
    // only here.
    void step() {
        link.Tick();
        server.pump();
    }
    template <class Pred>
    bool until(Pred pred) {
        // Steps at 200 µs intervals for up to 10 s and returns false on timeout.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            step();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    bool hasStatus(int code) const {
        return std::find(recorder.statuses.begin(), recorder.statuses.end(), code) !=
               recorder.statuses.end();
    }
    // Connects and steps until the joined status appears; the handshake rows show it as 5 after 0.
    bool join() {
        link.ConnectTo("127.0.0.1", server.port());
        return until([&] { return hasStatus(kLinkJoined); });
    }
    // Sends a frame and then a follower count as a marker; waits for the marker.
    bool sendAndSettle(const std::string& raw) {
        // Frames arrive in order on the one connection, so once the marker is recorded the frame
        // before it has been handled, even if it gave no packet to wait for.
        server.sendRaw(raw);
        server.sendFrame(0xA002, 3, map({{str("follower_num"), num(424242)}}));
        return until([&] {
            for (const auto& r : recorder.packets) {
                auto* f = dynamic_cast<netpacket::PacketFollowInfo*>(r.packet.get());
                if (f && f->followerCount == 424242) return true;
            }
            return false;
        });
    }
};

// Records from the link thread; read from the test thread under the lock.
class LockedRecorder : public talk::net::ILinkCallback {
public:
    void OnConnectChange(int code) override {
        std::lock_guard<std::mutex> lock(mutex);
        statuses.push_back(code);
    }
    void OnPacket(int sid, int cid, netpacket::PacketBase* packet) override {
        std::lock_guard<std::mutex> lock(mutex);
        packets.push_back({sid, cid, std::unique_ptr<netpacket::PacketBase>(packet)});
    }
    template <class Pred>
    bool until(Pred pred) {
        // pred runs under the lock, while the deadline check and the sleep happen outside it so
        // the link thread can record in between; up to 20 s.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (pred()) return true;
            }
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::mutex mutex;
    std::vector<int> statuses;
    std::vector<Received> packets;
};

int followerCountOf(const Received& r) {
    auto* f = dynamic_cast<netpacket::PacketFollowInfo*>(r.packet.get());
    // -1 marks any packet that is not a follower count.
    return f ? f->followerCount : -1;
}

QList<int> toList(const std::vector<int>& v) { return QList<int>(v.begin(), v.end()); }

// Expected join body: a 2-entry msgpack map with the key "device_token", then the token as a
// fixstr under 32 bytes or as a str8 with a one-byte length from 32 on, then the key "webqxType"
// with a 16-bit unsigned value.
std::string joinBody() {
    const std::string& token = Deploy().device_token;
    std::string header = token.size() < 32 ? std::string(1, char(0xA0 | token.size()))
                                           : std::string("\xD9") + char(token.size());
    return std::string("\x82\xAC") + "device_token" + header + token + "\xA9webqxType\xCD\x02\x58";
}

QByteArray hex(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size())).toHex(' ');
}

}  // namespace

class TestWebLink : public QObject {
    Q_OBJECT

private slots:
    void handshake_data() {
        QTest::addColumn<QByteArray>("keyText");
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<int>("joinResult");
        QTest::addColumn<QList<int>>("statuses");
        // Rows: a key holding a zero byte, a refused join (6 after 0), a key reply that lacks the
        // key, and an empty key; the last two end at status 4.
        QTest::newRow("3-byte key with a zero byte, join accepted")
            << QByteArray("x\0\x01", 3) << true << 0 << QList<int>{0, 5};
        QTest::newRow("join refused") << QByteArray("secret-key") << true << 1 << QList<int>{0, 6};
        QTest::newRow("key reply without key") << QByteArray() << false << 0 << QList<int>{0, 4};
        QTest::newRow("empty key") << QByteArray("") << true << 0 << QList<int>{0, 4};
    }
    void handshake() {
        QFETCH(QByteArray, keyText);
        QFETCH(bool, withKey);
        QFETCH(int, joinResult);
        QFETCH(QList<int>, statuses);
        Session s;
        s.server.keyText = keyText.toStdString();
        s.server.replyWithKey = withKey;
        s.server.joinResult = joinResult;
        s.link.ConnectTo("127.0.0.1", s.server.port());
        // Waits for the expected number of statuses, then steps 20 more times so that any extra
        // status would show up in the comparison.
        QVERIFY(
            s.until([&] { return s.recorder.statuses.size() == std::size_t(statuses.size()); }));
        for (int i = 0; i < 20; ++i) s.step();
        QCOMPARE(toList(s.recorder.statuses), statuses);
        QVERIFY(s.link.IsConnected());  // a missing key or a refused join leaves the link open

        const auto frames = s.server.frames();
        QVERIFY(!frames.empty());
        // Every row starts with the same first frame, 0x1800/1 with a one-byte body, whether or
        // not a key follows.
        QCOMPARE(frames[0].sid, std::uint16_t(0x1800));
        QCOMPARE(frames[0].cid, std::uint16_t(1));
        QCOMPARE(hex(frames[0].body), QByteArray("80"));
        const bool joined = statuses.last() == 5 || statuses.last() == 6;
        // A join frame, 0x1800/2, goes out only in the rows that reached status 5 or 6.
        QCOMPARE(s.server.count(0x1800, 2), joined ? 1 : 0);
        if (joined) {
            // The server deciphered it with the key text lowered byte by byte.
            QCOMPARE(hex(frames[1].body), hex(joinBody()));
        }
    }

    void statusesOfEndings() {
        {
            Session s;
            // Against an unused port the only status is 3, with no 0 before it.
            s.link.ConnectTo("127.0.0.1", LoopbackListener::unusedPort());
            QVERIFY(s.until([&] { return !s.recorder.statuses.empty(); }));
            QCOMPARE(toList(s.recorder.statuses), QList<int>{3});
        }
        {
            Session s;
            QVERIFY(s.join());
            // A Close by the client ends in status 1; the server closing the connection ends in
            // status 2.
            s.link.Close();
            QVERIFY(s.until([&] { return s.recorder.statuses.size() == 3; }));
            QCOMPARE(toList(s.recorder.statuses), (QList<int>{0, 5, 1}));
        }
        {
            Session s;
            QVERIFY(s.join());
            s.server.closeClient();
            QVERIFY(s.until([&] { return s.recorder.statuses.size() == 3; }));
            QCOMPARE(toList(s.recorder.statuses), (QList<int>{0, 5, 2}));
        }
    }

    void heartbeatEvery3000Ticks() {
        Session s;
        QVERIFY(s.join());
        // Steps until the link's tick counter reaches target, then pumps once more so the server
        // reads what the last tick wrote.
        auto tickTo = [&](std::uint32_t target) {
            while (s.link.ticks() < target) s.step();
            s.server.pump();
        };
        tickTo(2999);
        QCOMPARE(s.server.count(0x1800, 5), 0);
        tickTo(3001);  // sent on tick 3000, flushed on the next
        QVERIFY(s.until([&] { return s.server.count(0x1800, 5) == 1; }));
        // No second heartbeat up to tick 5999; the next one comes at 6000, 3000 ticks after the
        // first.
        tickTo(5999);
        QCOMPARE(s.server.count(0x1800, 5), 1);
        tickTo(6001);
        QVERIFY(s.until([&] { return s.server.count(0x1800, 5) == 2; }));
        const auto frames = s.server.frames();
        // The heartbeat body matches the one-byte body of the first handshake frame.
        QCOMPARE(hex(frames.back().body), QByteArray("80"));
    }

    void compressionFrom1024Bytes_data() {
        QTest::addColumn<int>("uidCount");
        QTest::addColumn<bool>("compressed");
        // map(1) + "uids" (5) + array16 header (3) + one byte per small uid
        QTest::newRow("1,023 packed bytes") << 1014 << false;
        // 1 + 5 + 3 + 1014 = 1023 bytes stays plain; one more uid makes 1024 and turns compression
        // on.
        QTest::newRow("1,024 packed bytes") << 1015 << true;
    }
    void compressionFrom1024Bytes() {
        QFETCH(int, uidCount);
        QFETCH(bool, compressed);
        Session s;
        QVERIFY(s.join());
        const std::vector<int> uids(std::size_t(uidCount), 7);
        s.link.SendUids(0x1800, 23, uids);
        QVERIFY(s.until([&] { return s.server.count(0x1800, 23) == 1; }));
        const auto frame = s.server.frames().back();
        // A compressed frame carries 0x20000 in its flags; a plain frame carries no flags.
        QCOMPARE(frame.flags, compressed ? std::uint32_t(0x20000) : std::uint32_t(0));
        std::string body = frame.body;
        if (compressed) {
            QCOMPARE(hex(body.substr(0, 4)), QByteArray("00 04 00 00"));
            std::string plain;
            // The body is inflated under a 1 MiB output limit before its contents are checked.
            QVERIFY(talk::DecompressBody(body.data(), body.size(), plain, 1 << 20));
            body = plain;
        }
        // After 0xDC the array count goes out as two big-endian bytes, built here from uidCount.
        QCOMPARE(int(body.size()), uidCount + 9);
        QCOMPARE(
            hex(body.substr(0, 9)),
            hex("\x81\xA4uids\xDC" + std::string(1, char(uidCount >> 8)) + char(uidCount & 0xFF)));
    }

    void requestsWhileConnected() {
        Session s;
        // Before the connection nothing is sent, and nothing breaks.
        s.link.RequestUserCount();
        s.link.SendUid(0x1800, 13, 5);
        QVERIFY(s.join());
        s.link.RequestUserCount();
        s.link.SendUid(0x1800, 13, 300);
        s.link.RequestFollowInfo(70000);
        // The follow-info request is sent last, so once it reaches the server the earlier frames
        // have too.
        QVERIFY(s.until([&] { return s.server.count(0xA002, 3) == 1; }));
        const auto frames = s.server.frames();
        // One frame each for 0x1800/13 and 0x1800/10, although both were called twice: the calls
        // made before the connection were dropped, not held back.
        QCOMPARE(s.server.count(0x1800, 13), 1);
        QCOMPARE(s.server.count(0x1800, 10), 1);
        // The last three frames are the user count with an empty body, the uid frame and the
        // follow-info request, in call order.
        const auto& userCount = frames[frames.size() - 3];
        QCOMPARE(userCount.cid, std::uint16_t(10));
        QVERIFY(userCount.body.empty());
        QCOMPARE(hex(frames[frames.size() - 2].body), QByteArray("81 a3 75 69 64 cd 01 2c"));
        QCOMPARE(hex(frames.back().body), QByteArray("81 a3 75 69 64 ce 00 01 11 70"));
    }

    void receiveTable_data() {
        QTest::addColumn<int>("sid");
        QTest::addColumn<int>("cid");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<bool>("logged");  // the decode failed and said so on the console
        auto row = [](const char* name, int sid, int cid, const std::string& body, QList<int> kinds,
                      bool logged = false) {
            QTest::newRow(name) << sid << cid << QByteArray(body.data(), qsizetype(body.size()))
                                << kinds << logged;
        };
        // One gift body, used below on its own, inside an array and inside a gift list.
        const std::string gift = map({{str("fromnick"), str("a")}, {str("num"), num(2)}});
        row("user count", 0x1800, 10, map({{str("usercount"), num(5)}}), {9});
        row("user info", 0x1800, 13, map({{str("uid"), num(1)}}), {8});
        row("live state", 0x1800, 23, map({{str("data"), map({})}}), {6});
        row("room join", 0x0200, 1, map({{str("join_channel_need_pwd"), num(1)}}), {7});
        row("0x0200/2 is ignored", 0x0200, 2, map({}), {});
        row("entries", 0x0200, 0x8010,
            map({{str("data"), map({{str("msg_list"), array({map({{str("name"), str("v")}})})}})}}),
            {10});
        // A value of the wrong type gives no packet and, unlike the broken-msgpack rows, no log
        // line.
        row("entries without a list", 0x0200, 0x8010,
            map({{str("data"), map({{str("msg_list"), num(5)}})}}), {});
        row("chat 0x0203", 0x0203, 0x8011, map({{str("msg"), array({map({{num(4), str("hi")}})})}}),
            {1});
        row("chat 0x0217", 0x0217, 0x8001, map({{str("msg"), array({})}}), {1});
        row("chat without msg array", 0x0203, 0x8011,
            map({{str("msg"), num(1)}, {str("other"), array({})}}), {});
        // With "msg" twice, the number is passed over and the array that follows still yields a
        // chat packet.
        row("chat takes the first msg array", 0x0203, 0x8011,
            map({{str("msg"), num(1)}, {str("msg"), array({})}}), {1});
        row("recreation gift", 0xA001, 4, gift, {3});
        row("recreation gift, not a map", 0xA001, 4, array({gift}), {});
        row("game gift", 0xA038, 4, gift, {4});
        row("follower count", 0xA002, 3, map({{str("follower_num"), num(9)}}), {11});
        // The list's non-map element is skipped, so three entries give two gift packets.
        row("gift list", 0xA0C7, 1,
            map({{str("data"), map({{str("bc_list"), array({gift, num(3), gift})}})}}), {4, 4});
        row("gift list, not a map", 0xA0C7, 1, array({}), {});
        // Hostile and broken frames: dropped, and the link carries on.
        row("pair not accepted (heartbeat)", 0x1800, 5, map({}), {});
        row("pair not accepted (unknown)", 0x7777, 1, map({}), {});
        row("truncated msgpack", 0x0203, 0x8011, "\x81\xA3msg\x92\x81", {}, true);
        row("empty body", 0xA002, 3, "", {}, true);
        row("reserved byte", 0xA002, 3, "\xC1", {}, true);
        // An array header that claims about four billion entries, with nothing behind it, fails
        // the decode and is logged while the link stays up.
        row("array of 4 billion", 0x0203, 0x8011, "\x81\xA3msg\xDD\xFF\xFF\xFF\xFF", {}, true);
        // Field 5 holds a text shorter than 11 bytes, which fails the whole chat decode, so no
        // packet comes and the failure is logged.
        row("time text under 11 bytes", 0x0203, 0x8011,
            map({{str("msg"), array({map({{num(4), str("hi")}, {num(5), str("2024-03-05")}})})}}),
            {}, true);
        // Bytes after a complete value are left unread, and the packet still decodes.
        row("bytes behind the value are ignored", 0xA002, 3,
            map({{str("follower_num"), num(1)}}) + "\xC1\xC1", {11});
    }
    void receiveTable() {
        QFETCH(int, sid);
        QFETCH(int, cid);
        QFETCH(QByteArray, body);
        QFETCH(QList<int>, kinds);
        QFETCH(bool, logged);
        Session s;
        QVERIFY(s.join());
        // The capture starts after the join, so only lines from this frame's handling are matched.
        StdoutCapture capture;
        QVERIFY(s.sendAndSettle(
            talk::BuildMessage(std::uint16_t(sid), std::uint16_t(cid), body.toStdString())));
        auto& packets = s.recorder.packets;
        QCOMPARE(int(packets.size()), kinds.size() + 1);  // and the marker
        for (int i = 0; i < kinds.size(); ++i) {
            QCOMPARE(packets[std::size_t(i)].packet->GetType(), kinds[i]);
            // FindFrame's table entry for the pair names the same kind as the packet delivered.
            QCOMPARE(talk::net::FindFrame(sid, cid)->kind, kinds[i]);  // the table says so too
            QCOMPARE(packets[std::size_t(i)].sid, sid);
            QCOMPARE(packets[std::size_t(i)].cid, cid);
        }
        const std::string console = capture.finish();
        const std::string line =
            "recv tcp packet sid " + std::to_string(sid) + " cid " + std::to_string(cid) + "\n";
        // The log line appears in exactly the rows marked logged.
        QCOMPARE(console.find(line) != std::string::npos, logged);
        // No row may change the link status or close the link.
        QCOMPARE(toList(s.recorder.statuses), (QList<int>{0, 5}));
        QVERIFY(s.link.IsConnected());
    }

    // A chat frame whose middle message carries sender and badge texts nested up to a million
    // levels deep goes through the whole receive path on the link thread's own stack: the frame
    // decodes, the deep texts count as malformed, and the messages and frames around them arrive.
    void deeplyNestedChatOnTheLinkThread_data() {
        QTest::addColumn<int>("depth");
        for (int depth : nested::kDepths) QTest::addRow("%d levels", depth) << depth;
    }
    void deeplyNestedChatOnTheLinkThread() {
        QFETCH(int, depth);
        FakeChatServer server;
        server.startThread();
        LockedRecorder recorder;
        // true gives the link its own thread, so callbacks arrive there and the recorder must
        // lock.
        WebLink link(&recorder, true);
        link.ConnectTo("127.0.0.1", server.port());
        QVERIFY(recorder.until([&] {
            return std::find(recorder.statuses.begin(), recorder.statuses.end(),
                             int(kLinkJoined)) != recorder.statuses.end();
        }));

        const std::string sender = nested::JsonObjectWithDeepMember(
            R"("nickname":"deep","server":"s")", depth, depth % 2 == 0);
        const std::string badge = nested::JsonObjectWithDeepMember(
            R"("badgeInfo":{"badgename":"fan","level":7})", depth, depth % 2 == 1);
        // The deep message sits between two ordinary ones, so the test sees whether its failure
        // spills onto its neighbours.
        const std::string chat =
            map({{str("msg"),
                  array({map({{num(4), str("before")}, {num(7), str(R"({"nickname":"a"})")}}),
                         map({{num(4), str("deep")}, {num(7), str(sender)}, {num(99), str(badge)}}),
                         map({{num(4), str("after")}, {num(7), str(R"({"nickname":"b"})")}})})}});
        // Follower counts 1 and 2 bracket the chat frame; once 2 arrives, everything before it has
        // been handled.
        server.sendFrame(0xA002, 3, map({{str("follower_num"), num(1)}}));
        server.sendFrame(0x0203, 0x8011, chat);
        server.sendFrame(0xA002, 3, map({{str("follower_num"), num(2)}}));
        QVERIFY(recorder.until([&] {
            return !recorder.packets.empty() && followerCountOf(recorder.packets.back()) == 2;
        }));

        // The lock is held for the rest of the checks so the link thread cannot append while the
        // packets are read.
        std::lock_guard<std::mutex> lock(recorder.mutex);
        QCOMPARE(recorder.packets.size(), std::size_t(3));
        QCOMPARE(followerCountOf(recorder.packets[0]), 1);
        auto* decoded =
            dynamic_cast<netpacket::PacketPublicChat*>(recorder.packets[1].packet.get());
        QVERIFY(decoded);
        QCOMPARE(decoded->messageCount(), 3);
        // Nicknames come back with the server name in brackets, left empty when the sender text
        // has no server.
        QCOMPARE(decoded->message(0).nickname, std::string("a[]"));
        QCOMPARE(decoded->message(2).content, std::string("after"));
        QCOMPARE(decoded->message(2).nickname, std::string("b[]"));
        const netpacket::PublicChatMessage deep = decoded->message(1);
        QCOMPARE(deep.content, std::string("deep"));
        // Up to 64 levels the sender and badge decode normally; deeper ones count as malformed and
        // give empty brackets and no badge name, while the content is kept.
        QCOMPARE(deep.nickname, std::string(depth <= 64 ? "deep[s]" : "[]"));
        QCOMPARE(deep.badgeName, std::string(depth <= 64 ? "fan" : ""));
        QCOMPARE(toList(recorder.statuses), (QList<int>{0, 5}));
    }

    void hostileMessages() {
        {
            // A message without payload and one too short for a head are dropped.
            Session s;
            QVERIFY(s.join());
            // A prefix of 4 carries no payload and a prefix of 7 carries only 3 bytes, short of
            // the 8-byte head; both are dropped, so only the marker arrives.
            QVERIFY(s.sendAndSettle(std::string("\x04\0\0\0\x07\0\0\0abc", 11)));
            QCOMPARE(s.recorder.packets.size(), std::size_t(1));
            QVERIFY(s.link.IsConnected());
        }
        {
            // A length prefix above the bound closes the connection: the link must join again.
            Session s;
            QVERIFY(s.join());
            // The prefix is above the bound, so the 64 bytes behind it are never read as a
            // message.
            s.server.sendRaw(std::string("\x05\x00\x00\x01", 4) + std::string(64, 'x'));
            QVERIFY(s.until([&] { return s.recorder.statuses.size() == 3; }));
            // The ending matches a close by the server, status 2, and no packet was delivered.
            QCOMPARE(toList(s.recorder.statuses), (QList<int>{0, 5, 2}));
            QVERIFY(s.recorder.packets.empty());
        }
    }
};

QTEST_GUILESS_MAIN(TestWebLink)
#include "tst_web_link.moc"
