// The command line before the program starts: which arguments start it, which end at once and
// with which status (help, version, bad usage, a command with no program running, a command the
// running program answers).
#include "app/command_line.h"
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

        struct Case {
            QStringList arguments;
            bool toRunning;
            bool start;
            int exitCode;
        };
        const QString s = QStringLiteral("--status");
        const Case cases[] = {
            {{}, false, true, 0},
            {{QStringLiteral("-platform"), QStringLiteral("offscreen")}, false, true, 0},
            {{QStringLiteral("--help")}, false, false, 0},
            {{QStringLiteral("-h")}, false, false, 0},
            {{QStringLiteral("--version")}, false, false, 0},
            {{QStringLiteral("--no-such-option")}, false, false, 2},
            {{QStringLiteral("stray")}, false, false, 2},
            {{QStringLiteral("--pin"), QStringLiteral("--unpin")}, false, false, 2},
            {{s}, false, false, 3},
            {{QStringLiteral("--quit")}, false, false, 3},
            {{s}, true, false, 0},
            {{QStringLiteral("--unpin")}, true, false, 0},
            // The program answered that it could not: not a success.
            {{QStringLiteral("--pin")}, true, false, 1},
        };
        for (const Case& c : cases) {
            CommandLineOutcome outcome;
            // The client blocks; the server answers on this thread's event loop.
            QThread* t = QThread::create(
                [&] { outcome = RunCommandLine(c.arguments, c.toRunning ? running : none); });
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
