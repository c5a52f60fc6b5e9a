// The link thread against a real loopback server: the command queue, the state-change table and
// its one-tick delay, and message delivery (empty, large, behind an invalid prefix).

#include "fake_chat_server.h"
#include "link/frame.h"
#include "link/tcp_link_base.h"

#include <QtTest>

#include <chrono>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using talk::net::Command;
using talk::net::ConnectParam;

// Records every handler call in order: "connect-cmd", "reset", "connect:1", "disconnect:0",
// "recv:<length>".
class RecordingLink : public talk::net::TcpLinkBase {
public:
    // true starts the link's own thread; false leaves the test to drive it with Tick(). Stopping
    // the thread in this destructor keeps it from calling the overridden handlers after the
    // derived part is gone.
    explicit RecordingLink(bool thread) : TcpLinkBase(nullptr) {
        if (thread) StartThread();
    }
    ~RecordingLink() override { StopThread(); }

    void HandleConnectCommand(const Command& command) override {
        const ConnectParam* p = command.param.get();
        add("connect-cmd");
        client()->connect(p->host.c_str(), p->port);
    }
    void Reset() override {
        add("reset");
        TcpLinkBase::Reset();
    }
    void OnConnect(bool ok) override { add("connect:" + std::to_string(ok ? 1 : 0)); }
    void OnDisconnect(int reason) override { add("disconnect:" + std::to_string(reason)); }
    // Stores a copy sized by length, so embedded zero bytes survive.
    void OnRecv(const char* data, int length) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back("recv:" + std::to_string(length));
        m_messages.emplace_back(data, std::size_t(length));
    }

    std::vector<std::string> events() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    std::vector<std::string> messages() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }
    int countOf(const std::string& event) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(std::count(m_events.begin(), m_events.end(), event));
    }
    // Clears only the events; received messages stay.
    void clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }

private:
    void add(const std::string& event) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(event);
    }
    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
    std::vector<std::string> m_messages;
};

// Polls pred every millisecond for up to 10 seconds; when manual is given, that link is ticked
// each round because no thread of its own advances it.
template <class Pred>
bool waitFor(Pred pred, RecordingLink* manual = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (manual) manual->Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Accepts the link's connection, ticking a link that has no thread of its own.
int acceptTicking(LoopbackListener& listener, RecordingLink& link) {
    // About 10 seconds: ten thousand rounds of a 1 ms accept poll, each preceded by a Tick so the
    // queued connect command runs and the connection gets made.
    for (int i = 0; i < 10000; ++i) {
        link.Tick();
        const int fd = listener.accept(1);
        if (fd >= 0) return fd;
    }
    return -1;
}

QString joined(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += (out.empty() ? "" : " ") + s;
    return QString::fromStdString(out);
}

}  // namespace

class TestLinkThread : public QObject {
    Q_OBJECT

private slots:
    // Connect and Disconnect are posted back to back before the thread can act; afterwards both
    // the client and the link end in state 0.
    void connectThenDisconnectRunInOrder() {
        LoopbackListener listener;
        RecordingLink link(true);
        QVERIFY(link.Connect(new ConnectParam("127.0.0.1", listener.port())));
        link.Disconnect();
        QVERIFY(waitFor([&] { return link.countOf("reset") == 1; }));
        // Both run on the link thread in the order they were posted; the reset ends the attempt
        // (whatever of it the thread has seen by then is reported as usual).
        const auto events = link.events();
        const auto at = [&](const char* e) { return std::find(events.begin(), events.end(), e); };
        QVERIFY(at("connect-cmd") < at("reset"));
        QVERIFY(waitFor([&] { return link.client()->state() == 0 && link.linkState() == 0; }));
    }

    // A null parameter is refused at once, so the following Tick runs no handler at all.
    void refusedParamsAreNotQueued() {
        RecordingLink link(false);
        QVERIFY(!link.Connect(nullptr));
        link.Tick();
        QVERIFY(link.events().empty());
    }

    void peerCloseIsReportedOnceOneTickLater() {
        LoopbackListener listener;
        RecordingLink link(false);
        QVERIFY(link.Connect(new ConnectParam("127.0.0.1", listener.port())));
        const int server = acceptTicking(listener, link);
        QVERIFY(server >= 0);
        QVERIFY(waitFor([&] { return link.countOf("connect:1") == 1; }, &link));
        // State 2 is the link's connected state.
        QCOMPARE(link.linkState(), 2);

        ::close(server);
        // Loopback delivers the close at once: this tick sees it, the next one reports it.
        link.Tick();
        QCOMPARE(link.client()->state(), 0);
        QCOMPARE(link.countOf("disconnect:0"), 0);
        link.Tick();
        QCOMPARE(link.countOf("disconnect:0"), 1);
        for (int i = 0; i < 20; ++i) link.Tick();
        QCOMPARE(link.countOf("disconnect:0"), 1);
        QCOMPARE(link.linkState(), 0);
    }

    // unusedPort() leaves nothing listening, so the attempt is refused and reported as connect:0
    // with the connect error kind.
    void refusedConnectIsReported() {
        RecordingLink link(false);
        QVERIFY(link.Connect(new ConnectParam("127.0.0.1", LoopbackListener::unusedPort())));
        QVERIFY(waitFor([&] { return link.countOf("connect:0") == 1; }, &link));
        QCOMPARE(link.client()->errorKind(), int(CTcpClient::kErrorConnect));
        QCOMPARE(link.countOf("connect:1"), 0);
    }

    void reconnectWhileConnected() {
        LoopbackListener listener;
        RecordingLink link(false);
        link.Connect(new ConnectParam("127.0.0.1", listener.port()));
        int first = acceptTicking(listener, link);
        QVERIFY(waitFor([&] { return link.countOf("connect:1") == 1; }, &link));
        link.Connect(new ConnectParam("127.0.0.1", listener.port()));
        int second = acceptTicking(listener, link);
        QVERIFY(waitFor([&] { return link.countOf("connect:1") == 2; }, &link));
        // Connecting again while connected closes the old connection first, reported with reason
        // 1, whereas a peer close reports 0.
        QCOMPARE(joined(link.events()),
                 QStringLiteral("connect-cmd connect:1 connect-cmd disconnect:1 connect:1"));
        ::close(first);
        ::close(second);
    }

    void deliversEveryMessageWhole() {
        LoopbackListener listener;
        RecordingLink link(true);
        link.Connect(new ConnectParam("127.0.0.1", listener.port()));
        const int server = listener.accept();
        QVERIFY(server >= 0);
        QVERIFY(waitFor([&] { return link.countOf("connect:1") == 1; }));

        std::string big(70000, '\0');
        // Varied bytes, so any reordering or truncation of the 70,000-byte payload fails the
        // comparison.
        for (std::size_t i = 0; i < big.size(); ++i) big[i] = char(i * 31 % 251);
        // An empty message in front must not hold back the ones behind it.
        std::string wire = std::string("\x04\0\0\0", 4) + talk::BuildMessage(0x0203, 0x8011, "a");
        // 0x00011174 = 70,004, so this prefix frames the raw bytes of big as one message that must
        // arrive in one piece.
        wire += std::string("\x74\x11\x01\x00", 4) + big;  // 70,004: a 70,000-byte payload
        wire += talk::BuildMessage(0x0203, 0x8011, "b");
        QVERIFY(LoopbackListener::sendAll(server, wire));

        // Three messages arrive, so the empty one is not passed to OnRecv; message 0 is the 8-byte
        // head plus "a".
        QVERIFY(waitFor([&] { return link.messages().size() == 3; }));
        const auto messages = link.messages();
        QCOMPARE(messages[0].size(), std::size_t(9));
        QVERIFY(messages[1] == big);
        QCOMPARE(messages[2].substr(8), std::string("b"));
        QCOMPARE(link.linkState(), 2);
        ::close(server);
    }

    void invalidPrefixClosesTheConnection_data() {
        QTest::addColumn<QByteArray>("prefix");
        // A length of 2 is below the 4 bytes the prefix itself occupies; 0x01000005 is above the
        // 16 MiB bound. Either must drop the connection with no message delivered.
        QTest::newRow("prefix 2") << QByteArray::fromHex("02000000");
        QTest::newRow("above 16 MiB") << QByteArray::fromHex("05000001");
    }
    void invalidPrefixClosesTheConnection() {
        QFETCH(QByteArray, prefix);
        LoopbackListener listener;
        RecordingLink link(false);
        link.Connect(new ConnectParam("127.0.0.1", listener.port()));
        const int server = acceptTicking(listener, link);
        QVERIFY(server >= 0);
        QVERIFY(waitFor([&] { return link.countOf("connect:1") == 1; }, &link));
        QVERIFY(LoopbackListener::sendAll(server, prefix.toStdString() + std::string(100, 'x')));
        QVERIFY(waitFor([&] { return link.countOf("disconnect:0") == 1; }, &link));
        QVERIFY(link.messages().empty());
        ::close(server);
    }
};

QTEST_GUILESS_MAIN(TestLinkThread)
#include "tst_link_thread.moc"
