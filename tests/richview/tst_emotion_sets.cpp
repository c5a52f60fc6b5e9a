#include "richview/ani_image_handler.h"
#include "richview/cached_movie.h"
#include "richview/frame_cache.h"

#include <QFile>
#include <QImage>
#include <QMovie>
#include <QTest>

// The three emoticon sets as the chat markup names them, checked picture by picture.
class TestEmotionSets : public QObject {
    Q_OBJECT

private slots:
    void sets_data();
    void sets();
    void aniFilesUseTheExactFormat();
};

void TestEmotionSets::sets_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::newRow("system") << QStringLiteral(":/emotions/sys/%1.gif") << 1 << 98;
    QTest::newRow("member") << QStringLiteral(":/emotions/vip/%1.gif") << 1 << 48;
    QTest::newRow("fable") << QStringLiteral(":/emotions/fable/%1.ani") << 0 << 212;
}

void TestEmotionSets::sets() {
    QFETCH(QString, pattern);
    QFETCH(int, first);
    QFETCH(int, count);
    const bool ani = pattern.endsWith(QLatin1String(".ani"));
    auto path = [&](int i) {
        return pattern.arg(ani ? QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'))
                               : QString::number(i));
    };
    QVERIFY(!QFile::exists(path(first - 1)));
    QVERIFY(!QFile::exists(path(first + count)));
    for (int i = first; i < first + count; ++i) {
        const FrameSet set = DecodeFrameSet(path(i));
        QVERIFY2(set.valid, qPrintable(path(i)));
        QVERIFY2(set.frames.size() >= 2 && set.frames.size() <= 12, qPrintable(path(i)));
        const QSize size = set.frames.first().size();
        QVERIFY2(
            size.width() >= 24 && size.width() <= 40 && size.height() >= 24 && size.height() <= 40,
            qPrintable(path(i)));
        for (int delay : set.delays)
            QVERIFY2(delay >= 100 && delay <= 150, qPrintable(path(i) + QString::number(delay)));
        // Frames differ: the picture really moves.
        const QImage firstFrame = set.frames.first().toImage();
        bool moves = false;
        for (const QPixmap& frame : set.frames) moves = moves || frame.toImage() != firstFrame;
        QVERIFY2(moves, qPrintable(path(i)));
    }
}

void TestEmotionSets::aniFilesUseTheExactFormat() {
    for (int i = 0; i < 212; ++i) {
        const QString name = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        QFile file(QStringLiteral(":/emotions/fable/%1.ani").arg(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QList<QByteArray> lines = bytes.left(200).split('\n');
        QCOMPARE(lines.at(0), QByteArray("ANI\r"));
        const int frames = lines.at(1).chopped(1).toInt();
        QCOMPARE(lines.at(2), (name + QStringLiteral(".png\r")).toUtf8());
        QCOMPARE(lines.at(3), QByteArray("1\r"));
        for (int k = 0; k < frames; ++k) QCOMPARE(lines.at(4 + k), lines.at(4));
        file.seek(0);
        AniImageHandler handler(&file);
        QCOMPARE(handler.imageCount(), frames);
        QImage strip;
        QVERIFY(handler.read(&strip));
        const int headerEnd = int(bytes.indexOf("\x89PNG"));
        QVERIFY(headerEnd > 0);
        const QImage whole = QImage::fromData(bytes.mid(headerEnd), "PNG");
        QCOMPARE(whole.width() % frames, 0);
        QCOMPARE(whole.width() / frames, strip.width());
    }
}

QTEST_MAIN(TestEmotionSets)
#include "tst_emotion_sets.moc"
