// The window-less login flow: lookup -> user information -> live state -> join -> followers,
// and its outcomes, with the room service replaced by a recorder.
#include "core/assistant_logic.h"
#include "core/paths.h"
#include "netpacket/packet_replies.h"
#include "tests/web/loopback_http_server.h"
#include "web/login_flow.h"
#include "web/network_proxy.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>

namespace {

struct FakeRoom : IRoomRequests {
    std::mutex mutex;
    QStringList calls;
    void add(const QString& s) {
        std::lock_guard<std::mutex> lock(mutex);
        calls << s;
    }
    QStringList snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    void ConnectTo(const std::string& host, int port) override {
        add(QStringLiteral("connect %1:%2").arg(QString::fromStdString(host)).arg(port));
    }
    void SendUid(int sid, int cid, int uid) override {
        add(QStringLiteral("uid %1/%2 %3").arg(sid).arg(cid).arg(uid));
    }
    void SendUids(int sid, int cid, const std::vector<int>& uids) override {
        add(QStringLiteral("uids %1/%2 %3").arg(sid).arg(cid).arg(uids.empty() ? -1 : uids[0]));
    }
    void RequestUserCount() override { add(QStringLiteral("count")); }
    void RequestFollowInfo(int uid) override { add(QStringLiteral("follow %1").arg(uid)); }
    void JoinRoom(int roomId, int channelId) override {
        add(QStringLiteral("join %1 %2").arg(roomId).arg(channelId));
    }
};

struct StatusSeen : sigslot::has_slots {
    QList<int> seen;
    StatusSeen() { AssistantLogic::Instance()->sigLoginStatus.connect(this, &StatusSeen::on); }
    ~StatusSeen() override { disconnect_all(); }
    void on(int status) { seen << status; }
};

netpacket::PacketLiveInfo liveInfo(int alive, int room, int channel) {
    netpacket::PacketLiveInfo p;
    p.isAlive = alive;
    p.roomId = room;
    p.channelId = channel;
    return p;
}

netpacket::PacketJoinChannelRsp joinAnswer(int needPassword) {
    netpacket::PacketJoinChannelRsp p;
    p.needPassword = needPassword;
    return p;
}

// One flow over a loopback user-page service.
struct Fixture {
    LoopbackHttpServer server;
    FakeRoom room;
    std::unique_ptr<NetworkProxy> proxy;
    std::unique_ptr<LoginFlow> flow;
    Fixture() {
        WebServiceConfig config;
        config.versionListHost = config.clientConfigHost = config.userPageHost =
            config.serverLookupHost = server.base();
        proxy = std::make_unique<NetworkProxy>(config, &room);
        flow = std::make_unique<LoginFlow>(proxy.get());
        flow->ListenToServices();
        proxy->StartWorker();
    }
    ~Fixture() {
        flow.reset();
        proxy.reset();
    }
};

}  // namespace

class TestLoginFlow : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_appData;
    std::unique_ptr<LoopbackHttpServer> m_services;  // what the deployment file points at

private slots:
    void initTestCase() {
        QVERIFY(m_appData.isValid());
        qputenv("APPDATA", m_appData.path().toUtf8());
        m_services = std::make_unique<LoopbackHttpServer>();
        const QString deploy = m_appData.filePath(QStringLiteral("deploy.ini"));
        QFile file(deploy);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray base = QByteArray::fromStdString(m_services->base());
        file.write("[deploy]\nversion_list_host=" + base + "\nclient_config_host=" + base +
                   "\nuser_page_host=" + base + "\nserver_lookup_host=" + base +
                   "\nhttp_credentials=a:b\n");
        file.close();
        qputenv("QXASSISTANT_DEPLOY", deploy.toUtf8());
    }

    // The program's instance reads the deployment file and queues the version list and the
    // update check as its first requests.
    void programInstance() {
        NetworkProxy* proxy = NetworkProxy::Instance();
        QCOMPARE(NetworkProxy::Instance(), proxy);
        proxy->StartWorker();
        QTRY_COMPARE(m_services->count("/client/subtitle"), 1);
        const auto seen = m_services->seen();
        QCOMPARE(seen[0].path, std::string("/mshare/allversion?"));
        QCOMPARE(seen[1].path, std::string("/client/subtitle"));
        QCOMPARE(seen[0].authorization, std::string("Basic YTpi"));  // a:b
    }

    void liveHostIsJoined() {
        Fixture f;
        f.server.route("/user/10001/?format=json", {200, R"({"uinfo":{"uid":501}})", false});
        QImage square(30, 30, QImage::Format_RGB32);
        square.fill(Qt::blue);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        square.save(&buffer, "PNG");
        f.server.route("/p/501.png", {200, png.toStdString(), false});
        QSignalSpy answered(f.flow.get(), &LoginFlow::lookupAnswered);
        QSignalSpy joined(f.flow.get(), &LoginFlow::joinAccepted);
        StatusSeen status;

        QVERIFY(f.flow->Start(QStringLiteral("10001")));
        QVERIFY(f.flow->IsActive());
        QTRY_COMPARE(answered.count(), 1);
        QCOMPARE(answered[0][0].toInt(), 0);
        QVERIFY(f.room.snapshot().contains(QStringLiteral("uid 6144/13 501")));

        netpacket::PacketUserInfoRsp info;
        info.uid = 501;
        info.cuteid = 10001;
        info.nickname = "夜空";
        info.purl = f.server.base() + "/p/501.png";
        QVERIFY(f.flow->OnPacket(&info));
        QCOMPARE(AssistantLogic::Instance()->GetHostInfo().nickname, std::string("夜空"));
        const QImage round(CachedImagePath(10001));
        QCOMPARE(round.size(), QSize(30, 30));
        QCOMPARE(qAlpha(round.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(round.pixel(15, 15)), 255);

        const auto live = liveInfo(1, 31, 41);
        QVERIFY(f.flow->OnPacket(&live));
        int room = 0, channel = 0;
        AssistantLogic::Instance()->GetRoom(&room, &channel);
        QCOMPARE(room, 31);
        QCOMPARE(channel, 41);

        const auto accepted = joinAnswer(0);
        QVERIFY(f.flow->OnPacket(&accepted));
        QVERIFY(f.flow->OnPacket(&accepted));  // a second answer to the same join: ignored
        QCOMPARE(joined.count(), 1);
        QCOMPARE(status.seen, QList<int>{kLoginStatusLoggedIn});
        QCOMPARE(f.room.snapshot().mid(1),
                 (QStringList{QStringLiteral("uids 6144/23 501"), QStringLiteral("count"),
                              QStringLiteral("join 31 41"), QStringLiteral("follow 501")}));

        // A live state nobody asked for, as a malformed frame decodes (no host named, so not
        // live): the session keeps its room and its wish to reconnect.
        const auto stray = liveInfo(0, 0, 0);
        QVERIFY(f.flow->OnPacket(&stray));
        QCOMPARE(status.seen, QList<int>{kLoginStatusLoggedIn});
        QVERIFY(f.flow->IsActive());
        QVERIFY(f.flow->IsJoined());
        // Nor does a user-information answer about another account replace the host.
        netpacket::PacketUserInfoRsp other;
        other.uid = 777;
        other.cuteid = 10002;
        other.nickname = "别人";
        const int callsBefore = int(f.room.snapshot().size());
        QVERIFY(f.flow->OnPacket(&other));
        QCOMPARE(AssistantLogic::Instance()->GetHostInfo().nickname, std::string("夜空"));
        QCOMPARE(int(f.room.snapshot().size()), callsBefore);

        // Other kinds are not the flow's.
        netpacket::PacketFollowInfo follow;
        QVERIFY(!f.flow->OnPacket(&follow));
    }

    // After a lost link the lookup runs again once the join is accepted, but only while a room
    // is wanted; a logout ends that.
    void lookupRunsAgainAfterReconnect() {
        Fixture f;
        f.server.route("/user/10001/?format=json", {200, R"({"uinfo":{"uid":501}})", false});
        QSignalSpy started(f.flow.get(), &LoginFlow::lookupStarted);
        QVERIFY(f.flow->Start(QStringLiteral("10001")));
        const auto live = liveInfo(1, 31, 41);
        const auto accepted = joinAnswer(0);
        f.flow->OnPacket(&live);
        f.flow->OnPacket(&accepted);
        f.flow->OnLinkStatus(kLinkConnected);  // the bare connection is not enough
        QCOMPARE(started.count(), 1);
        f.proxy->OnLinkStatus(kLinkJoined, "");  // arrives queued, as from the link thread
        QTRY_COMPARE(started.count(), 2);
        QCOMPARE(started[1][0].toInt(), 10001);
        f.flow->OnPacket(&live);
        f.flow->OnPacket(&accepted);  // the new join clears the old answer's mark first
        QVERIFY(f.flow->IsJoined());

        AssistantLogic::Instance()->sigLoginStatus(kLoginStatusLoggedOut);
        QVERIFY(!f.flow->IsActive());
        f.flow->OnLinkStatus(kLinkJoined);
        QCOMPARE(started.count(), 2);
    }

    // A session outlives a lost link and an off-air host: the rejoin is told as such (never as a
    // new login, which would rebuild what the host arranged), with one gap; nothing but a logout
    // ends the wish for the room.
    void sessionSurvivesLossAndOffAir() {
        Fixture f;
        f.server.route("/user/10001/?format=json", {200, R"({"uinfo":{"uid":501}})", false});
        QSignalSpy joined(f.flow.get(), &LoginFlow::joinAccepted);
        QSignalSpy rejoined(f.flow.get(), &LoginFlow::rejoined);
        QSignalSpy states(f.flow.get(), &LoginFlow::linkStateChanged);
        QSignalSpy gaps(f.flow.get(), &LoginFlow::gap);
        QSignalSpy notLive(f.flow.get(), &LoginFlow::notLive);
        QSignalSpy backOnAir(f.flow.get(), &LoginFlow::backOnAir);
        StatusSeen status;
        auto lastState = [&] { return states.isEmpty() ? -1 : states.last()[0].toInt(); };
        const auto live = liveInfo(1, 31, 41);
        const auto offAir = liveInfo(0, 31, 41);
        const auto accepted = joinAnswer(0);

        QVERIFY(f.flow->Start(QStringLiteral("10001")));
        QTRY_COMPARE(AssistantLogic::Instance()->GetUid(), 501);
        f.flow->OnPacket(&live);
        f.flow->OnPacket(&accepted);
        QCOMPARE(lastState(), int(LinkState::Connected));

        f.flow->OnLinkStatus(kLinkLost);
        QCOMPARE(lastState(), int(LinkState::Reconnecting));
        QCOMPARE(states.last()[1].toInt(), 1);  // the first attempt
        QVERIFY(states.last()[2].toInt() <= 1000);
        f.flow->OnLinkStatus(kLinkJoined);
        QTRY_COMPARE(AssistantLogic::Instance()->GetUid(), 501);
        f.flow->OnPacket(&live);
        f.flow->OnPacket(&accepted);
        QCOMPARE(lastState(), int(LinkState::Connected));
        QCOMPARE(joined.count(), 1);
        QCOMPARE(rejoined.count(), 1);
        QCOMPARE(gaps.count(), 1);
        QCOMPARE(status.seen, QList<int>{kLoginStatusLoggedIn});

        // The host goes off the air while the link stays up: shown, checked again, not ended.
        f.flow->OnLinkStatus(kLinkLost);
        f.flow->OnLinkStatus(kLinkJoined);
        QTRY_COMPARE(AssistantLogic::Instance()->GetUid(), 501);
        f.flow->OnPacket(&offAir);
        QCOMPARE(lastState(), int(LinkState::OffAir));
        QCOMPARE(notLive.count(), 0);
        QVERIFY(f.flow->IsActive());
        f.flow->RunLookup();  // the minute's check
        QTRY_COMPARE(AssistantLogic::Instance()->GetUid(), 501);
        f.flow->OnPacket(&live);
        f.flow->OnPacket(&accepted);
        QCOMPARE(lastState(), int(LinkState::Connected));
        QCOMPARE(backOnAir.count(), 1);
        QCOMPARE(gaps.count(), 1);  // the off-air pause is told by its own line
        QCOMPARE(joined.count(), 1);
        QCOMPARE(status.seen, QList<int>{kLoginStatusLoggedIn});

        AssistantLogic::Instance()->sigLoginStatus(kLoginStatusLoggedOut);
        QCOMPARE(lastState(), int(LinkState::Lost));
        f.flow->OnLinkStatus(kLinkLost);
        QCOMPARE(lastState(), int(LinkState::Lost));  // nobody wants the room: no retry
    }

    // An open connection that answers nothing is closed and replaced in every state that waits
    // on it: the first lookup, off the air, and the lookup that finds the room again after a
    // reconnect.
    void silentLinkIsReplaced_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("the first lookup") << QStringLiteral("first lookup");
        QTest::newRow("off the air") << QStringLiteral("off air");
        QTest::newRow("a rejoin's lookup") << QStringLiteral("rejoin lookup");
    }
    void silentLinkIsReplaced() {
        QFETCH(QString, where);
        Fixture f;
        f.server.route("/user/10001/?format=json", {200, R"({"uinfo":{"uid":501}})", false});
        f.server.route("/mlbs/getmoblink", {200, R"({"data":["127.0.0.1:7"]})", false});
        f.flow->SetFetchPortrait(false);
        // A probe every 200 ms, the link lost after 300 ms of silence.
        f.flow->SetProbeTiming(200, 300, 60000);
        QSignalSpy states(f.flow.get(), &LoginFlow::linkStateChanged);
        const auto live = liveInfo(1, 31, 41);
        const auto offAirInfo = liveInfo(0, 31, 41);
        const auto accepted = joinAnswer(0);
        // Packets as the feed hands them: every one is a frame received.
        const auto arrive = [&f](const netpacket::PacketBase& packet) {
            const std::shared_ptr<const netpacket::PacketBase> borrowed(std::shared_ptr<void>(),
                                                                        &packet);
            f.flow->onRoomEvent(MakeRoomEvent(0, 0, borrowed, RoomScope(), GiftLookup()));
        };
        const auto connects = [&f] {
            return int(f.room.snapshot().filter(QStringLiteral("connect ")).size());
        };

        f.flow->OnLinkStatus(kLinkJoined);  // the link is up before the login
        QVERIFY(f.flow->Start(QStringLiteral("10001")));
        if (where == QStringLiteral("first lookup")) {
            // No user information comes: the first connect, then the one that replaces it.
            QTRY_VERIFY_WITH_TIMEOUT(connects() >= 2, 5000);
            QCOMPARE(states.last()[0].toInt(), int(LinkState::Reconnecting));
            QVERIFY(f.room.snapshot().contains(QStringLiteral("count")));  // the probe
            return;
        }
        QTRY_COMPARE(AssistantLogic::Instance()->GetUid(), 501);
        QTRY_COMPARE(connects(), 1);  // the first connect, from the lookup's answer
        // From the join on, probes go out every 200 ms: the case's state follows at once.
        arrive(live);
        arrive(accepted);
        QVERIFY(f.flow->IsJoined());
        if (where == QStringLiteral("off air")) {
            f.flow->RunLookup();  // the minute's check: the host has gone
            arrive(offAirInfo);
            QCOMPARE(states.last()[0].toInt(), int(LinkState::OffAir));
        } else {
            f.flow->OnLinkStatus(kLinkLost);
            QTRY_COMPARE_WITH_TIMEOUT(connects(), 2, 5000);
            f.flow->OnLinkStatus(kLinkJoined);  // up again: its lookup waits for answers
            QCOMPARE(states.last()[0].toInt(), int(LinkState::Reconnecting));
        }
        const int before = connects();
        QTRY_VERIFY_WITH_TIMEOUT(connects() > before, 5000);
        QCOMPARE(states.last()[0].toInt(), int(LinkState::Reconnecting));
        QVERIFY(f.room.snapshot().contains(QStringLiteral("count")));  // the probe
    }

    // Nothing reopens a session that ended: a join answer that arrives after a logout, or one
    // nobody asked for after "not live", opens nothing, and a rejoin's lookup still waiting on the
    // link at the logout never ends in the time-out page later.
    void nothingReopensAfterTheEnd_data() {
        QTest::addColumn<QString>("before");
        QTest::newRow("join sent") << QStringLiteral("join sent");
        QTest::newRow("a rejoin's lookup") << QStringLiteral("rejoin lookup");
        QTest::newRow("not live") << QStringLiteral("not live");
    }
    void nothingReopensAfterTheEnd() {
        QFETCH(QString, before);
        Fixture f;
        f.server.route("/user/10001/?format=json", {200, R"({"uinfo":{"uid":501}})", false});
        f.flow->SetFetchPortrait(false);
        QSignalSpy joined(f.flow.get(), &LoginFlow::joinAccepted);
        QSignalSpy rejoined(f.flow.get(), &LoginFlow::rejoined);
        QSignalSpy timedOut(f.flow.get(), &LoginFlow::timedOut);
        QSignalSpy answered(f.flow.get(), &LoginFlow::lookupAnswered);
        StatusSeen status;
        const auto live = liveInfo(1, 31, 41);
        const auto offAir = liveInfo(0, 31, 41);
        const auto accepted = joinAnswer(0);

        QVERIFY(f.flow->Start(QStringLiteral("10001")));
        QTRY_COMPARE(answered.count(), 1);
        if (before == QStringLiteral("join sent")) {
            f.flow->OnPacket(&live);
        } else if (before == QStringLiteral("rejoin lookup")) {
            f.flow->OnPacket(&live);
            f.flow->OnPacket(&accepted);
            f.flow->OnLinkStatus(kLinkLost);
            f.flow->OnLinkStatus(kLinkJoined);  // the lookup runs again
            // Its web part is answered; the rest waits on the link when the host logs out.
            QTRY_COMPARE(answered.count(), 2);
        } else {
            f.flow->OnPacket(&offAir);
        }
        f.flow->SetLookupTimeoutMs(300);  // a running time-out starts again, with 300 ms
        const int joins = int(joined.count());
        const int loggedIn = int(status.seen.count(kLoginStatusLoggedIn));
        AssistantLogic::Instance()->sigLoginStatus(kLoginStatusLoggedOut);
        f.flow->OnPacket(&accepted);  // late, or for nobody
        QVERIFY(!f.flow->IsJoined());
        QVERIFY(!f.flow->IsActive());
        QCOMPARE(joined.count(), joins);
        QCOMPARE(rejoined.count(), 0);
        QCOMPARE(status.seen.count(kLoginStatusLoggedIn), loggedIn);
        QCOMPARE(f.flow->Health().State(), LinkState::Lost);
        QVERIFY(!timedOut.wait(800));
    }

    void outcomes_data() {
        QTest::addColumn<QString>("lookupAnswer");  // empty: the lookup host does not resolve
        QTest::addColumn<int>("alive");             // -1: no live-state packet
        QTest::addColumn<int>("password");          // -1: no join answer
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QList<int>>("statuses");
        QTest::newRow("no account") << QStringLiteral(R"({"uinfo":{"uid":0}})") << -1 << -1
                                    << QStringLiteral("notAnAccount") << QList<int>{};
        QTest::newRow("answer without uid") << QStringLiteral(R"({"code":1})") << -1 << -1
                                            << QStringLiteral("notAnAccount") << QList<int>{};
        QTest::newRow("unresolvable")
            << QString() << -1 << -1 << QStringLiteral("lookupFailed") << QList<int>{};
        QTest::newRow("not live") << QStringLiteral(R"({"uinfo":{"uid":9}})") << 0 << -1
                                  << QStringLiteral("notLive") << QList<int>{kLoginStatusNotLive};
        QTest::newRow("locked") << QStringLiteral(R"({"uinfo":{"uid":9}})") << 1 << 1
                                << QStringLiteral("roomLocked") << QList<int>{};
    }
    void outcomes() {
        QFETCH(QString, lookupAnswer);
        QFETCH(int, alive);
        QFETCH(int, password);
        QFETCH(QString, outcome);
        QFETCH(QList<int>, statuses);

        LoopbackHttpServer server;
        server.route("/user/7/?format=json", {200, lookupAnswer.toStdString(), false});
        FakeRoom room;
        WebServiceConfig config;
        config.userPageHost =
            lookupAnswer.isEmpty() ? std::string("http://no-such-host.invalid") : server.base();
        NetworkProxy proxy(config, &room);
        LoginFlow flow(&proxy);
        flow.SetFetchPortrait(false);
        flow.ListenToServices();
        proxy.StartWorker();
        StatusSeen status;
        QSignalSpy notAnAccount(&flow, &LoginFlow::notAnAccount);
        QSignalSpy lookupFailed(&flow, &LoginFlow::lookupFailed);
        QSignalSpy notLive(&flow, &LoginFlow::notLive);
        QSignalSpy roomLocked(&flow, &LoginFlow::roomLocked);
        QSignalSpy answered(&flow, &LoginFlow::lookupAnswered);

        QVERIFY(flow.Start(QStringLiteral("7")));
        QTRY_COMPARE(answered.count(), 1);
        if (alive >= 0) {
            const auto live = liveInfo(alive, 1, 2);
            flow.OnPacket(&live);
        }
        if (password >= 0) {
            const auto join = joinAnswer(password);
            flow.OnPacket(&join);
        }
        const QMap<QString, int> counts{{QStringLiteral("notAnAccount"), notAnAccount.count()},
                                        {QStringLiteral("lookupFailed"), lookupFailed.count()},
                                        {QStringLiteral("notLive"), notLive.count()},
                                        {QStringLiteral("roomLocked"), roomLocked.count()}};
        for (auto it = counts.begin(); it != counts.end(); ++it) {
            QCOMPARE(it.value(), it.key() == outcome ? 1 : 0);
        }
        QCOMPARE(status.seen, statuses);
        QVERIFY(!flow.IsActive());  // no room wanted: a lost link stays down
        QVERIFY(!flow.IsJoined());
    }

    void nothingToLookUp() {
        Fixture f;
        QSignalSpy started(f.flow.get(), &LoginFlow::lookupStarted);
        QVERIFY(!f.flow->Start(QString()));
        QVERIFY(!f.flow->Start(QStringLiteral("0")));
        QVERIFY(!f.flow->Start(QStringLiteral("000")));
        QCOMPARE(started.count(), 0);
        QCOMPARE(f.flow->TypedNumber(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLoginFlow)
#include "tst_login_flow.moc"
