#include "pagefeed/event_ring.h"

#include <QTest>

namespace {

QByteArray Data(int n) { return "line " + QByteArray::number(n); }

QList<QByteArray> DataOf(const ResumePlan& plan) {
    QList<QByteArray> out;
    for (const PageEvent& e : plan.events) out.append(e.data);
    return out;
}

QList<QByteArray> Range(int from, int to) {
    QList<QByteArray> out;
    for (int n = from; n <= to; ++n) out.append(Data(n));
    return out;
}

}  // namespace

class TstEventRing : public QObject {
    Q_OBJECT
private slots:
    void resumes() {
        EventRing ring(10, 4, 0xabc);
        QList<QByteArray> ids;
        for (int n = 1; n <= 25; ++n) ids.append(ring.add(Data(n)));
        QCOMPARE(ids.first(), QByteArray("abc-1"));
        // The ring holds lines 16..25.
        struct Case {
            const char* name;
            QByteArray lastId;
            bool fresh;
            QList<QByteArray> data;
        } cases[] = {
            {"known id: exactly what came after", ids[19], false, Range(21, 25)},
            {"the newest: nothing", ids[24], false, {}},
            {"just before the oldest kept: all, no gap", ids[14], false, Range(16, 25)},
            {"older than the ring: fresh with the backlog", ids[13], true, Range(22, 25)},
            {"no id: fresh", "", true, Range(22, 25)},
            {"another run's id", "abd-20", true, Range(22, 25)},
            {"from the future", "abc-26", true, Range(22, 25)},
            {"not a number", "abc-2x", true, Range(22, 25)},
            {"garbage", "-", true, Range(22, 25)},
        };
        for (const Case& c : cases) {
            const ResumePlan plan = ring.resumeFrom(c.lastId);
            QVERIFY2(plan.fresh == c.fresh, c.name);
            QVERIFY2(DataOf(plan) == c.data, c.name);
        }
    }

    // A page that resumes again and again sees every line once, in order, without gaps.
    void repeatedResumesSeeEveryLineOnce() {
        EventRing ring(16, 5, 7);
        QList<QByteArray> seen;
        QByteArray last;
        int n = 0;
        for (int round = 0; round < 20; ++round) {
            for (int i = 0; i < round % 7; ++i) ring.add(Data(++n));
            const ResumePlan plan = ring.resumeFrom(last);
            if (plan.fresh) QVERIFY(last.isEmpty());  // only the first connect
            for (const PageEvent& e : plan.events) {
                seen.append(e.data);
                last = e.id;
            }
        }
        QCOMPARE(seen, Range(1, n));
    }

    // Memory stays bounded whatever the lines hold: old lines go once the bytes are used up, and
    // a resume from one of them starts fresh rather than skipping what went.
    void boundedByBytes() {
        EventRing ring(512, 50, 3, 10000);
        QByteArray firstId;
        for (int n = 0; n < 100; ++n) {
            const QByteArray id = ring.add(QByteArray(1000, 'x'));
            if (n == 0) firstId = id;
            QVERIFY(ring.bytes() <= 10000);
        }
        QVERIFY(ring.size() < 10);
        QVERIFY(ring.resumeFrom(firstId).fresh);
        ring.add(QByteArray(50000, 'y'));  // a line larger than the bound is still kept
        QCOMPARE(ring.size(), 1);
    }

    // After forget() no id given out before is taken as whole, even the newest one, so a page
    // holding it starts fresh with what came since; the ids keep counting in the same epoch.
    void forgottenIdsStartFresh() {
        EventRing ring(10, 4, 0xabc);
        QList<QByteArray> ids;
        for (int n = 1; n <= 5; ++n) ids.append(ring.add(Data(n)));
        ring.forget();
        QCOMPARE(ring.size(), 0);
        QCOMPARE(ring.bytes(), 0);
        QVERIFY(ring.resumeFrom(ids[4]).fresh);
        for (int n = 6; n <= 12; ++n) ids.append(ring.add(Data(n)));
        QCOMPARE(ids[5], QByteArray("abc-6"));
        struct Case {
            const char* name;
            QByteArray lastId;
            bool fresh;
            QList<QByteArray> data;
        } cases[] = {
            {"the newest before forgetting", ids[4], true, Range(9, 12)},
            {"older still", ids[0], true, Range(9, 12)},
            {"given since: what came after", ids[7], false, Range(9, 12)},
            {"the newest: nothing", ids[11], false, {}},
        };
        for (const Case& c : cases) {
            const ResumePlan plan = ring.resumeFrom(c.lastId);
            QVERIFY2(plan.fresh == c.fresh, c.name);
            QVERIFY2(DataOf(plan) == c.data, c.name);
        }
    }

    void emptyRing() {
        EventRing ring(8, 4, 1);
        const ResumePlan plan = ring.resumeFrom("");
        QVERIFY(plan.fresh);
        QVERIFY(plan.events.isEmpty());
        QVERIFY(ring.resumeFrom("1-0").events.isEmpty());
        QVERIFY(!ring.resumeFrom("1-0").fresh);
    }
};

QTEST_GUILESS_MAIN(TstEventRing)
#include "tst_event_ring.moc"
