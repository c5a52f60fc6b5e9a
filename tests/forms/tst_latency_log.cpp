// The latency log of a timing run: stamps are read from the start of a chat text only, and a
// stamped line reaches the file when its view paints, once; other lines never do.
#include "forms/latency_log.h"
#include "forms/message_view_writer.h"
#include "richview/rich_text_edit.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestLatencyLog : public QObject {
    Q_OBJECT

private slots:
    // Each case gives a text and whether ParseStamp accepts it. A stamp is only taken from the
    // very start, as '#', a sequence, '@' and a sent time, and a bare "#1@5" with nothing after it
    // counts too.
    void stampsAreReadFromTheStartOnly() {
        struct Case {
            const char* text;
            bool stamped;
            long long sequence;
            long long sent;
        } const cases[] = {
            {"#12@1734280000123456 hello", true, 12, 1734280000123456},
            {"#1@5", true, 1, 5},
            {"hello #12@1734280000123456", false, 0, 0},
            {"#@5 no sequence", false, 0, 0},
            {"#12@ no time", false, 0, 0},
            {"#x@5", false, 0, 0},
        };
        for (const Case& c : cases) {
            long long sequence = 0;
            long long sent = 0;
            QVERIFY2(
                LatencyLog::ParseStamp(QString::fromUtf8(c.text), &sequence, &sent) == c.stamped,
                c.text);
            // Sequence and sent are only compared for accepted texts; nothing is asserted about
            // them when a text is rejected.
            if (!c.stamped) continue;
            QCOMPARE(sequence, c.sequence);
            QCOMPARE(sent, c.sent);
        }
    }

    void aStampedLineIsLoggedWhenItsViewPaints() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("latency.txt"));
        // Read once, at the first writer.
        qputenv("QX_LATENCY_LOG", QFile::encodeName(path));
        // The writer is built only after the variable is set, so the log it starts writes to the
        // temporary path.
        QRichTextEdit view;
        view.resize(300, 200);
        MessageViewWriter writer(&view);
        QVERIFY(LatencyLog::Instance());
        auto line = [](const char* text) {
            ComposedLine l;
            l.pieces.append(
                LinePiece{LinePiece::Text, QString::fromUtf8(text), {}, LinePiece::Body, 0});
            l.plainText = QString::fromUtf8(text);
            return l;
        };
        writer.begin();
        writer.appendLine(line("#7@1000 first"));
        // The unstamped line between the two must never reach the file, which is why two rows are
        // expected below.
        writer.appendLine(line("no stamp"));
        writer.appendLine(line("#8@2000 second"));
        writer.end();
        QFile file(path);
        QVERIFY(!file.exists() || file.size() == 0);  // nothing painted yet
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // repaint() paints at once; the second call checks that lines already logged are not
        // written again.
        view.viewport()->repaint();
        view.viewport()->repaint();  // a second paint logs nothing again
        QVERIFY(file.open(QIODevice::ReadOnly));
        // trimmed() drops the final newline, so splitting yields one entry per logged line.
        const QList<QByteArray> rows = file.readAll().trimmed().split('\n');
        QCOMPARE(rows.size(), 2);
        const QList<QByteArray> first = rows[0].split(' ');
        const QList<QByteArray> second = rows[1].split(' ');
        QCOMPARE(first.size(), 3);
        QCOMPARE(first[0] + ' ' + first[1], QByteArray("7 1000"));
        QCOMPARE(second[0] + ' ' + second[1], QByteArray("8 2000"));
        // The third field, written at paint time, only has to be larger than the biggest sent
        // value, 2000.
        QVERIFY(first[2].toLongLong() > 2000);
    }
};

QTEST_MAIN(TestLatencyLog)
#include "tst_latency_log.moc"
