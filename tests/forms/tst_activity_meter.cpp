// The activity meter's counting on a clock of the test's own: readings at steady rates, after
// silence, the peak and the sparkline.

#include "forms/activity_meter.h"

#include <QTest>

#include <cstdint>
#include <vector>

namespace {

constexpr std::int64_t kStart = 5'000'123;  // not on a second's edge

}  // namespace

class TestActivityMeter : public QObject {
    Q_OBJECT

private slots:
    void steadyRates();
    void silenceAndBursts();
    void peakAndSparkline();
    void peakOfMinutesNobodyRead();
};

// A fixed rate reads within a few percent of itself at every second once 10 s have passed, and
// from then on stays there.
void TestActivityMeter::steadyRates() {
    struct Case {
        const char* name;
        int perMinute;
        int low, high;
    };
    const Case cases[] = {
        {"120 a minute", 120, 115, 125},
        {"one every 2 s", 30, 27, 33},
        {"1,000 a second", 60'000, 59'000, 61'000},
    };
    for (const Case& c : cases) {
        ActivityMeter meter;
        meter.reset(kStart);
        const std::int64_t gapUs = 60'000'000 / c.perMinute;
        std::int64_t nextUs = std::int64_t(kStart) * 1000 + gapUs / 2;
        for (int second = 1; second <= 180; ++second) {
            const std::int64_t now = kStart + second * 1000;
            while (nextUs <= now * 1000) {
                meter.add(nextUs / 1000);
                nextUs += gapUs;
            }
            if (second < 10) continue;
            const int reading = meter.perMinute(now);
            QVERIFY2(reading >= c.low && reading <= c.high,
                     qPrintable(QStringLiteral("%1 at %2 s: %3")
                                    .arg(QString::fromUtf8(c.name))
                                    .arg(second)
                                    .arg(reading)));
        }
    }
}

void TestActivityMeter::silenceAndBursts() {
    ActivityMeter meter;
    meter.reset(kStart);
    QCOMPARE(meter.perMinute(kStart), 0);
    QCOMPARE(meter.perMinute(kStart + 30'000), 0);
    meter.add(kStart + 30'000, 90);  // a burst of 90 at 30 s
    QCOMPARE(meter.perMinute(kStart + 60'000), 90);
    QCOMPARE(meter.perMinute(kStart + 89'000), 90);
    QCOMPARE(meter.perMinute(kStart + 91'000), 0);  // out of the window
    // A clock that jumps hours ahead (a suspended machine) forgets everything, quickly.
    meter.add(kStart + 100'000, 5);
    QCOMPARE(meter.perMinute(kStart + 10LL * 3600 * 1000), 0);
    // Stamped long before the history: ignored.
    meter.add(kStart, 1000);
    QCOMPARE(meter.perMinute(kStart + 10LL * 3600 * 1000), 0);
}

void TestActivityMeter::peakAndSparkline() {
    ActivityMeter meter;
    meter.reset(kStart);
    // Five messages in the first second read as 300 a minute, too early to be a peak.
    meter.add(kStart + 100, 5);
    QVERIFY(meter.perMinute(kStart + 1'000) >= 250);
    QCOMPARE(meter.peak(), 0);
    // Minute 2 to 3: 240 a minute (4 a second); then quiet.
    for (int s = 60; s < 120; ++s) meter.add(kStart + s * 1000, 4);
    const int busy = meter.perMinute(kStart + 120'000);
    QVERIFY(busy >= 235 && busy <= 245);
    // The minute of 60..119 s exactly, though the reading at 120.123 s missed a message of it.
    QCOMPARE(meter.peak(), 240);
    QCOMPARE(meter.perMinute(kStart + 300'000), 0);
    QCOMPARE(meter.peak(), 240);  // the session's best stays

    const QList<int> points = meter.sparkline(kStart + 300'000);
    QCOMPARE(points.size(), ActivityMeter::kSparkPoints);
    // 300 s after the start the last 31 points cover the session: the first second's five
    // messages are in point 29, the busy minute is the six points 36..41 (10 s each, at 240 a
    // minute), the rest is quiet.
    for (int i = 0; i < points.size(); ++i) {
        const bool busyPoint = i >= 36 && i <= 41;
        if (busyPoint)
            QVERIFY2(points[i] >= 200, qPrintable(QString::number(i)));
        else if (i < 29)
            QVERIFY2(points[i] == 0, qPrintable(QString::number(i)));
        else if (i == 29)
            QCOMPARE(points[i], 5 * 6);
        else if (i > 42)
            QVERIFY2(points[i] == 0, qPrintable(QString::number(i)));
    }
    meter.reset(kStart + 400'000);
    QCOMPARE(meter.peak(), 0);
    QCOMPARE(meter.sparkline(kStart + 400'000).count(0), ActivityMeter::kSparkPoints);
}

// The overlay reads the meter only while it is shown: a burst while it is hidden still makes the
// session's peak, from the counts kept per second.
void TestActivityMeter::peakOfMinutesNobodyRead() {
    struct Burst {
        int second;  // since the start
        int count;
    };
    struct Case {
        const char* name;
        std::vector<Burst> bursts;
        int readAtSecond;
        int peak;
    };
    const auto trickle = [] {
        std::vector<Burst> b{{90, 300}};
        for (int s = 100; s < 1000; s += 10) b.push_back({s, 1});
        return b;
    }();
    const Case cases[] = {
        {"a burst, then silence", {{90, 300}}, 600, 300},
        // The best minute holds the burst and the five messages of 100..140 s; read long after
        // the ten minutes of history forgot it.
        {"a burst, then a trickle", trickle, 1000, 305},
        {"two bursts a minute apart, never in one minute", {{70, 100}, {130, 150}}, 900, 150},
        {"two bursts within a minute", {{70, 100}, {129, 150}}, 900, 250},
        // Readings count from 10 s on: 50 messages over the first 10.877 s.
        {"a burst in the first seconds", {{2, 50}}, 300, 276},
    };
    for (const Case& c : cases) {
        ActivityMeter meter;
        meter.reset(kStart);
        for (const Burst& b : c.bursts) meter.add(kStart + b.second * 1000LL, b.count);
        meter.perMinute(kStart + c.readAtSecond * 1000LL);
        QVERIFY2(
            meter.peak() == c.peak,
            qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(c.name)).arg(meter.peak())));
    }
}

QTEST_MAIN(TestActivityMeter)
#include "tst_activity_meter.moc"
