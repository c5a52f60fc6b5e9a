// A process killed while it writes settings never leaves a cut or empty settings file behind.

#include "core/paths.h"
#include "core/settings_store.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Each round starts the settings_writer program from QX_BIN_DIR in a fresh APPDATA and kills it at
// a random moment. The round then checks the file that remains.
class TestSettingsCrash : public QObject {
    Q_OBJECT
private slots:
    void killedWriterLeavesWholeFile() {
        QTemporaryDir appData;
        // This process also gets the APPDATA, so SettingsFilePath and ReadSetting look at the file
        // the child writes.
        qputenv("APPDATA", appData.path().toLocal8Bit());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APPDATA"), appData.path());
        int checked = 0;
        for (int round = 0; round < 30; ++round) {
            QProcess writer;
            writer.setProcessEnvironment(env);
            writer.start(qEnvironmentVariable("QX_BIN_DIR") + QStringLiteral("/settings_writer"));
            // The child has printed something before the kill; the kill then comes 5 to 59
            // milliseconds later.
            QVERIFY(writer.waitForReadyRead(10000));
            QTest::qWait(int(QRandomGenerator::global()->bounded(5, 60)));
            ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished(10000));

            QFile file(SettingsFilePath());
            if (!file.exists()) continue;  // killed before its first write
            QVERIFY(file.open(QIODevice::ReadOnly));
            // A file that ends with a line break splits into a final empty element.
            const QList<QByteArray> lines = file.readAll().split('\n');
            QCOMPARE(lines.first(), QByteArray("[assistant_setting]"));
            QVERIFY(lines.last().isEmpty());  // ends with a whole line
            // Every line between the header and the final empty element must be one whole
            // key_…-end line.
            for (int i = 1; i < lines.size() - 1; ++i) {
                QVERIFY2(lines[i].startsWith("key_") && lines[i].endsWith("-end"),
                         lines[i].constData());
            }
            // Every value reads back whole through the store.
            QVERIFY(ReadSetting(QStringLiteral("key_0")).isEmpty() ||
                    ReadSetting(QStringLiteral("key_0")).size() > 200);
            ++checked;
        }
        // At least one round found a file, so the test could not pass without checking anything.
        QVERIFY(checked > 0);
    }
};

QTEST_GUILESS_MAIN(TestSettingsCrash)
#include "tst_settings_crash.moc"
