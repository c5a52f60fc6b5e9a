/*
 * Checks AniImageHandler against byte streams built by MakeAni and read from a QBuffer. Tests
 * cover header parsing, cutting the strip into frames, per-frame delays under each delay mode,
 * jumping and wrapping of the frame index, and rejection of broken input with zero frames. They
 * also cover lookup of the format through QImageReader and QMovie once it is registered. Each test
 * makes its own handler, so no state carries over between them.
 */
#include "richview/ani_image_handler.h"
#include "richview/ani_image_plugin.h"
#include "tests/richview/ani_fixture.h"

#include <QBuffer>
#include <QImageReader>
#include <QMovie>
#include <QTest>

class TestAniImageHandler : public QObject {
    Q_OBJECT

private slots:
    // Registration must happen before readersFindTheFormat asks Qt for the "ani" format.
    void initTestCase() { RegisterAniImageFormat(); }
    void geometryAndOrder_data();
    void geometryAndOrder();
    void delayModes_data();
    void delayModes();
    void jumps();
    void bareLineFeedsAreMisread();
    void brokenSourcesGiveNoFrames_data();
    void brokenSourcesGiveNoFrames();
    void readersFindTheFormat();
};

void TestAniImageHandler::geometryAndOrder_data() {
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("stripWidth");
    QTest::addColumn<int>("height");
    QTest::newRow("one frame is a still picture") << 1 << 40 << 30;
    // 192 / 8 gives 24-px frames; the 29-frame row uses 13-px frames.
    QTest::newRow("8 frames in a 192-px strip") << 8 << 192 << 24;
    QTest::newRow("29 frames") << 29 << 29 * 13 << 17;
}

// Frames come out in order 0..N-1, each cut from its own slice of the strip with its own delay,
// and the index wraps after the last one.
void TestAniImageHandler::geometryAndOrder() {
    QFETCH(int, frames);
    QFETCH(int, stripWidth);
    QFETCH(int, height);
    AniRecipe recipe;
    recipe.frames = frames;
    recipe.frameWidth = stripWidth / frames;
    recipe.frameHeight = height;
    recipe.delays.clear();
    // Delays of 50, 60, 70 and so on make a frame paired with the wrong delay show up.
    for (int i = 0; i < frames; ++i) recipe.delays.append(50 + 10 * i);
    QByteArray bytes = MakeAni(recipe);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    AniImageHandler handler(&buffer);

    QVERIFY(handler.canRead());
    QCOMPARE(handler.imageCount(), frames);
    QCOMPARE(handler.frameSize(), QSize(stripWidth / frames, height));
    QCOMPARE(handler.pictureName(), QStringLiteral("000.png"));
    QCOMPARE(handler.loopCount(), -1);
    for (int i = 0; i < frames; ++i) {
        QCOMPARE(handler.currentImageNumber(), i);
        QCOMPARE(handler.nextImageDelay(), 50 + 10 * i);
        QImage frame;
        QVERIFY(handler.read(&frame));
        QCOMPARE(frame.size(), QSize(stripWidth / frames, height));
        // Checking two opposite corners shows the frame was cut from its own slice and not a
        // neighbour's.
        QCOMPARE(frame.pixel(0, 0), FrameColor(i).rgba());
        QCOMPARE(frame.pixel(frame.width() - 1, height - 1), FrameColor(i).rgba());
    }
    // After the last frame is read, the index wraps back to 0.
    QCOMPARE(handler.currentImageNumber(), 0);
}

void TestAniImageHandler::delayModes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("expected");
    // With mode 0, the one delay line of 120 serves all three frames.
    QTest::newRow("mode 0: the single delay for every frame") << 0 << 120;
    QTest::newRow("mode 2: no delay") << 2 << 0;
}

void TestAniImageHandler::delayModes() {
    QFETCH(int, mode);
    QFETCH(int, expected);
    AniRecipe recipe;
    recipe.frames = 3;
    recipe.delayMode = mode;
    recipe.delays = {120};
    QByteArray bytes = MakeAni(recipe);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    AniImageHandler handler(&buffer);
    QCOMPARE(handler.imageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(handler.nextImageDelay(), expected);
        // Reading into a null image still advances to the next frame.
        QVERIFY(handler.read(nullptr));
    }
}

void TestAniImageHandler::jumps() {
    AniRecipe recipe;
    recipe.frames = 4;
    recipe.delays = {10, 20, 30, 40};
    QByteArray bytes = MakeAni(recipe);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    AniImageHandler handler(&buffer);

    QVERIFY(handler.jumpToImage(3));
    // Jumping to frame 3 of 4 and then to the next wraps to 0.
    QVERIFY(handler.jumpToNextImage());
    QCOMPARE(handler.currentImageNumber(), 0);
    QVERIFY(handler.jumpToImage(2));
    // Indexes 4 and -1 fall outside 0..3 and are refused, so the index stays at 2 with delay 30.
    QVERIFY(!handler.jumpToImage(4));
    QVERIFY(!handler.jumpToImage(-1));
    QCOMPARE(handler.currentImageNumber(), 2);
    QCOMPARE(handler.nextImageDelay(), 30);
    // Writing is not supported.
    QVERIFY(!handler.write(QImage()));
}

// The reader always drops two bytes per header line: "12\n" reads as 1 frame.
void TestAniImageHandler::bareLineFeedsAreMisread() {
    AniRecipe recipe;
    recipe.frames = 12;
    recipe.frameWidth = 10;
    recipe.eol = "\n";
    recipe.delayMode = 11;  // reads as 1: one delay line per frame
    recipe.delays = {250};
    QByteArray bytes = MakeAni(recipe);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    AniImageHandler handler(&buffer);
    // Traced through the header, "12" reads as 1 frame, "000.png" as "000.pn" and "250" as 25, so
    // the single frame spans the whole 12 × 10 = 120-px strip.
    QCOMPARE(handler.imageCount(), 1);
    QCOMPARE(handler.delayMode(), 1);
    QCOMPARE(handler.pictureName(), QStringLiteral("000.pn"));
    QCOMPARE(handler.nextImageDelay(), 25);
    QCOMPARE(handler.frameSize(), QSize(120, 24));
}

void TestAniImageHandler::brokenSourcesGiveNoFrames_data() {
    QTest::addColumn<QByteArray>("bytes");
    AniRecipe zero;
    zero.countText = "0";
    zero.delays = {};
    AniRecipe negative;
    negative.countText = "-3";
    negative.delays = {};
    AniRecipe notANumber;
    notANumber.countText = "lots";
    notANumber.delays = {};
    AniRecipe moreFramesThanPixels;
    moreFramesThanPixels.countText = "100";
    moreFramesThanPixels.delayMode = 0;
    moreFramesThanPixels.delays = {100};
    QTest::newRow("count 0") << MakeAni(zero);
    QTest::newRow("count below 0") << MakeAni(negative);
    QTest::newRow("count not a number") << MakeAni(notANumber);
    // The strip holds the default 2 frames of 24 px, which is 48 px wide and too narrow for 100
    // frames.
    QTest::newRow("more frames than strip pixels") << MakeAni(moreFramesThanPixels);
    // The header ends after the count, with no name, mode or delays.
    QTest::newRow("header cut short") << QByteArray("ANI\r\n3\r\n");
    // A huge count must not make the reader spin through delay lines that are not there.
    QTest::newRow("delay lines missing") << QByteArray("ANI\r\n2000000000\r\nx.png\r\n1\r\n5\r\n");
    // A complete header followed by bytes that do not decode as PNG.
    QTest::newRow("strip not a PNG") << QByteArray("ANI\r\n1\r\nx.png\r\n1\r\n100\r\nnot png");
}

void TestAniImageHandler::brokenSourcesGiveNoFrames() {
    QFETCH(QByteArray, bytes);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    AniImageHandler handler(&buffer);
    QCOMPARE(handler.imageCount(), 0);
    // With no frames there is no delay to give, so it is 0.
    QCOMPARE(handler.nextImageDelay(), 0);
    QImage frame;
    QVERIFY(!handler.read(&frame));
    // A failed read leaves the image null.
    QVERIFY(frame.isNull());
}

// The handler is registered as an image format: readers recognise ".ani" by content too.
void TestAniImageHandler::readersFindTheFormat() {
    AniRecipe recipe;
    recipe.frames = 3;
    recipe.delays = {100, 100, 100};
    QByteArray bytes = MakeAni(recipe);
    QVERIFY(QImageReader::supportedImageFormats().contains("ani"));

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The buffer has no file name, so the format is found from its content.
    QCOMPARE(reader.format(), QByteArray("ani"));
    QCOMPARE(reader.imageCount(), 3);
    QCOMPARE(reader.read().size(), QSize(24, 24));

    QBuffer movieBuffer(&bytes);
    movieBuffer.open(QIODevice::ReadOnly);
    QMovie movie(&movieBuffer);
    QVERIFY(movie.isValid());
    QCOMPARE(movie.frameCount(), 3);
    // The first jump loads frame 0, whose colour is FrameColor(0).
    QVERIFY(movie.jumpToNextFrame());
    QCOMPARE(movie.currentImage().pixel(0, 0), FrameColor(0).rgba());
}

QTEST_MAIN(TestAniImageHandler)
#include "tst_ani_image_handler.moc"
