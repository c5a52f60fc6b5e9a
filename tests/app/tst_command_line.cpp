// The command line before the program starts: which arguments start it, which end at once and
// with which status (help, version, bad usage, a command with no program running, a command the
// running program answers, a command with no trusted place for the socket).
#include "app/command_line.h"
#include "control/control_paths.h"
#include "control/control_protocol.h"
#include "control/control_server.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

class RefusingTarget : public ControlTarget {
public:
    QString setPinned(bool pinned) override {
        return pinned ? QStringLiteral("not logged in") : QString();
    }
    QString togglePinned() override { return QStringLiteral("not logged in"); }
    QString toggleShown() override { return QStringLiteral("not logged in"); }
    QString show() override { return QStringLiteral("not logged in"); }
    void raise() override {}
    void quit() override {}
    ControlStatus status() const override { return {}; }
};

}  // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void outcomes() {
        QTemporaryDir dir;
        const QString none = dir.filePath(QStringLiteral("none.sock"));
        const QString running = dir.filePath(QStringLiteral("running.sock"));
        RefusingTarget target;
        ControlServer server(&target);
        QVERIFY(server.listen(running));

        ControlPlace toNone;
        toNone.folder = dir.path();
        toNone.socketPath = none;
        ControlPlace toRunning = toNone;
        toRunning.socketPath = running;
        ControlPlace untrusted;
        untrusted.error = QStringLiteral("XDG_RUNTIME_DIR: /run/x is open to other users");
        enum Place { None, Running, Untrusted };
        struct Case {
            QStringList arguments;
            Place place;
            bool start;
            int exitCode;
        };
        const QString s = QStringLiteral("--status");
        const Case cases[] = {
            {{}, None, true, 0},
            {{QStringLiteral("-platform"), QStringLiteral("offscreen")}, None, true, 0},
            {{QStringLiteral("--help")}, None, false, 0},
            {{QStringLiteral("-h")}, None, false, 0},
            {{QStringLiteral("--version")}, None, false, 0},
            {{QStringLiteral("--no-such-option")}, None, false, 2},
            {{QStringLiteral("stray")}, None, false, 2},
            {{QStringLiteral("--pin"), QStringLiteral("--unpin")}, None, false, 2},
            {{s}, None, false, 3},
            {{QStringLiteral("--quit")}, None, false, 3},
            {{s}, Running, false, 0},
            {{QStringLiteral("--unpin")}, Running, false, 0},
            // The program answered that it could not: not a success.
            {{QStringLiteral("--pin")}, Running, false, 1},
            // No folder to trust: said so, and not taken for "no program running".
            {{s}, Untrusted, false, 1},
            {{QStringLiteral("--unpin")}, Untrusted, false, 1},
            // A plain start goes on: the start itself says what it found.
            {{}, Untrusted, true, 0},
        };
        for (const Case& c : cases) {
            CommandLineOutcome outcome;
            // The client blocks; the server answers on this thread's event loop.
            const ControlPlace& place = c.place == Running ? toRunning
                                        : c.place == None  ? toNone
                                                           : untrusted;
            QThread* t = QThread::create([&] { outcome = RunCommandLine(c.arguments, place); });
            QEventLoop loop;
            connect(t, &QThread::finished, &loop, &QEventLoop::quit);
            t->start();
            loop.exec();
            delete t;
            const QByteArray what = c.arguments.join(QLatin1Char(' ')).toUtf8();
            QVERIFY2(outcome.startProgram == c.start, what.constData());
            QVERIFY2(outcome.exitCode == c.exitCode, what.constData());
        }
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
