/*
 * Tests QGifPool and QCachedMovie on .ani files built by the fixture in a temporary directory,
 * with the pool's clock replaced by FakeTick so that only FakeNow() moves time. The tests cover
 * name registration and reference counts, how entries share decoded FrameSets in GlobalFrameCache,
 * when a frame advances (including wrap-around of the 32-bit tick), the switch between cached and
 * streamed decoding, failure, re-decoding after eviction, and the byte-counted cache bound. The
 * cache and the fake clock outlive each test, so every test writes its own file names.
 */
#include "richview/cached_movie.h"
#include "richview/frame_cache.h"
#include "richview/gif_pool.h"
#include "tests/richview/ani_fixture.h"

#include <QTemporaryDir>
#include <QTest>

class TestGifPool : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Restores the pool's default tick source once all tests have run.
    void cleanupTestCase() { QGifPool::setTickSource(nullptr); }
    void sameNameKeepsFirstEntry();
    void twoNamesShareOneFrameSet();
    void unknownAndInvalidNames();
    void retainOnly();
    void advancesAfterItsDelay();
    void delayComparisonSurvivesWrapAround_data();
    void delayComparisonSurvivesWrapAround();
    void streamingSwitch_data();
    void streamingSwitch();
    void failedIsFinal();
    void evictedFramesAreDecodedAgain();
    void boundCountsDecodedBytes();

private:
    // padTo pads the file to that many bytes when it is larger than the file; side gives the
    // square frames' width and height.
    QString ani(const QString& name, int frames, QList<int> delays, int padTo = 0, int side = 24);

    QTemporaryDir m_dir;
};

void TestGifPool::initTestCase() {
    QVERIFY(m_dir.isValid());
    // Set before any test runs, so frames advance only when a test adds to FakeNow().
    QGifPool::setTickSource(&FakeTick);
}

QString TestGifPool::ani(const QString& name, int frames, QList<int> delays, int padTo, int side) {
    AniRecipe recipe;
    recipe.frames = frames;
    recipe.frameWidth = side;
    recipe.frameHeight = side;
    recipe.delays = delays;
    QByteArray bytes = MakeAni(recipe);
    // Bytes after the PNG's end are ignored by the reader; they only make the file larger.
    if (padTo > bytes.size()) bytes.append(QByteArray(padTo - bytes.size(), '\0'));
    return WriteFile(m_dir.path(), name, bytes);
}

void TestGifPool::sameNameKeepsFirstEntry() {
    const QString first = ani(QStringLiteral("first.ani"), 2, {100, 100});
    const QString second = ani(QStringLiteral("second.ani"), 3, {100, 100, 100});
    QGifPool pool;
    pool.addFile(QStringLiteral("a"), first);
    QCachedMovie* movie = pool.movie(QStringLiteral("a"));
    QVERIFY(movie);
    // A second registration under a taken name is ignored: the count stays 1, the movie is the
    // same object and its key is still the first path.
    pool.addFile(QStringLiteral("a"), second);
    QCOMPARE(pool.count(), 1);
    QCOMPARE(pool.movie(QStringLiteral("a")), movie);
    QCOMPARE(movie->key(), first);
}

void TestGifPool::twoNamesShareOneFrameSet() {
    const QString file = ani(QStringLiteral("shared.ani"), 3, {100, 100, 100});
    QGifPool pool;
    pool.addFile(QStringLiteral("x"), file);
    pool.addFile(QStringLiteral("y"), file);
    QCOMPARE(pool.count(), 2);
    // Two names on one file give two pool entries but a single FrameSet in the global cache, keyed
    // by the path.
    const FrameSet* set = GlobalFrameCache().object(file);
    QVERIFY(set);
    QCOMPARE(set->frames.size(), 3);

    // 150 ms is more than the 100 ms needed for the first move, so the next look at a picture
    // advances it.
    FakeNow() += 150;
    bool advanced = false;
    const QPixmap x = pool.framePixmap(QStringLiteral("x"), &advanced);
    QVERIFY(advanced);
    QCOMPARE(x.toImage().pixel(0, 0), FrameColor(0).rgba());
    QCOMPARE(pool.movie(QStringLiteral("x"))->currentFrameNumber(), 0);
    // y shares the frames but was never looked at, so its cursor stays at -1, before the first
    // frame.
    QCOMPARE(pool.movie(QStringLiteral("y"))->currentFrameNumber(), -1);
    // Advancing x neither decoded nor replaced the shared set.
    QCOMPARE(GlobalFrameCache().object(file), set);
}

void TestGifPool::unknownAndInvalidNames() {
    QGifPool pool;
    QVERIFY(pool.frameImage(QStringLiteral("nobody")).isNull());
    // advanced starts true to show that the call clears it for an unknown name.
    bool advanced = true;
    QVERIFY(pool.framePixmap(QStringLiteral("nobody"), &advanced).isNull());
    QVERIFY(!advanced);
    pool.addFile(QStringLiteral("missing"), m_dir.filePath(QStringLiteral("missing.gif")));
    pool.addFile(QStringLiteral("junk"),
                 WriteFile(m_dir.path(), QStringLiteral("junk.gif"), "GIF89a not really"));
    // Neither a missing file nor one with a GIF signature but no picture data gets an entry.
    QCOMPARE(pool.count(), 0);
}

void TestGifPool::retainOnly() {
    const QString file = ani(QStringLiteral("retain.ani"), 2, {100, 100});
    QGifPool pool;
    for (const char* name : {"a", "b", "c"}) pool.addFile(QString::fromLatin1(name), file);
    // retainOnly keeps only the listed names that are already present, with the given counts: b
    // stays with count 3, while a and c go and the unknown "zzz" is not added.
    pool.retainOnly({{QStringLiteral("b"), 3}, {QStringLiteral("zzz"), 1}});
    QCOMPARE(pool.count(), 1);
    QCOMPARE(pool.refCount(QStringLiteral("b")), 3);
    pool.retainOnly({});
    QCOMPARE(pool.count(), 0);
    pool.addFile(QStringLiteral("a"), file);
    pool.clear();
    QCOMPARE(pool.count(), 0);
}

// A frame is held for strictly more than its delay.
void TestGifPool::advancesAfterItsDelay() {
    const QString file = ani(QStringLiteral("timing.ani"), 3, {100, 200, 100});
    QGifPool pool;
    pool.addFile(QStringLiteral("t"), file);
    struct Step {
        quint32 elapse;
        bool advances;
        int frame;
    };
    // From -1, +100 is exactly the delay, so nothing moves; +1 makes 101 > 100 and gives frame 0.
    // Frame 0 (100 ms) then moves to 1 after 101 ms, frame 1 (200 ms) moves to 2 after 201 ms, and
    // frame 2 wraps to 0 after 101 ms.
    const Step steps[] = {
        {100, false, -1},  // exactly the delay: not yet
        {1, true, 0},     {100, false, 0}, {1, true, 1},
        {200, false, 1},  {1, true, 2},    {101, true, 0},  // wraps to the first frame
    };
    for (const Step& step : steps) {
        FakeNow() += step.elapse;
        bool advanced = false;
        pool.framePixmap(QStringLiteral("t"), &advanced);
        QCOMPARE(advanced, step.advances);
        QCOMPARE(pool.movie(QStringLiteral("t"))->currentFrameNumber(), step.frame);
    }
}

void TestGifPool::delayComparisonSurvivesWrapAround_data() {
    QTest::addColumn<int>("delay");
    QTest::addColumn<quint32>("now");
    QTest::addColumn<quint32>("last");
    QTest::addColumn<bool>("elapsed");
    // The test expects true only when now - last, taken in unsigned 32-bit arithmetic, exceeds the
    // delay. For "counter wrapped", 50 - 0xFFFFFFC0 wraps to 114 > 100; with now = 10 it is 74,
    // too early.
    QTest::newRow("plain") << 100 << 1201u << 1100u << true;
    QTest::newRow("equal to the delay") << 100 << 1200u << 1100u << false;
    QTest::newRow("counter wrapped") << 100 << 50u << 0xFFFFFFC0u << true;
    QTest::newRow("counter wrapped, too early") << 100 << 10u << 0xFFFFFFC0u << false;
    // Here the unsigned difference wraps to a huge value, yet the expected result is false: a
    // clock that runs behind the last advance must not count as elapsed.
    QTest::newRow("clock behind the last advance") << 0 << 1000u << 1005u << false;
}

void TestGifPool::delayComparisonSurvivesWrapAround() {
    QFETCH(int, delay);
    QFETCH(quint32, now);
    QFETCH(quint32, last);
    QFETCH(bool, elapsed);
    QCOMPARE(QGifPool::delayElapsed(delay, now, last), elapsed);
}

void TestGifPool::streamingSwitch_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("streaming");
    // From the cache the first move goes from "before the first frame" to frame 0; a stream is
    // put on frame 0 by its first look at the picture.
    QTest::addColumn<int>("firstMove");
    QTest::addColumn<int>("side");
    // Files up to 524,288 bytes are decoded into the cache; at one byte more the movie streams.
    QTest::newRow("524,288 bytes are decoded into the cache") << 524288 << false << 0 << 24;
    QTest::newRow("one byte more is streamed") << 524289 << true << 1 << 24;
    // 4 frames of 400 x 400 take 640,000 bytes even at 8 bits a pixel: over a quarter of the
    // cache, however small the file. (A stream's delay is shortened by the time a frame of that
    // size takes to decode, which QMovie subtracts.)
    QTest::newRow("a small file of large frames is streamed") << 0 << true << 1 << 400;
}

void TestGifPool::streamingSwitch() {
    QFETCH(int, size);
    QFETCH(bool, streaming);
    QFETCH(int, firstMove);
    QFETCH(int, side);
    const QString file = ani(QStringLiteral("big%1-%2.ani").arg(size).arg(side), 4,
                             {100, 100, 100, 100}, size, side);
    // Only padded files have a known size to check.
    if (size > 0) QCOMPARE(QFileInfo(file).size(), qint64(size));
    QCachedMovie movie(file);
    QVERIFY(movie.isValid());
    QCOMPARE(movie.isStreaming(), streaming);
    // Only the cached path leaves the decoded set in GlobalFrameCache.
    QCOMPARE(GlobalFrameCache().contains(file), !streaming);
    // Both paths show the same frames in the same order.
    QCOMPARE(movie.currentPixmap().toImage().pixel(0, 0), FrameColor(0).rgba());
    for (int i = 0; i < 5; ++i) {
        QVERIFY(movie.jumpToNextFrame());
        // A cached movie moves through 0, 1, 2, 3, 0. A stream starts on frame 0, so with
        // firstMove = 1 it shows 1, 2, 3, 0, 1.
        const int expected = (firstMove + i) % 4;
        QCOMPARE(movie.currentFrameNumber(), expected);
        QCOMPARE(movie.currentPixmap().toImage().pixel(0, 0), FrameColor(expected).rgba());
        // Large frames stream with a delay shortened by decoding time, so only its range is
        // checked.
        if (side == 24) {
            QCOMPARE(movie.nextFrameDelay(), 100);
        } else {
            QVERIFY(movie.nextFrameDelay() > 0 && movie.nextFrameDelay() <= 100);
        }
    }
}

void TestGifPool::failedIsFinal() {
    AniRecipe empty;
    // A frame count of "0" with no delays gives a file the movie rejects.
    empty.countText = "0";
    empty.delays = {};
    const QString file = WriteFile(m_dir.path(), QStringLiteral("empty.ani"), MakeAni(empty));
    QCachedMovie movie(file);
    QVERIFY(!movie.isValid());
    QVERIFY(movie.isFailed());
    // Mending the file afterwards changes nothing for this cursor.
    ani(QStringLiteral("empty.ani"), 2, {100, 100});
    QVERIFY(!movie.jumpToNextFrame());
    QCOMPARE(movie.nextFrameDelay(), 0);
    QVERIFY(movie.currentPixmap().isNull());
    // A new movie on the same path reads the mended file, so the failure belongs to the first
    // cursor, not to the path.
    QVERIFY(QCachedMovie(file).isValid());
}

void TestGifPool::evictedFramesAreDecodedAgain() {
    const QString file = ani(QStringLiteral("evicted.ani"), 3, {100, 100, 100});
    QCachedMovie movie(file);
    // Two moves take the cursor from -1 to frame 1.
    QVERIFY(movie.jumpToNextFrame());
    QVERIFY(movie.jumpToNextFrame());
    // Drops the set behind the movie's back; the next pixmap must decode again and stay on frame
    // 1.
    QVERIFY(GlobalFrameCache().remove(file));
    QCOMPARE(movie.currentPixmap().toImage().pixel(0, 0), FrameColor(1).rgba());
    QVERIFY(GlobalFrameCache().contains(file));
    QCOMPARE(movie.currentFrameNumber(), 1);
}

// The cache's bound is counted in decoded bytes: sets that do not fit push the least recently
// shown ones out, and the one still playing stays.
void TestGifPool::boundCountsDecodedBytes() {
    const QString playing = ani(QStringLiteral("playing.ani"), 2, {100, 100});
    QCachedMovie shown(playing);
    QVERIFY(shown.isValid());
    const qint64 bytes = FrameBytes(*GlobalFrameCache().object(playing));
    QVERIFY(bytes > 0);
    // 4 frames of 200 x 200 at 8 bits: 160,000 bytes each set, thirteen of them fill the cache.
    for (int i = 0; i < 20; ++i) {
        QCachedMovie other(
            ani(QStringLiteral("other%1.ani").arg(i), 4, {100, 100, 100, 100}, 0, 200));
        QVERIFY(other.isValid());
        QVERIFY(!other.isStreaming());
        QVERIFY(shown.jumpToNextFrame());  // on screen: looked at every round
        QVERIFY(GlobalFrameCache().totalCost() <= kFrameCacheCost);
    }
    QVERIFY(GlobalFrameCache().contains(playing));
    // other0 was added first and never shown again, so it is the least recently shown set and is
    // among the first pushed out.
    QVERIFY(!GlobalFrameCache().contains(m_dir.filePath(QStringLiteral("other0.ani"))));
}

QTEST_MAIN(TestGifPool)
#include "tst_gif_pool.moc"
