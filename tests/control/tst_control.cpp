// The control protocol and socket: every request word gets its answer and reaches the target;
// garbage, a huge line and unknown words are refused without touching it; the client tells a
// running program from none (missing or stale socket); the socket's folder must be the user's
// private one, and the client sends nothing to a server of another user.
#include "control/control_client.h"
#include "control/control_paths.h"
#include "control/control_protocol.h"
#include "control/control_server.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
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

// Binds a socket at `path`, or -1.
int BoundSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toLocal8Bit();
    std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) return fd;
    ::close(fd);
    return -1;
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
        const int fd = BoundSocket(stale);
        QVERIFY(fd >= 0);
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

    // The socket's folder: $XDG_RUNTIME_DIR when it exists, else "qxassistant-<uid>" in the temp
    // folder; either only when it is a folder of this user closed to everyone else.
    void onlyAPrivateFolderIsUsed() {
        QTemporaryDir root;
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray savedTmp = qgetenv("TMPDIR");
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_RUNTIME_DIR", savedRuntime);
            savedTmp.isEmpty() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", savedTmp);
        });
        const bool asRoot = ::geteuid() == 0;
        const QString tmp = root.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(tmp));
        qputenv("TMPDIR", QFile::encodeName(tmp));
        const QString fallback = tmp + QStringLiteral("/qxassistant-%1").arg(::getuid());

        enum Kind { Folder, File, LinkToPrivate, Missing };
        struct Case {
            const char* name;
            Kind kind;
            mode_t mode;
            bool otherOwner;     // chowned to another user (needs root)
            const char* folder;  // "runtime", "fallback" or "" for none
            const char* error;   // a piece of the reason, "" for none
        };
        const Case cases[] = {
            {"private", Folder, 0700, false, "runtime", ""},
            {"open to all", Folder, 0755, false, "", "open to other users (mode 755)"},
            {"open to the group", Folder, 0770, false, "", "open to other users"},
            {"world-writable", Folder, 01777, false, "", "open to other users"},
            {"another user's", Folder, 0700, true, "", "belongs to another user (uid 65534)"},
            {"a file", File, 0600, false, "", "is not a folder"},
            {"a link to a private folder", LinkToPrivate, 0700, false, "runtime", ""},
            {"missing: temp fallback", Missing, 0700, false, "fallback", ""},
        };
        int n = 0;
        for (const Case& c : cases) {
            if (c.otherOwner && !asRoot) continue;
            const QString path = root.filePath(QStringLiteral("run%1").arg(++n));
            const QByteArray native = QFile::encodeName(path);
            if (c.kind == Folder || c.kind == LinkToPrivate) {
                const QByteArray target = c.kind == LinkToPrivate ? native + ".target" : native;
                QVERIFY(::mkdir(target.constData(), 0700) == 0);
                QVERIFY(::chmod(target.constData(), c.mode) == 0);
                if (c.otherOwner) QVERIFY(::chown(target.constData(), 65534, 65534) == 0);
                if (c.kind == LinkToPrivate)
                    QVERIFY(::symlink(target.constData(), native.constData()) == 0);
            } else if (c.kind == File) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
            qputenv("XDG_RUNTIME_DIR", native);
            const ControlPlace place = FindControlPlace();
            const QString want = QByteArray(c.folder) == "runtime"    ? path
                                 : QByteArray(c.folder) == "fallback" ? fallback
                                                                      : QString();
            QVERIFY2(place.folder == want, c.name);
            QVERIFY2(place.socketPath.isEmpty() == want.isEmpty(), c.name);
            QVERIFY2(place.error.contains(QLatin1String(c.error)), qPrintable(place.error));
            QVERIFY2(place.error.isEmpty() == (*c.error == 0), qPrintable(place.error));
        }

        // The temp fallback made by someone else, or opened up, is refused as well.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.filePath(QStringLiteral("none"))));
        QVERIFY(::chmod(QFile::encodeName(fallback).constData(), 0777) == 0);
        ControlPlace place = FindControlPlace();
        QVERIFY(place.folder.isEmpty());
        QVERIFY2(place.error.contains(QLatin1String("open to other users")),
                 qPrintable(place.error));
        if (asRoot) {
            QVERIFY(::chmod(QFile::encodeName(fallback).constData(), 0700) == 0);
            QVERIFY(::chown(QFile::encodeName(fallback).constData(), 65534, 65534) == 0);
            place = FindControlPlace();
            QVERIFY2(place.error.contains(QLatin1String("another user")), qPrintable(place.error));
        }
    }

    // The client asks who serves the socket before it sends a word: a server of another user
    // gets no request, and its answer is never taken for ours.
    void aServerOfAnotherUserIsNotTrusted() {
        QTemporaryDir dir;
        // Our own server, but the client expecting someone else: nothing reaches the target.
        const QString ours = dir.filePath(QStringLiteral("ours.sock"));
        FakeTarget target;
        ControlServer server(&target);
        QVERIFY(server.listen(ours));
        ControlReply reply;
        RunBeside([&] { reply = SendControlRequest(ours, "pin", 5000, ::getuid() + 1); });
        QCOMPARE(reply.outcome, ControlReply::OtherUser);
        QCOMPARE(reply.peerUid, ::getuid());
        RunBeside([&] { reply = SendControlRequest(ours, "status"); });
        QCOMPARE(reply.outcome, ControlReply::Answered);
        QVERIFY(target.calls.isEmpty());

        // A real process of another user answering "ok" to anything (needs root to become one).
        if (::geteuid() != 0) QSKIP("not root: no process of another user can be made");
        const QString theirs = dir.filePath(QStringLiteral("theirs.sock"));
        const int fd = BoundSocket(theirs);
        QVERIFY(fd >= 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The credentials a client sees are those of the listen() call.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::listen(fd, 4) != 0) _exit(1);
            ::alarm(10);
            for (;;) {
                const int c = ::accept(fd, nullptr, nullptr);
                if (c < 0) _exit(1);
                const char ok[] = "{\"ok\":true}\n";
                (void)!::send(c, ok, sizeof(ok) - 1, MSG_NOSIGNAL);
                ::close(c);
            }
        }
        ::close(fd);
        const auto reap = qScopeGuard([child] {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        });
        // Until the child listens, a connect is refused; the child is quick about it.
        QTRY_VERIFY((reply = SendControlRequest(theirs, "unpin")).outcome !=
                    ControlReply::NotRunning);
        QCOMPARE(reply.outcome, ControlReply::OtherUser);
        QCOMPARE(reply.peerUid, uid_t(65534));
        QVERIFY(reply.line.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestControl)
#include "tst_control.moc"
