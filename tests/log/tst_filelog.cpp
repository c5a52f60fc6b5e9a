// The file log: line format, the 4 MiB rule at open, cuts, literal percent signs, and folders
// that cannot hold a log.

#include "log/file_log.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

namespace {
// A file that cannot be opened reads as empty, so a log that was never created compares as zero
// bytes.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// A failed open writes nothing and reports nothing. The tests count on the temporary directory
// being writable.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}
// Matches one log line after its trailing CR is removed: a bracketed date and time with
// milliseconds, a space, then the message in capture group 1.
const QRegularExpression kLine(
    QStringLiteral("^\\[\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}\\] (.*)$"));
}  // namespace

class TestFileLog : public QObject {
    Q_OBJECT
private slots:
    // Each field is zero-padded: 7 ms becomes "007". The year is padded to four places with a
    // space, so 999 gives " 999". The prefix is 26 characters in all.
    void prefixFormat() {
        const QDateTime t(QDate(2025, 1, 7), QTime(9, 5, 3, 7));
        QCOMPARE(LogLinePrefix(t), QStringLiteral("[2025-01-07 09:05:03.007] "));
        QCOMPARE(LogLinePrefix(QDateTime(QDate(999, 12, 31), QTime(23, 59, 59, 999))),
                 QStringLiteral("[ 999-12-31 23:59:59.999] "));
    }

    // The rows sit on either side of 4194304 bytes (4 × 1024 × 1024). At that size exactly the
    // file is kept; one byte more and open empties it.
    void sizeRuleAtOpen_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("kept");
        QTest::newRow("exactly 4 MiB is appended to") << qint64(4194304) << true;
        QTest::newRow("one byte more starts afresh") << qint64(4194305) << false;
        QTest::newRow("small") << qint64(10) << true;
    }
    void sizeRuleAtOpen() {
        QFETCH(qint64, size);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qxassistant.log"));
        writeFile(path, QByteArray(size, 'x'));
        FileLog log;
        log.open(path);
        QVERIFY(log.isOpen());
        log.writeW(3, true, QStringLiteral("hello"));
        const QByteArray bytes = readAll(path);
        // Expected size is the kept bytes (or 0 after emptying), plus the 26-character prefix, 5
        // bytes of "hello" and 2 for CRLF. For example, the "small" row gives 10 + 33 = 43.
        QCOMPARE(bytes.size(), (kept ? size : 0) + 26 + 5 + 2);
        QVERIFY(bytes.endsWith("] hello\r\n"));
    }

    // Non-ASCII text is stored as UTF-8 with no byte-order mark, and each line ends in CRLF. A
    // second open while a file is already open neither switches nor creates b.log.
    void linesAreUtf8WithCrLfAndNoBom() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.log"));
        FileLog log;
        log.open(path);
        log.open(dir.filePath(QStringLiteral("b.log")));  // already open: ignored
        log.writeW(3, false, QStringLiteral("开启 50%"));
        // Level 2 falls below the minimum, so this line is dropped. The single CRLF counted below
        // proves it.
        log.writeW(2, true, QStringLiteral("below the minimum level"));
        const QByteArray bytes = readAll(path);
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.endsWith(QStringLiteral("] 开启 50%\r\n").toUtf8()));
        QCOMPARE(bytes.count("\r\n"), 1);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("b.log"))));
    }

    // The process log: LogWrite formats once; the result is written as it is.
    void logWriteCutsAndKeepsPercentSigns() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qxassistant.log"));
        // This has no file yet, so the line is lost. The count of four pieces below shows only the
        // three later lines arrived.
        LogWrite("before open is dropped");
        LogOpen(path);
        // The arguments are formatted once: "%d%%" gives "50%", and the "%s%n" argument is copied
        // as text, never formatted again.
        LogWrite("%d%% written %s", 50, "%s%n");
        // The message is cut to 1023 bytes, so 2000 z's leave 1023.
        LogWrite("%s", std::string(2000, 'z').c_str());
        // 1022 a's plus a three-byte UTF-8 character reach 1025 bytes. The cut at 1023 lands
        // inside the character, and the partial bytes are dropped, leaving 1022 a's.
        LogWrite("%s",
                 (std::string(1022, 'a') + "\xE4\xB8\xAD").c_str());  // cut inside a character
        const QList<QByteArray> lines = readAll(path).split('\n');
        QCOMPARE(lines.size(), 4);  // three lines and the empty rest
        // Splitting on '\n' leaves the CR on each line, so chopped(1) removes it before matching.
        const auto message = [&](int i) {
            const auto m = kLine.match(QString::fromUtf8(lines[i].chopped(1)));
            return m.hasMatch() ? m.captured(1) : QStringLiteral("<no match>");
        };
        QCOMPARE(message(0), QStringLiteral("50% written %s%n"));
        QCOMPARE(message(1), QString(1023, QLatin1Char('z')));
        QCOMPARE(message(2), QString(1022, QLatin1Char('a')));
    }

    void unusableFoldersTurnTheLogOff_data() {
        QTest::addColumn<QString>("relative");
        QTest::newRow("missing folder") << "logs/qxassistant.log";
        QTest::newRow("folder is a plain file") << "plain/qxassistant.log";
        QTest::newRow("path is a folder") << "folder";
    }
    // Each row names a path that cannot become a log file. The log stays closed, writeW does
    // nothing, and the blocking file keeps its single "x".
    void unusableFoldersTurnTheLogOff() {
        QFETCH(QString, relative);
        QTemporaryDir dir;
        // The "plain" row then treats a regular file as a folder. The "folder" row names a
        // directory instead of a file.
        writeFile(dir.filePath(QStringLiteral("plain")), "x");
        QDir(dir.path()).mkdir(QStringLiteral("folder"));
        FileLog log;
        log.open(dir.filePath(relative));
        QVERIFY(!log.isOpen());
        log.writeW(3, true, QStringLiteral("nothing happens"));
        QCOMPARE(readAll(dir.filePath(QStringLiteral("plain"))), QByteArray("x"));
    }

    // 4 threads × 200 writes make 800 lines, and the split yields 801 pieces counting the empty
    // rest. Every line must match the whole format, so a line mixed from two writes fails.
    void threadsNeverInterleaveLines() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.log"));
        FileLog log;
        log.open(path);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&log, t] {
                for (int i = 0; i < 200; ++i)
                    log.writeW(3, false,
                               QStringLiteral("thread %1 line %2 ").arg(t).arg(i) +
                                   QString(100, QLatin1Char('a' + t)));
            });
        }
        // All writers finish before the file is read.
        for (auto& th : threads) th.join();
        const QList<QByteArray> lines = readAll(path).split('\n');
        QCOMPARE(lines.size(), 801);
        for (int i = 0; i < 800; ++i) {
            const QString line = QString::fromUtf8(lines[i]);
            QVERIFY2(line.endsWith(QLatin1Char('\r')) && kLine.match(line.chopped(1)).hasMatch(),
                     qPrintable(line));
        }
    }
};

QTEST_GUILESS_MAIN(TestFileLog)
#include "tst_filelog.moc"
