// The simulator against the program's own chat link: the handshake, the answer to every request
// the program makes and the generated room traffic all arrive as the room packets the windows
// read; hostile traffic and a dropped connection do what the link expects of them.

#include "link/variant.h"
#include "link/web_link.h"
#include "netpacket/packet_enter_info.h"
#include "netpacket/packet_gift.h"
#include "netpacket/packet_public_chat.h"
#include "netpacket/packet_replies.h"
#include "tests/support/sim_process.h"

#include <QSet>
#include <QtTest>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

using talk::net::WebLink;

// The host account used throughout: its user info answers with cuteid 10001, its live info names
// room 31001, and gifts count as "to the host" only when addressed to it.
constexpr int kLiveUid = 50010001;

// Collects what the link reports. Everything runs on the test thread: the link is driven
// with Tick().
struct Collector : talk::net::ILinkCallback {
    // Every code OnConnectChange reported, in arrival order; connectLink and the tests read only
    // the newest entry or the whole sequence.
    std::vector<int> statuses;
    // Wrapping each delivered packet in a unique_ptr gives the Collector ownership, so every
    // packet lives until the Collector is destroyed and last() can hand out raw pointers
    // meanwhile.
    std::vector<std::unique_ptr<netpacket::PacketBase>> packets;
    // One "sid/cid" string per packet kind seen, duplicates collapsed by the set;
    // roomTrafficDecodesIntoEveryPacketKind waits until it holds a whole wanted set.
    QSet<QString> pairs;

    void OnConnectChange(int code) override { statuses.push_back(code); }
    void OnPacket(int sid, int cid, netpacket::PacketBase* packet) override {
        // The sid is padded to four hex digits but the cid is not, so sid 0x203 with cid 0x8011
        // gives "0x0203/0x8011" and sid 0xa001 with cid 4 gives "0xa001/0x4".
        pairs.insert(QStringLiteral("0x%1/0x%2").arg(sid, 4, 16, QLatin1Char('0')).arg(cid, 0, 16));
        packets.emplace_back(packet);
    }
    template <typename T>
    T* last(int kind) {
        // Walks from newest to oldest, so a kind answered twice yields the latest answer. The
        // static_cast is unchecked: T must be the class behind `kind`, and last<void> is only good
        // for a null test.
        for (auto it = packets.rbegin(); it != packets.rend(); ++it)
            if ((*it)->GetType() == kind) return static_cast<T*>(it->get());
        return nullptr;
    }
};

// Ticks the link until `done` holds or the time is up.
bool tickUntil(WebLink& link, const std::function<bool()>& done, int timeoutMs = 10000) {
    // The deadline is fixed once, so slow ticks count against the same timeout.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // `done` is checked before the first tick, so a condition that already holds returns true
    // without touching the link.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // Nothing moves on the link between Tick calls; callbacks into the Collector run inside
        // this call on the test thread.
        link.Tick();
        // A 2 ms pause between ticks keeps the wait from spinning a core.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The body of a room join sent as sid 0x0200, cid 1: a map with string keys "cid" and "roomId",
// both integers.
talk::VariantMap roomJoin(int roomId, int channel) {
    talk::VariantMap body;
    body[talk::Variant(std::string("cid"))] = talk::Variant(channel);
    body[talk::Variant(std::string("roomId"))] = talk::Variant(roomId);
    return body;
}

}  // namespace

class TestSimLink : public QObject {
    Q_OBJECT

private:
    // Shared by every test slot, started in initTestCase and stopped in cleanupTestCase; tests
    // that need other options start a SimProcess of their own.
    SimProcess m_sim;

    // A link joined to the chat server.
    bool connectLink(WebLink& link, Collector& c, int port) {
        link.ConnectTo("127.0.0.1", port);
        // Done once the newest status code is 3 or more; handshakeThenEveryAnswerDecodes expects
        // the sequence kLinkConnected then kLinkJoined.
        return tickUntil(link, [&] { return !c.statuses.empty() && c.statuses.back() >= 3; });
    }

private slots:
    void cleanupTestCase() {
        m_sim.stop();
        // Fails the run if the shared simulator did not stop cleanly, showing its error text.
        QVERIFY2(m_sim.stoppedCleanly(), qPrintable(m_sim.errorString()));
    }

    void initTestCase() {
        // A moderate rate with small bursts for the shared simulator, so room traffic flows
        // without crowding the request answers.
        QVERIFY2(m_sim.start({QStringLiteral("--rate"), QStringLiteral("300"),
                              QStringLiteral("--burst"), QStringLiteral("3")}),
                 qPrintable(m_sim.errorString()));
    }

    void handshakeThenEveryAnswerDecodes() {
        Collector c;
        WebLink link(&c, false);
        QVERIFY(connectLink(link, c, m_sim.chatPort()));
        // Exactly two status reports: anything extra, such as a loss, fails here.
        QCOMPARE(c.statuses, (std::vector<int>{kLinkConnected, kLinkJoined}));

        // Sid 0x1800, cid 13 with one uid asks for user info, answered as kUserInfoRsp.
        link.SendUid(0x1800, 13, kLiveUid);
        QVERIFY(tickUntil(link, [&] { return c.last<void>(netpacket::kUserInfoRsp) != nullptr; }));
        const auto* info = c.last<netpacket::PacketUserInfoRsp>(netpacket::kUserInfoRsp);
        QCOMPARE(info->uid, kLiveUid);
        QCOMPARE(info->cuteid, 10001);
        QVERIFY(!info->nickname.empty());
        // The portrait address is built from the simulator's own base URL and the cuteid 10001.
        QCOMPARE(QString::fromStdString(info->purl),
                 m_sim.baseUrl() + QStringLiteral("/portrait/10001.png"));

        link.RequestUserCount();
        QVERIFY(tickUntil(link, [&] { return c.last<void>(netpacket::kUserCountRep) != nullptr; }));
        // Asked before any room join, the count is that of the account just looked up.
        QVERIFY(c.last<netpacket::PacketUserCountRep>(netpacket::kUserCountRep)->userCount > 0);

        link.RequestFollowInfo(kLiveUid);
        QVERIFY(tickUntil(link, [&] { return c.last<void>(netpacket::kFollowInfo) != nullptr; }));
        QVERIFY(c.last<netpacket::PacketFollowInfo>(netpacket::kFollowInfo)->followerCount > 0);
        // Checks the simulator's log, not the link, for its own record of the join.
        QVERIFY(m_sim.waitForLog(QRegularExpression(QStringLiteral("join accepted"))));
    }

    void liveStateAndRoomJoin_data() {
        QTest::addColumn<int>("uid");
        QTest::addColumn<int>("isAlive");
        QTest::addColumn<int>("needPassword");
        // Columns: uid, expected isAlive, expected needPassword; -1 marks a row that stops before
        // joining.
        QTest::newRow("10001 live") << 50010001 << 1 << 0;
        QTest::newRow("10002 not live") << 50010002 << 0 << -1;
        QTest::newRow("10003 locked") << 50010003 << 1 << 1;
    }
    void liveStateAndRoomJoin() {
        QFETCH(int, uid);
        QFETCH(int, isAlive);
        QFETCH(int, needPassword);
        Collector c;
        WebLink link(&c, false);
        QVERIFY(connectLink(link, c, m_sim.chatPort()));
        // Sid 0x1800, cid 23 with a uid list asks for live info.
        link.SendUids(0x1800, 23, {uid});
        QVERIFY(tickUntil(link, [&] { return c.last<void>(netpacket::kLiveInfo) != nullptr; }));
        // Copied by value so later packets cannot change what is checked.
        const auto live = *c.last<netpacket::PacketLiveInfo>(netpacket::kLiveInfo);
        QCOMPARE(live.isAlive, isAlive);
        // A host that is not live has no room to join.
        if (needPassword < 0) return;
        QVERIFY(live.roomId > 0 && live.channelId > 0);
        // Joins with the room and channel the live info just named.
        link.SendMap(0x0200, 1, roomJoin(live.roomId, live.channelId));
        QVERIFY(
            tickUntil(link, [&] { return c.last<void>(netpacket::kJoinChannelRsp) != nullptr; }));
        QCOMPARE(c.last<netpacket::PacketJoinChannelRsp>(netpacket::kJoinChannelRsp)->needPassword,
                 needPassword);
    }

    void compressedRequestIsRead() {
        Collector c;
        WebLink link(&c, false);
        QVERIFY(connectLink(link, c, m_sim.chatPort()));
        // 300 five-byte user ids pack to more than 1,024 bytes: the link compresses the body.
        std::vector<int> uids(300, 60000000);
        // The live uid sits in the middle of the list, so its room 31001 comes back only if the
        // server reads the body past its first half.
        uids[150] = kLiveUid;
        link.SendUids(0x1800, 23, uids);
        QVERIFY(tickUntil(link, [&] { return c.last<void>(netpacket::kLiveInfo) != nullptr; }));
        QCOMPARE(c.last<netpacket::PacketLiveInfo>(netpacket::kLiveInfo)->roomId, 31001);
        // The simulator logs the list length, confirming all 300 ids were decoded.
        QVERIFY(m_sim.waitForLog(QRegularExpression(QStringLiteral("uids:\\[300 items\\]"))));
    }

    void roomTrafficDecodesIntoEveryPacketKind() {
        Collector c;
        WebLink link(&c, false);
        QVERIFY(connectLink(link, c, m_sim.chatPort()));
        // Joins the known room and channel directly, without asking for live info first.
        link.SendMap(0x0200, 1, roomJoin(31001, 2031001));
        const QSet<QString> wanted = {
            QStringLiteral("0x0203/0x8011"), QStringLiteral("0x0217/0x8001"),
            QStringLiteral("0x0200/0x8010"), QStringLiteral("0xa001/0x4"),
            QStringLiteral("0xa038/0x4"),    QStringLiteral("0xa0c7/0x1"),
            QStringLiteral("0xa002/0x3"),    QStringLiteral("0x1800/0xa")};
        // Waits until every wanted pair has arrived; on timeout the message lists every pair
        // actually seen.
        QVERIFY2(tickUntil(link, [&] { return c.pairs.contains(wanted); }),
                 qPrintable(QStringList(c.pairs.values()).join(QLatin1Char(' '))));

        int chatLines = 0, toHost = 0, elsewhere = 0, entries = 0;
        for (const auto& p : c.packets) {
            if (p->GetType() == netpacket::kPublicChat) {
                const auto& chat = static_cast<const netpacket::PacketPublicChat&>(*p);
                QVERIFY(!chat.contents.empty());
                // Every message carries every key, so the lists the overlay reads in parallel
                // line up.
                QCOMPARE(chat.nicknames.size(), chat.contents.size());
                QCOMPARE(chat.timeTexts.size(), chat.contents.size());
                QCOMPARE(chat.wealthLevels.size(), chat.contents.size());
                // Each time text is exactly 10 bytes long.
                for (const std::string& t : chat.timeTexts) QCOMPARE(t.size(), std::size_t(10));
                chatLines += int(chat.contents.size());
            } else if (p->GetType() == netpacket::kGameGift) {
                const auto& gift = static_cast<const netpacket::packetGift&>(*p);
                QVERIFY(gift.saleId > 0 && gift.num > 0 && !gift.giftName.empty());
                (gift.subCid == 2031001 && gift.toId == kLiveUid ? toHost : elsewhere)++;
            } else if (p->GetType() == netpacket::kEnterInfo) {
                const auto& entry = static_cast<const netpacket::PacketEnterInfo&>(*p);
                QVERIFY(!entry.names.empty());
                QCOMPARE(entry.motives.size(), entry.names.size());
                entries += int(entry.names.size());
            }
        }
        QVERIFY(chatLines > 0 && entries > 0);
        // Most gifts must reach the joined host.
        QVERIFY(toHost > elsewhere);
        QCOMPARE(c.statuses.back(), int(kLinkJoined));  // still up
    }

    void hostileTrafficLeavesTheLinkUp() {
        // A separate simulator with hostile frames at a high rate and burst of 20, so the shared
        // one stays undisturbed.
        SimProcess sim;
        QVERIFY2(
            sim.start({QStringLiteral("--hostile"), QStringLiteral("--rate"),
                       QStringLiteral("2000"), QStringLiteral("--burst"), QStringLiteral("20")}),
            qPrintable(sim.errorString()));
        Collector c;
        WebLink link(&c, false);
        QVERIFY(connectLink(link, c, sim.chatPort()));
        link.SendMap(0x0200, 1, roomJoin(31001, 2031001));
        // Every hostile frame (one in seven events) passes by among 2,000 good packets.
        QVERIFY(tickUntil(
            link, [&] { return c.packets.size() >= 2000; }, 30000));
        // The link must report no loss and still be connected, and the simulator must still be
        // running after the hostile frames.
        QCOMPARE(c.statuses.back(), int(kLinkJoined));
        QVERIFY(link.IsConnected());
        QVERIFY(sim.isRunning());
    }

    void droppedConnectionIsReportedAsLost() {
        SimProcess sim;
        // This simulator closes the connection 0.3 s after it starts.
        QVERIFY2(sim.start({QStringLiteral("--drop-after"), QStringLiteral("0.3")}),
                 qPrintable(sim.errorString()));
        Collector c;
        WebLink link(&c, false);
        QVERIFY(connectLink(link, c, sim.chatPort()));
        // The first status report after the join must be kLinkLost.
        QVERIFY(tickUntil(link, [&] { return c.statuses.back() == kLinkLost; }));
        // Connecting again joins again.
        QVERIFY(connectLink(link, c, sim.chatPort()));
        QCOMPARE(c.statuses.back(), int(kLinkJoined));
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestSimLink)
#include "tst_simlink.moc"
