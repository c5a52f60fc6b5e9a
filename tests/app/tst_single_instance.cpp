// One program per user at start-up: a start that finds the lock held asks its holder to come
// forward, and while the holder neither answers nor ends it asks again and tries the lock again,
// within one bound for the whole wait. A holder that is still ending lets the new start run; a
// stopped one ends the start with a message that names it, once the bound is over.
#include "app/single_instance.h"
#include "control/control_paths.h"
#include "control/control_protocol.h"
#include "control/control_server.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class RaisedTarget : public ControlTarget {
public:
    int raised = 0;
    QString setPinned(bool) override { return {}; }
    QString togglePinned() override { return {}; }
    QString toggleShown() override { return {}; }
    QString show() override { return {}; }
    void raise() override { ++raised; }
    void quit() override {}
    ControlStatus status() const override { return {}; }
};

// A socket that takes connections into its backlog and never reads them: what a stopped
// program's control socket does.
int SilentListener(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toLocal8Bit();
    std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void claims() {
        enum Holder {
            NoHolder,      // nothing holds the lock
            Answering,     // a running program that answers "raise"
            Ending,        // holds the lock, no longer listens, lets go after a while
            Stopped,       // holds the lock, its socket takes requests and never answers
            Gone,          // holds the lock, no socket, never lets go
            UnsafeFolder,  // no trusted folder for the lock and socket
        };
        struct Case {
            const char* name;
            Holder holder;
            StartupClaim::Outcome outcome;
            bool locked;          // this start holds the lock afterwards
            const char* message;  // a piece of what it says, "" for nothing
        };
        const Case cases[] = {
            {"first start", NoHolder, StartupClaim::Start, true, ""},
            {"second start", Answering, StartupClaim::Raised, false, ""},
            {"holder still ending", Ending, StartupClaim::Start, true, "ended after"},
            {"holder stopped", Stopped, StartupClaim::NoAnswer, false,
             "took requests without answering"},
            {"holder deaf", Gone, StartupClaim::NoAnswer, false, "neither listened nor ended"},
            {"unsafe folder", UnsafeFolder, StartupClaim::Start, false, "no control socket"},
        };
        constexpr int kWaitMs = 1500;
        for (const Case& c : cases) {
            QTemporaryDir dir;
            ControlPlace place;
            if (c.holder == UnsafeFolder) {
                place.error = QStringLiteral("XDG_RUNTIME_DIR: /x is open to other users");
            } else {
                place.folder = dir.path();
                place.socketPath = dir.filePath(QStringLiteral("qxassistant.sock"));
                place.lockPath = dir.filePath(QStringLiteral("qxassistant.lock"));
            }
            QLockFile holder(place.lockPath);
            if (c.holder != NoHolder && c.holder != UnsafeFolder) QVERIFY(holder.tryLock(0));
            RaisedTarget target;
            ControlServer server(&target);
            if (c.holder == Answering) QVERIFY(server.listen(place.socketPath));
            int silent = -1;
            if (c.holder == Stopped) QVERIFY((silent = SilentListener(place.socketPath)) >= 0);
            if (c.holder == Ending)
                QTimer::singleShot(300, &server, [&holder] { holder.unlock(); });

            // The start blocks; the holder's side runs on this thread's event loop.
            StartupClaim claim;
            QElapsedTimer clock;
            clock.start();
            QThread* t = QThread::create([&] { claim = ClaimSingleInstance(place, kWaitMs); });
            QEventLoop loop;
            connect(t, &QThread::finished, &loop, &QEventLoop::quit);
            t->start();
            loop.exec();
            delete t;
            const qint64 took = clock.elapsed();
            if (silent >= 0) ::close(silent);

            QVERIFY2(claim.outcome == c.outcome, c.name);
            QVERIFY2((claim.lock && claim.lock->isLocked()) == c.locked, c.name);
            QVERIFY2(claim.message.contains(QLatin1String(c.message)), qPrintable(claim.message));
            QVERIFY2(*c.message != 0 || claim.message.isEmpty(), qPrintable(claim.message));
            QCOMPARE(target.raised, c.holder == Answering ? 1 : 0);
            // The whole wait is bounded, however the holder behaves (one last question may
            // still be under way when the bound is reached).
            QVERIFY2(took < kWaitMs + 1500, c.name);
            if (c.outcome == StartupClaim::NoAnswer) {
                QVERIFY2(took >= kWaitMs, c.name);
                QVERIFY2(
                    claim.message.contains(QString::number(QCoreApplication::applicationPid())),
                    qPrintable(claim.message));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
