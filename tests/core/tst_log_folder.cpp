// Where the logs go: beside the program when its folder can be written, else in the user's state
// folder. The tests run as root, who may write anywhere on disk, so the folder that cannot be
// written is one below /proc.

#include "core/log_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestLogFolder : public QObject {
    Q_OBJECT
private slots:
    void besideTheProgramOrInTheStateFolder() {
        struct Case {
            const char* name;
            bool writableProgramFolder;
            const char* xdgStateHome;  // relative to the temporary folder; nullptr unsets it
            bool absoluteState;
            const char* expected;  // relative to the temporary folder
        };
        const Case cases[] = {
            {"program folder writable", true, "state", true, "program/logs"},
            {"installed: state folder", false, "state", true, "state/qxassistant/logs"},
            {"installed: no XDG_STATE_HOME", false, nullptr, true,
             "home/.local/state/qxassistant/logs"},
            {"installed: relative XDG_STATE_HOME is ignored", false, "state", false,
             "home/.local/state/qxassistant/logs"},
        };
        for (const Case& c : cases) {
            QTemporaryDir dir;
            QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("program")));
            QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("home")));
            qputenv("HOME", dir.filePath(QStringLiteral("home")).toLocal8Bit());
            if (!c.xdgStateHome)
                qunsetenv("XDG_STATE_HOME");
            else if (c.absoluteState)
                qputenv("XDG_STATE_HOME",
                        dir.filePath(QLatin1String(c.xdgStateHome)).toLocal8Bit());
            else
                qputenv("XDG_STATE_HOME", c.xdgStateHome);
            const std::string program = c.writableProgramFolder
                                            ? dir.filePath(QStringLiteral("program")).toStdString()
                                            : std::string("/proc/self");
            const QString got = QString::fromStdString(PrepareLogFolder(program));
            QVERIFY2(got == dir.filePath(QLatin1String(c.expected)),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.name), got)));
            QVERIFY2(QFileInfo(got).isDir(), c.name);
            // Nothing is left behind in the other place.
            QCOMPARE(QFileInfo::exists(dir.filePath(QStringLiteral("program/logs"))),
                     c.writableProgramFolder);
        }
    }
};

QTEST_GUILESS_MAIN(TestLogFolder)
#include "tst_log_folder.moc"
