// The control protocol and socket: every request word gets its answer and reaches the target;
// garbage, a huge line and unknown words are refused without touching it; the client tells a
// running program from none (missing or stale socket).
#include "control/control_client.h"
#include "control/control_protocol.h"
#include "control/control_server.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Records what was asked; pin and show need an overlay, which `loggedIn` stands for.
class FakeTarget : public ControlTarget {
public:
    bool loggedIn = true;
    bool pinned = false;
    bool shown = true;
    QStringList calls;

    QString setPinned(bool p) override {
        calls << (p ? QStringLiteral("pin") : QStringLiteral("unpin"));
        if (!loggedIn) return p ? QStringLiteral("not logged in") : QString();
        pinned = p;
        return {};
    }
    QString togglePinned() override {
        calls << QStringLiteral("toggle-pin");
        if (!loggedIn) return QStringLiteral("not logged in");
        pinned = !pinned;
        return {};
    }
    QString toggleShown() override {
        calls << QStringLiteral("toggle-show");
        shown = !shown;
        return {};
    }
    QString show() override {
        calls << QStringLiteral("show");
        shown = true;
        return {};
    }
    void raise() override { calls << QStringLiteral("raise"); }
    void quit() override { calls << QStringLiteral("quit"); }
    ControlStatus status() const override {
        ControlStatus s;
        s.loggedIn = loggedIn;
        s.hostNumber = 10001;
        s.roomId = 777;
        s.pinned = pinned;
        s.shown = shown;
        s.linkState = QStringLiteral("connected");
        return s;
    }
};

// Runs the blocking `client` on a thread of its own while this thread's event loop serves.
template <class F>
void RunBeside(F client) {
    QThread* t = QThread::create(client);
    QEventLoop loop;
    QObject::connect(t, &QThread::finished, &loop, &QEventLoop::quit);
    t->start();
    loop.exec();
    delete t;
}

QJsonObject Json(const QByteArray& line) {
    if (!line.endsWith('\n')) return {};
    return QJsonDocument::fromJson(line).object();
}

}  // namespace

class TestControl : public QObject {
    Q_OBJECT

private slots:
    void requestsAndAnswers() {
        struct Case {
            const char* line;
            bool loggedIn;
            const char* call;   // what reaches the target, "" for nothing
            const char* error;  // "" for ok
            bool quitAfter;
        };
        const Case cases[] = {
            {"toggle-pin", true, "toggle-pin", "", false},
            {"pin", true, "pin", "", false},
            {"unpin", true, "unpin", "", false},
            {"toggle-show", true, "toggle-show", "", false},
            {"show", true, "show", "", false},
            {"raise", true, "raise", "", false},
            {"status", true, "", "", false},
            {"status\r", true, "", "", false},
            // quit is answered first; the server ends the program after sending the answer.
            {"quit", true, "", "", true},
            {"pin", false, "pin", "not logged in", false},
            {"toggle-pin", false, "toggle-pin", "not logged in", false},
            {"unpin", false, "unpin", "", false},
            {"", true, "", "unknown command", false},
            {"PIN", true, "", "unknown command", false},
            {"pin now", true, "", "unknown command", false},
            {" status", true, "", "unknown command", false},
            {"\xff\xfe\x00garbage", true, "", "unknown command", false},
            {"{\"cmd\":\"quit\"}", true, "", "unknown command", false},
        };
        for (const Case& c : cases) {
            FakeTarget target;
            target.loggedIn = c.loggedIn;
            const ControlAnswer answer = AnswerControlRequest(QByteArray(c.line), target);
            const QJsonObject json = Json(answer.line);
            QVERIFY2(!json.isEmpty(), c.line);
            const QString error = QString::fromUtf8(c.error);
            QCOMPARE(json.value(QStringLiteral("ok")).toBool(), error.isEmpty());
            QCOMPARE(json.value(QStringLiteral("error")).toString(), error);
            QCOMPARE(target.calls.join(QLatin1Char(',')), QString::fromUtf8(c.call));
            QCOMPARE(answer.quitAfter, c.quitAfter);
        }
    }

    void statusCarriesTheState() {
        FakeTarget target;
        target.pinned = true;
        target.shown = false;
        const QJsonObject status = Json(AnswerControlRequest("status", target).line)
                                       .value(QStringLiteral("status"))
                                       .toObject();
        QCOMPARE(status.value(QStringLiteral("logged_in")).toBool(), true);
        QCOMPARE(status.value(QStringLiteral("host_number")).toInt(), 10001);
        QCOMPARE(status.value(QStringLiteral("room_id")).toInt(), 777);
        QCOMPARE(status.value(QStringLiteral("pinned")).toBool(), true);
        QCOMPARE(status.value(QStringLiteral("shown")).toBool(), false);
        QCOMPARE(status.value(QStringLiteral("link_state")).toString(),
                 QStringLiteral("connected"));
    }

    // Over the real socket: a client request reaches the target, quit comes after the answer,
    // a huge line or garbage is refused and the server goes on serving.
    void overTheSocket() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qx.sock"));
        FakeTarget target;
        ControlServer server(&target);
        QVERIFY(server.listen(path));

        // The blocking client runs on its own thread while this one serves.
        auto ask = [&](const QByteArray& raw) {
            QByteArray answer;
            RunBeside([&] {
                QLocalSocket s;
                s.connectToServer(path);
                if (!s.waitForConnected(5000)) return;
                s.write(raw);
                s.waitForBytesWritten(5000);
                while (!answer.contains('\n') && s.waitForReadyRead(5000)) answer += s.readAll();
            });
            return answer;
        };
        QCOMPARE(Json(ask("pin\n")).value(QStringLiteral("ok")).toBool(), true);
        QVERIFY(target.pinned);
        QCOMPARE(Json(ask(QByteArray(100000, 'x'))).value(QStringLiteral("error")).toString(),
                 QStringLiteral("request too long"));
        QCOMPARE(
            Json(ask(QByteArray("\x01\x02garbage\n"))).value(QStringLiteral("error")).toString(),
            QStringLiteral("unknown command"));
        QCOMPARE(target.calls, QStringList{QStringLiteral("pin")});

        ControlReply reply;
        RunBeside([&] { reply = SendControlRequest(path, "quit"); });
        QCOMPARE(reply.outcome, ControlReply::Answered);
        QTRY_COMPARE(target.calls.last(), QStringLiteral("quit"));
    }

    // No program: no socket at all, or a socket file a killed program left behind.
    void noProgramRunning() {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("none.sock"));
        QCOMPARE(SendControlRequest(missing, "status").outcome, ControlReply::NotRunning);

        const QString stale = dir.filePath(QStringLiteral("stale.sock"));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = stale.toLocal8Bit();
        std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);  // bound, never listened: what a killed program leaves
        QVERIFY(QFile::exists(stale));
        QCOMPARE(SendControlRequest(stale, "status").outcome, ControlReply::NotRunning);

        // The next program replaces the stale file and serves.
        FakeTarget target;
        ControlServer server(&target);
        QVERIFY(server.listen(stale));
        ControlReply reply;
        RunBeside([&] { reply = SendControlRequest(stale, "status"); });
        QCOMPARE(reply.outcome, ControlReply::Answered);
    }
};

QTEST_GUILESS_MAIN(TestControl)
#include "tst_control.moc"
