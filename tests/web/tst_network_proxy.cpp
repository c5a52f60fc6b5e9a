// NetworkProxy's worker, downloads, icon cache and service calls against a loopback server.
#include "core/assistant_logic.h"
#include "core/paths.h"
#include "tests/web/loopback_http_server.h"
#include "web/network_proxy.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records what the proxy asks of the room service.
struct FakeRoom : IRoomRequests {
    mutable std::mutex mutex;
    std::vector<std::string> calls;
    void add(std::string s) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(std::move(s));
    }
    std::vector<std::string> snapshot() const {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    void ConnectTo(const std::string& host, int port) override {
        add("connect " + host + ":" + std::to_string(port));
    }
    void SendUid(int sid, int cid, int uid) override {
        add("uid " + std::to_string(sid) + "/" + std::to_string(cid) + " " + std::to_string(uid));
    }
    void SendUids(int, int, const std::vector<int>&) override { add("uids"); }
    void RequestUserCount() override { add("count"); }
    void RequestFollowInfo(int uid) override { add("follow " + std::to_string(uid)); }
    void JoinRoom(int roomId, int channelId) override {
        add("join " + std::to_string(roomId) + " " + std::to_string(channelId));
    }
};

// Collects the controller's sigDownloadResult, which arrives on the worker thread.
struct Results : sigslot::has_slots {
    std::mutex mutex;
    std::vector<std::pair<std::string, int>> seen;
    Results() { AssistantLogic::Instance()->sigDownloadResult.connect(this, &Results::on); }
    ~Results() override { disconnect_all(); }
    void on(std::string url, int result) {
        std::lock_guard<std::mutex> lock(mutex);
        seen.emplace_back(url, result);
    }
    std::vector<std::pair<std::string, int>> snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }
    int resultFor(const std::string& url) {
        for (const auto& [u, r] : snapshot()) {
            if (u == url) return r;
        }
        return -1;
    }
};

struct UpdateSeen : sigslot::has_slots {
    std::mutex mutex;
    std::vector<std::string> seen;
    UpdateSeen() { AssistantLogic::Instance()->sigNeedUpdate.connect(this, &UpdateSeen::on); }
    ~UpdateSeen() override { disconnect_all(); }
    void on(bool needed, std::string version) {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(std::to_string(needed) + " " + version);
    }
};

WebServiceConfig configFor(const LoopbackHttpServer& server) {
    WebServiceConfig c;
    c.versionListHost = c.clientConfigHost = c.userPageHost = c.serverLookupHost = server.base();
    c.transfer.credentials = "tester:secret";
    return c;
}

bool waitFor(const std::function<bool()>& done, int ms = 10000) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

}  // namespace

class TestNetworkProxy : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_appData;

private slots:
    void initTestCase() {
        QVERIFY(m_appData.isValid());
        qputenv("APPDATA", m_appData.path().toUtf8());
    }

    void requestsRunInOrderWithFreshBodies() {
        LoopbackHttpServer server;
        server.route("/first", {200, std::string(5000, 'a'), false});
        server.route("/second", {200, "b", false});
        FakeRoom room;
        Results results;
        NetworkProxy proxy(configFor(server), &room);
        std::mutex mutex;
        std::vector<std::string> bodies;
        auto record = [&](const std::string& body) {
            std::lock_guard<std::mutex> lock(mutex);
            bodies.push_back(body);
        };
        proxy.Enqueue(server.base() + "/first", record);
        proxy.Enqueue(server.base() + "/second", record);
        proxy.StartWorker();
        proxy.StartWorker();  // a second start does nothing
        QVERIFY(waitFor([&] { return results.snapshot().size() == 2; }));
        std::lock_guard<std::mutex> lock(mutex);
        QCOMPARE(bodies, (std::vector<std::string>{std::string(5000, 'a'), "b"}));
        QCOMPARE(results.snapshot()[0].first, server.base() + "/first");
        QCOMPARE(results.snapshot()[1].second, 0);
    }

    // A 404 whose body is JSON still reaches the handler; a uid of 0 sends nothing.
    void userLookupAnswers() {
        LoopbackHttpServer server;
        server.route("/user/5/?format=json", {404, R"({"uinfo":{"uid":77}})", false});
        server.route("/user/6/?format=json", {200, R"({"uinfo":{"uid":0}})", false});
        FakeRoom room;
        Results results;
        NetworkProxy proxy(configFor(server), &room);
        proxy.StartWorker();

        proxy.LookupUser(5);
        QVERIFY(waitFor([&] { return results.resultFor(proxy.UserLookupUrl(5)) == 0; }));
        QCOMPARE(AssistantLogic::Instance()->GetUid(), 77);
        QCOMPARE(room.snapshot(), (std::vector<std::string>{"uid 6144/13 77"}));

        proxy.LookupUser(6);
        QCOMPARE(AssistantLogic::Instance()->GetUid(), 0);  // cleared when the lookup starts
        QVERIFY(waitFor([&] { return results.resultFor(proxy.UserLookupUrl(6)) == 0; }));
        QCOMPARE(AssistantLogic::Instance()->GetUid(), 0);
        QCOMPARE(room.snapshot().size(), std::size_t(1));
    }

    // Each failing transfer gives one result, non-zero, and no handler call; a server that
    // accepts and never answers no longer holds the requests behind it.
    void failuresAndHangs() {
        LoopbackHttpServer server;
        server.route("/hang", {200, "", true});
        server.route("/after", {200, "ok", false});
        FakeRoom room;
        Results results;
        WebServiceConfig config = configFor(server);
        config.transfer.lowSpeedTimeSeconds = 1;
        NetworkProxy proxy(config, &room);
        int handled = 0;
        const std::string unresolvable = "http://no-such-host.invalid/user/1/?format=json";
        proxy.Enqueue(unresolvable, [&](const std::string&) { ++handled; });
        proxy.Enqueue(server.base() + "/hang", [&](const std::string&) { ++handled; });
        proxy.Enqueue("file:///etc/passwd", [&](const std::string&) { ++handled; });
        proxy.Enqueue(server.base() + "/after", [&](const std::string&) { ++handled; });
        proxy.StartWorker();
        QVERIFY(waitFor([&] { return results.snapshot().size() == 4; }, 30000));
        QCOMPARE(handled, 1);
        QCOMPARE(results.resultFor(unresolvable), 6);
        QCOMPARE(results.resultFor(server.base() + "/hang"), 28);  // operation timed out
        QCOMPARE(results.resultFor("file:///etc/passwd"), 1);      // protocol refused
        QCOMPARE(results.resultFor(server.base() + "/after"), 0);
    }

    // Destruction during a hanging transfer ends it through the stop flag instead of waiting
    // for the server (whose low-speed limit here would take ten seconds).
    void destructionDuringAHang() {
        LoopbackHttpServer server;
        server.route("/hang", {200, "", true});
        FakeRoom room;
        Results results;
        auto* proxy = new NetworkProxy(configFor(server), &room);
        proxy->Enqueue(server.base() + "/hang");
        proxy->StartWorker();
        QVERIFY(waitFor([&] { return server.count("/hang") == 1; }));
        delete proxy;
        QVERIFY(results.snapshot().empty());  // nobody hears about an abandoned request
    }

    void downloadToFile() {
        LoopbackHttpServer server;
        server.route("/p", {200, "picture bytes", false});
        FakeRoom room;
        NetworkProxy proxy(configFor(server), &room);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p"));
        QVERIFY(proxy.DownloadToFile(server.base() + "/p", path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("picture bytes"));

        // A path that cannot be opened fails before any traffic.
        QVERIFY(!proxy.DownloadToFile(server.base() + "/p",
                                      dir.filePath(QStringLiteral("no/such/dir/p"))));
        QCOMPARE(server.count("/p"), 1);
        // A failed transfer leaves no partial file.
        const QString failed = dir.filePath(QStringLiteral("f"));
        QVERIFY(!proxy.DownloadToFile("http://no-such-host.invalid/p", failed));
        QVERIFY(!QFile::exists(failed));
    }

    // Start-up requests: the version list leads to the catalogue and the icon cache; the
    // update check announces the offered version. Credentials go to the services only.
    void startupChain() {
        LoopbackHttpServer server;
        LoopbackHttpServer cdn;  // a host named only in answers
        QImage icon(40, 20, QImage::Format_ARGB32);
        icon.fill(Qt::green);
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            icon.save(&buffer, "PNG");
        }
        cdn.route("/icons/7.png", {200, png.toStdString(), false});
        server.route(
            "/mshare/allversion?",
            {200, R"({"data":[{"name":"game_gift_config","url":")" + server.base() + R"(/conf"}]})",
             false});
        server.route("/conf", {200,
                               R"({"conf":[{"saleid":7,"name":"花","price":10,"icon":")" +
                                   cdn.base() + R"(/icons/7.png"},)" + R"({"saleid":8,"icon":")" +
                                   cdn.base() + R"(/icons/none"},)" + R"({"saleid":9,"icon":""}]})",
                               false});
        server.route("/client/subtitle", {200, R"({"code":0,"version":"1.3"})", false});

        FakeRoom room;
        Results results;
        UpdateSeen updates;
        auto proxy = std::make_unique<NetworkProxy>(configFor(server), &room);
        QCOMPARE(proxy->FindGift(7).saleId, 0);  // empty until the catalogue is in
        proxy->EnqueueStartupRequests();
        proxy->StartWorker();
        const QString png7 = DataFolder() + QStringLiteral("7.png");
        QVERIFY(waitFor([&] { return cdn.count("/icons/none") == 1 && QFile::exists(png7); }));
        proxy.reset();  // joins the icon thread: its walk is over

        QCOMPARE(QImage(png7).size(), QSize(20, 20));
        QVERIFY(QFile::exists(DataFolder() + QStringLiteral("7")));       // the raw file stays
        QVERIFY(!QFile::exists(DataFolder() + QStringLiteral("8.png")));  // a 404 page: no PNG
        QVERIFY(!QFile::exists(DataFolder() + QStringLiteral("9.png")));
        {
            std::lock_guard<std::mutex> lock(updates.mutex);
            QCOMPARE(updates.seen, (std::vector<std::string>{"1 1.3"}));
        }
        // Version list first, then the update check, then the catalogue in the next pass.
        const auto order = results.snapshot();
        QCOMPARE(order.size(), std::size_t(3));
        QCOMPARE(order[0].first, server.base() + "/mshare/allversion?");
        QCOMPARE(order[1].first, server.base() + "/client/subtitle");
        QCOMPARE(order[2].first, server.base() + "/conf");

        const std::string basic = "Basic dGVzdGVyOnNlY3JldA==";  // tester:secret
        for (const auto& s : server.seen()) QCOMPARE(s.authorization, basic);
        for (const auto& s : cdn.seen()) QCOMPARE(s.authorization, std::string());
    }

    void giftLookupAfterCatalogue() {
        LoopbackHttpServer server;
        server.route("/conf", {200, R"({"conf":[{"saleid":3,"name":"星","price":5}]})", false});
        FakeRoom room;
        Results results;
        NetworkProxy proxy(configFor(server), &room);
        proxy.Enqueue(server.base() + "/conf", &NetworkProxy::OnGiftCatalogue);
        proxy.StartWorker();
        QVERIFY(waitFor([&] { return results.snapshot().size() == 1; }));
        QCOMPARE(proxy.FindGift(3).name, std::string("星"));
        QCOMPARE(proxy.FindGift(3).price, 5);
        const GiftRecord none = proxy.FindGift(4);
        QCOMPARE(none.saleId, 0);
        QCOMPARE(none.price, 0);
    }

    // A lookup's whole answer is kept in its order and the first server connected to; after a
    // drop the known address is reused without a new lookup.
    void chatServerLookup() {
        LoopbackHttpServer server;
        server.route("/mlbs/getmoblink",
                     {200, R"({"data":["10.0.0.1:8080","10.0.0.2:80"]})", false});
        FakeRoom room;
        Results results;
        NetworkProxy proxy(configFor(server), &room);
        proxy.StartWorker();
        proxy.ConnectChatServer();
        QVERIFY(waitFor([&] { return room.snapshot().size() == 1; }));
        QCOMPARE(room.snapshot()[0], std::string("connect 10.0.0.1:8080"));
        QCOMPARE(proxy.ServerAddresses(),
                 (std::vector<std::string>{"10.0.0.1:8080", "10.0.0.2:80"}));

        proxy.OnLinkStatus(kLinkJoined, "");
        QVERIFY(proxy.IsConnected());
        proxy.ConnectChatServer();  // connected: nothing
        proxy.OnLinkStatus(kLinkLost, "");
        QVERIFY(!proxy.IsConnected());
        proxy.ConnectChatServer();
        QCOMPARE(room.snapshot().size(), std::size_t(2));
        QCOMPARE(room.snapshot()[1], std::string("connect 10.0.0.1:8080"));
        QCOMPARE(server.count("/mlbs/getmoblink"), 1);
    }

    // A reconnect walks the lookup's whole answer by its server index: a lookup answering
    // [dead, live] reaches the live one once the index has moved on, and past the end the walk
    // starts again from the first.
    void reconnectWalksTheWholeAnswer() {
        LoopbackHttpServer server;
        server.route("/mlbs/getmoblink",
                     {200, R"({"data":["127.0.0.1:9","127.0.0.1:7001"]})", false});
        FakeRoom room;
        NetworkProxy proxy(configFor(server), &room);
        proxy.StartWorker();
        struct Case {
            const char* name;
            int serverIndex;
            bool lookUpFirst;
            const char* connect;
        } cases[] = {
            {"nothing known: looked up, the first", 0, false, "connect 127.0.0.1:9"},
            {"the first again", 0, false, "connect 127.0.0.1:9"},
            {"the next, looked up again", 1, true, "connect 127.0.0.1:7001"},
            {"the next, known", 1, false, "connect 127.0.0.1:7001"},
            {"round to the first", 2, true, "connect 127.0.0.1:9"},
            {"and the next again", 3, false, "connect 127.0.0.1:7001"},
        };
        int lookups = 0;
        for (const Case& c : cases) {
            const std::size_t before = room.snapshot().size();
            proxy.Reconnect(1, 0, c.serverIndex, c.lookUpFirst);
            QTRY_VERIFY2(room.snapshot().size() == before + 1, c.name);
            QVERIFY2(room.snapshot().back() == c.connect, c.name);
            if (c.lookUpFirst || before == 0) ++lookups;
            QVERIFY2(server.count("/mlbs/getmoblink") == lookups, c.name);
        }
    }

    // A lost link is connected again while a room is wanted, until the join is accepted.
    void reconnectsWhileWanted() {
        LoopbackHttpServer server;
        server.route("/mlbs/getmoblink", {200, R"({"data":["127.0.0.1:9"]})", false});
        FakeRoom room;
        NetworkProxy proxy(configFor(server), &room);
        proxy.StartWorker();
        proxy.ConnectChatServer();
        QVERIFY(waitFor([&] { return room.snapshot().size() == 1; }));

        proxy.OnLinkStatus(kLinkLost, "");  // nobody wants a room: stays down
        proxy.SetKeepLinkUp(true);
        proxy.OnLinkStatus(kLinkLost, "");
        QVERIFY(waitFor([&] { return room.snapshot().size() == 2; }));  // after about 1 s
        proxy.OnLinkStatus(kLinkConnectFailed, "");
        QVERIFY(waitFor([&] { return room.snapshot().size() == 3; }));  // after about 2 s more
        proxy.OnLinkStatus(kLinkConnected, "");
        proxy.OnLinkStatus(kLinkJoined, "");
        const std::size_t settled = room.snapshot().size();
        proxy.OnLinkStatus(kLinkLost, "");
        proxy.SetKeepLinkUp(false);  // the user logged out before the first attempt
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        QCOMPARE(room.snapshot().size(), settled);
        for (const std::string& call : room.snapshot()) {
            QCOMPARE(call, std::string("connect 127.0.0.1:9"));
        }
    }
};

QTEST_GUILESS_MAIN(TestNetworkProxy)
#include "tst_network_proxy.moc"
