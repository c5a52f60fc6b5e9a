// A child process that faults leaves a dump with a readable stack trace in <data folder>/dumps
// and the same trace on standard error, then ends by the signal.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestCrashCapture : public QObject {
    Q_OBJECT
private slots:
    void faultWritesDump_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("signal");
        QTest::newRow("segv") << "segv" << 11;
        QTest::newRow("abort") << "abort" << 6;
        QTest::newRow("uncaught exception") << "throw" << 6;
        // The handler must not need the allocator: another thread may be stuck holding its lock.
        QTest::newRow("segv while the allocator is held") << "segv-allocator-held" << 11;
    }
    void faultWritesDump() {
        QFETCH(QString, how);
        QFETCH(int, signal);
        QTemporaryDir appData;
        QVERIFY(QDir().mkpath(appData.filePath(QStringLiteral("qxassistant"))));

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APPDATA"), appData.path());
        // The sanitizers would report the deliberate fault themselves and end the child their way.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("handle_segv=0:handle_abort=0"));
        env.insert(QStringLiteral("UBSAN_OPTIONS"), QStringLiteral("handle_segv=0:handle_abort=0"));
        child.setProcessEnvironment(env);
        child.start(qEnvironmentVariable("QX_BIN_DIR") + QStringLiteral("/crash_child"), {how});
        QVERIFY2(child.waitForFinished(30000), "the child hung instead of writing its dump");
        if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 77)
            QSKIP("this build keeps its own allocator (sanitizers)");
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(child.exitCode(), signal);

        const QDir dumps(appData.filePath(QStringLiteral("qxassistant/dumps")));
        const QStringList files = dumps.entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^assistantdump_\\d{14}\\.dmp$"))
                     .match(files.first())
                     .hasMatch(),
                 qPrintable(files.first()));
        QFile dump(dumps.filePath(files.first()));
        QVERIFY(dump.open(QIODevice::ReadOnly));
        const QByteArray trace = dump.readAll();
        QVERIFY2(trace.contains("Stack trace:"), trace.constData());
        QVERIFY2(trace.contains("faultHere"), trace.constData());  // symbol names are readable
        QVERIFY(child.readAllStandardError().contains("Stack trace:"));
    }

    // Without the qxassistant folder the dump cannot be written; the trace still reaches stderr.
    void missingDataFolderStillTracesToStderr() {
        QTemporaryDir appData;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APPDATA"), appData.path());
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("handle_segv=0"));
        child.setProcessEnvironment(env);
        child.start(qEnvironmentVariable("QX_BIN_DIR") + QStringLiteral("/crash_child"),
                    {QStringLiteral("segv")});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY(child.readAllStandardError().contains("Stack trace:"));
        QVERIFY(!QFile::exists(appData.filePath(QStringLiteral("qxassistant"))));
    }
};

QTEST_GUILESS_MAIN(TestCrashCapture)
#include "tst_crashcapture.moc"
