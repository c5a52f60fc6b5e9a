/*
 * Checks the bundled emoticon sets and the compact way their frames are kept. `sets` decodes every
 * file of a set with DecodeFrameSet and checks its frame count, frame size, delays and movement.
 * It then compares each kept frame with the frame read straight from the file by PlainFrames, both
 * expanded to one format, and sums the bytes kept against what 32-bit copies would take.
 * `aniFilesUseTheExactFormat` reads each .ani file's text header and checks it against what
 * AniImageHandler reports. `compactFramesKeepEveryPixel` gives CompactFrames synthetic gradients
 * to fix when frames become indexed.
 */
#include "richview/ani_image_handler.h"
#include "richview/cached_movie.h"
#include "richview/frame_cache.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <QTest>

namespace {

// A frame as a pixmap would draw it.
QImage Expanded(const QImage& frame) {
    // Converting both sides to one 32-bit format lets an indexed frame and a 32-bit frame be
    // compared pixel by pixel, alpha included.
    return frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The frames as the file's reader gives them, nothing kept compactly.
QList<QImage> PlainFrames(const QString& fileName) {
    QList<QImage> frames;
    QFile file(fileName);
    // .ani files are read frame by frame through AniImageHandler; any other file, or an .ani the
    // handler refuses, falls back to QImageReader.
    if (file.open(QIODevice::ReadOnly) && AniImageHandler::canRead(&file)) {
        AniImageHandler reader(&file);
        for (int i = 0; i < reader.imageCount(); ++i) {
            // The handler is positioned on frame i before each read, so frames come out in index
            // order.
            reader.jumpToImage(i);
            QImage frame;
            reader.read(&frame);
            frames.append(frame);
        }
        return frames;
    }
    QImageReader reader(fileName);
    // Reads until the reader returns a null image, which ends the list at the last frame or at the
    // first error.
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read()) frames.append(frame);
    return frames;
}

}  // namespace

// The three emoticon sets as the chat markup names them, checked picture by picture.
class TestEmotionSets : public QObject {
    Q_OBJECT

private slots:
    void sets_data();
    void sets();
    void aniFilesUseTheExactFormat();
    void compactFramesKeepEveryPixel();
};

void TestEmotionSets::sets_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    // The pattern's %1 is filled by the path lambda in `sets`; first and count give the numbering
    // range of the set's files.
    QTest::newRow("system") << QStringLiteral(":/emotions/sys/%1.gif") << 1 << 98;
    QTest::newRow("member") << QStringLiteral(":/emotions/vip/%1.gif") << 1 << 48;
    // Fable files are numbered from 0 and padded to three digits, unlike the GIF sets, which start
    // at 1 and are not padded.
    QTest::newRow("fable") << QStringLiteral(":/emotions/fable/%1.ani") << 0 << 212;
}

void TestEmotionSets::sets() {
    QFETCH(QString, pattern);
    QFETCH(int, first);
    QFETCH(int, count);
    const bool ani = pattern.endsWith(QLatin1String(".ani"));
    auto path = [&](int i) {
        // For example, i = 7 gives ":/emotions/fable/007.ani" for the fable set and
        // ":/emotions/sys/7.gif" for the system set.
        return pattern.arg(ani ? QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'))
                               : QString::number(i));
    };
    qint64 compact = 0;
    qint64 full = 0;
    // The numbers just outside the range must not exist, so the count in sets_data matches the
    // resources exactly: for "system", sys/0.gif and sys/99.gif are absent.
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
        const QImage firstFrame = Expanded(set.frames.first());
        bool moves = false;
        // The short-circuit stops converting frames once one differing frame has been found.
        for (const QImage& frame : set.frames) moves = moves || Expanded(frame) != firstFrame;
        QVERIFY2(moves, qPrintable(path(i)));

        // Kept compactly without changing a pixel: each frame as drawn equals the frame read
        // straight from the file.
        const QList<QImage> plain = PlainFrames(path(i));
        QCOMPARE(plain.size(), set.frames.size());
        for (int k = 0; k < plain.size(); ++k)
            QVERIFY2(Expanded(set.frames.at(k)) == Expanded(plain.at(k)), qPrintable(path(i)));
        // compact counts the bytes of the frames as kept; full counts a premultiplied ARGB32 copy
        // of each plain frame, 4 bytes a pixel.
        compact += FrameBytes(set);
        for (const QImage& frame : plain) full += Expanded(frame).sizeInBytes();
    }
    qInfo("%s: %lld bytes of frames kept, %lld as 32-bit pixmaps", QTest::currentDataTag(), compact,
          full);
    // The GIF sets are kept as 8-bit frames; the fable pictures use more than 256 colours each.
    if (!ani) QVERIFY(compact * 3 < full);
}

void TestEmotionSets::aniFilesUseTheExactFormat() {
    // 212 is the fable set's count from sets_data.
    for (int i = 0; i < 212; ++i) {
        const QString name = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        QFile file(QStringLiteral(":/emotions/fable/%1.ani").arg(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The header fits in the first 200 bytes. Splitting on '\n' leaves each line's trailing
        // '\r', which is why every expected line ends in "\r".
        const QList<QByteArray> lines = bytes.left(200).split('\n');
        QCOMPARE(lines.at(0), QByteArray("ANI\r"));
        // chopped(1) drops the '\r' before the frame count is parsed.
        const int frames = lines.at(1).chopped(1).toInt();
        // The third line names the frame strip after the file itself, e.g. "007.png" in 007.ani.
        QCOMPARE(lines.at(2), (name + QStringLiteral(".png\r")).toUtf8());
        QCOMPARE(lines.at(3), QByteArray("1\r"));
        // The per-frame lines must all repeat the first one.
        for (int k = 0; k < frames; ++k) QCOMPARE(lines.at(4 + k), lines.at(4));
        file.seek(0);
        AniImageHandler handler(&file);
        QCOMPARE(handler.imageCount(), frames);
        QImage strip;
        QVERIFY(handler.read(&strip));
        // The embedded PNG starts at its signature, so every byte before it is header text.
        const int headerEnd = int(bytes.indexOf("\x89PNG"));
        QVERIFY(headerEnd > 0);
        const QImage whole = QImage::fromData(bytes.mid(headerEnd), "PNG");
        // The PNG holds all frames side by side: 4 frames of 24 pixels make a 96-pixel-wide image,
        // and 96 / 4 must equal the width of the frame the handler returns.
        QCOMPARE(whole.width() % frames, 0);
        QCOMPARE(whole.width() / frames, strip.width());
    }
}

// Frames that together use at most 256 colours share one 8-bit colour table; more colours, or a
// premultiplied source, stay 32-bit. Either way every pixel, alpha included, is drawn as before.
void TestEmotionSets::compactFramesKeepEveryPixel() {
    // The image has 16 x 20 = 320 pixels, and pixel n takes colour n % colours, so it holds at
    // most `colours` distinct colours. Red is n % 256 and blue rises at n = 256, so each n gives
    // its own colour. Alpha stays between 40 and 239, so every pixel is translucent.
    auto gradient = [](int colours, QImage::Format format) {
        QImage image(16, 20, QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int n = (y * image.width() + x) % colours;
                image.setPixel(x, y, qRgba(n % 256, 255 - n % 256, n / 256 * 60, 40 + n % 200));
            }
        // The gradient is built as ARGB32 and then converted, so each case controls its source
        // format.
        return image.convertToFormat(format);
    };
    struct Case {
        const char* name;
        QList<QImage> frames;
        bool indexed;
    };
    // In "256 colours over two frames", the 200 colours of the first frame are the first 200 of
    // the second, so together they hold 256 colours and still fit one table; with 257 they no
    // longer fit.
    const Case cases[] = {
        {"few colours, translucent",
         {gradient(3, QImage::Format_ARGB32), gradient(5, QImage::Format_ARGB32)},
         true},
        {"256 colours over two frames",
         {gradient(200, QImage::Format_ARGB32), gradient(256, QImage::Format_ARGB32)},
         true},
        {"257 colours over two frames",
         {gradient(200, QImage::Format_ARGB32), gradient(257, QImage::Format_ARGB32)},
         false},
        {"an indexed source", {gradient(7, QImage::Format_Indexed8)}, true},
        {"a premultiplied source", {gradient(3, QImage::Format_ARGB32_Premultiplied)}, false},
    };
    for (const Case& c : cases) {
        const QList<QImage> compact = CompactFrames(c.frames);
        QCOMPARE(compact.size(), c.frames.size());
        for (int k = 0; k < compact.size(); ++k) {
            const QImage& frame = compact.at(k);
            QVERIFY2((frame.format() == QImage::Format_Indexed8) == c.indexed, c.name);
            QVERIFY2(Expanded(frame) == Expanded(c.frames.at(k)), c.name);
            // One table for the whole animation.
            if (c.indexed)
                QVERIFY2(frame.colorTable().constData() == compact.first().colorTable().constData(),
                         c.name);
        }
    }
}

QTEST_MAIN(TestEmotionSets)
#include "tst_emotion_sets.moc"
