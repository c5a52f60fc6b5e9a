// The room service over a real link thread and a loopback fake chat server: status names and the
// console line, the room join's body, packets reaching their receiver, and a receiver that is gone.

#include "core/deploy_config.h"
#include "fake_chat_server.h"
#include "link/room_service.h"
#include "link/web_link.h"
#include "netpacket/packet_replies.h"

#include <QtTest>

#include <chrono>
#include <mutex>
#include <thread>

using namespace mp;

namespace {

// Statuses and follower counts are stored under a mutex because the signals fire on the link
// thread while the test reads them from its own thread.
class Receiver : public sigslot::has_slots {
public:
    // disconnect_all detaches this receiver from every signal it joined, so the service stops
    // calling into it once it is destroyed.
    ~Receiver() override { disconnect_all(); }
    void onStatus(int code, const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex);
        statuses.emplace_back(code, name);
    }
    void onPacket(int sid, int cid, netpacket::PacketBase* packet) {
        std::lock_guard<std::mutex> lock(mutex);
        // Only follower-count packets are recorded; every other kind is still deleted below.
        if (auto* follow = dynamic_cast<netpacket::PacketFollowInfo*>(packet)) {
            followers.push_back(follow->followerCount);
        }
        Q_UNUSED(sid);
        Q_UNUSED(cid);
        delete packet;  // the receiver owns it
    }
    bool hasStatus(int code) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& s : statuses) {
            if (s.first == code) return true;
        }
        return false;
    }
    std::size_t followerCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return followers.size();
    }
    std::mutex mutex;
    std::vector<std::pair<int, std::string>> statuses;
    std::vector<int> followers;
};

template <class Pred>
bool waitFor(Pred pred) {
    // Polls every 2 ms for up to 10 s and returns false on timeout, so the caller's QVERIFY fails
    // instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace

class TestRoomService : public QObject {
    Q_OBJECT

private slots:
    void statusNames_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        // Codes 0 to 6 have names; the rows for 7 and -1 expect an empty string for codes outside
        // that range.
        QTest::newRow("0") << 0 << QStringLiteral("连接成功");
        QTest::newRow("1") << 1 << QStringLiteral("连接正常断开");
        QTest::newRow("2") << 2 << QStringLiteral("连接异常成功");
        QTest::newRow("3") << 3 << QStringLiteral("连接失败");
        QTest::newRow("4") << 4 << QStringLiteral("获取签名失败");
        QTest::newRow("5") << 5 << QStringLiteral("登录成功");
        QTest::newRow("6") << 6 << QStringLiteral("登录失败");
        QTest::newRow("7") << 7 << QString();
        QTest::newRow("-1") << -1 << QString();
    }
    void statusNames() {
        QFETCH(int, code);
        QFETCH(QString, name);
        QCOMPARE(QString::fromStdString(RoomService::StatusName(code)), name);
    }

    void joinsAndPassesPacketsOn() {
        FakeChatServer server;
        server.startThread();
        // A second call must return the same pointer: one shared service.
        RoomService* service = RoomService::instance();
        QCOMPARE(RoomService::instance(), service);

        auto receiver = std::make_unique<Receiver>();
        service->statusSignal.connect(receiver.get(), &Receiver::onStatus);
        service->packetSignal.connect(receiver.get(), &Receiver::onPacket);

        // The capture collects what the service and link print, so the console lines and the
        // absence of the device token can be checked.
        StdoutCapture capture;
        service->ConnectTo("127.0.0.1", server.port());
        const std::string line = "[RoomService] OnConnectChange 5 登录成功\n";
        // The status is emitted before its console line is written.
        const bool joined = waitFor([&] {
            return receiver->hasStatus(5) && capture.text().find(line) != std::string::npos;
        });
        // The capture is finished before the QVERIFYs, so an early return from a failed check
        // still ends it.
        const std::string console = capture.finish();
        QVERIFY(joined);
        QVERIFY(service->IsConnected());
        {
            std::lock_guard<std::mutex> lock(receiver->mutex);
            // The first status seen is 0 and the last is 5 with the same name as in the console
            // line.
            QCOMPARE(receiver->statuses.front().first, 0);
            QCOMPARE(QString::fromStdString(receiver->statuses.back().second),
                     QStringLiteral("登录成功"));
        }
        QVERIFY(console.find("[WebLink] Join Link Res 0\n") != std::string::npos);
        QVERIFY(console.find(Deploy().device_token) == std::string::npos);  // never logged

        // JoinRoom sends a 0x0200/1 frame; its body is taken from the last such frame the server
        // logged and compared byte for byte.
        service->JoinRoom(1234, 5678);
        QVERIFY(waitFor([&] { return server.count(0x0200, 1) == 1; }));
        std::string body;
        for (const auto& f : server.frames()) {
            if (f.sid == 0x0200 && f.cid == 1) body = f.body;
        }
        QCOMPARE(QByteArray(body.data(), qsizetype(body.size())).toHex(' '),
                 QByteArray("82 a3 63 69 64 cd 16 2e a6 72 6f 6f 6d 49 64 cd 04 d2"));

        // A follower count sent by the server must reach onPacket as a PacketFollowInfo.
        server.sendFrame(0xA002, 3, map({{str("follower_num"), num(31)}}));
        QVERIFY(waitFor([&] { return receiver->followerCount() == 1; }));

        // A receiver that is gone is skipped; the packet nobody takes is freed (LSan watches).
        receiver.reset();
        // These two frames find no connected receiver, so there is nothing to wait on; hence the
        // fixed sleep.
        server.sendFrame(0xA002, 3, map({{str("follower_num"), num(32)}}));
        server.sendFrame(0xA002, 3, map({{str("follower_num"), num(33)}}));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

        service->Disconnect();
        QVERIFY(waitFor([&] { return !service->IsConnected(); }));

        // As the program ends the link thread stops for good; a later request is only queued.
        service->Shutdown();
        // After Shutdown the link's thread no longer runs.
        QVERIFY(!service->link()->threadRunning());
        // The accepted-connection count must not change after a new ConnectTo, so the queued
        // request never reaches the server.
        const int connections = server.acceptedCount();
        service->ConnectTo("127.0.0.1", server.port());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QCOMPARE(server.acceptedCount(), connections);
    }
};

QTEST_GUILESS_MAIN(TestRoomService)
#include "tst_room_service.moc"
