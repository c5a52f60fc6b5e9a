// "新" and "首次" marks: one per viewer per session, "首次" only for viewers the history store
// never saw, nothing from history when it is off.

#include "forms/viewer_marks.h"

#include <QTest>

#include <vector>

class TestViewerMarks : public QObject {
    Q_OBJECT

private slots:
    void marks();
    void sessions();
};

void TestViewerMarks::marks() {
    using M = ViewerMark;
    // When history is false, setKnownViewers is never called, so known is ignored. This is
    // different from history with an empty known set.
    struct Case {
        const char* name;
        bool markNew;
        bool markFirstVisit;
        bool history;
        std::vector<const char*> known;
        std::vector<const char*> lines;  // nicknames of the chat lines in order
        std::vector<M> expected;
    };
    // The first appearances of a, b and c are at indexes 0, 1 and 3. Every later line for the same
    // nickname expects None.
    const std::vector<const char*> lines = {"a", "b", "a", "c", "b", "a"};
    // In the "history and 新" case, known is {a, c}. So a and c get New, b is unknown and gets
    // FirstVisit, and a viewer never gets both marks.
    const Case cases[] = {
        {"defaults, no history: nothing",
         false,
         true,
         false,
         {},
         lines,
         {M::None, M::None, M::None, M::None, M::None, M::None}},
        {"新 on: one per nickname",
         true,
         true,
         false,
         {},
         lines,
         {M::New, M::New, M::None, M::New, M::None, M::None}},
        {"history: 首次 for the unknown only",
         false,
         true,
         true,
         {"a"},
         lines,
         {M::None, M::FirstVisit, M::None, M::FirstVisit, M::None, M::None}},
        {"history and 新: 首次 wins, 新 for the known",
         true,
         true,
         true,
         {"a", "c"},
         lines,
         {M::New, M::FirstVisit, M::None, M::New, M::None, M::None}},
        {"首次 off: history gives nothing",
         false,
         false,
         true,
         {},
         lines,
         {M::None, M::None, M::None, M::None, M::None, M::None}},
        {"empty history: everyone is first",
         false,
         true,
         true,
         {},
         {"x", "y", "x"},
         {M::FirstVisit, M::FirstVisit, M::None}},
        {"nicknames are exact",
         true,
         false,
         false,
         {},
         {"Ab", "ab", "Ab ", "Ab"},
         {M::New, M::New, M::New, M::None}},
        {"an empty nickname gets nothing", true, true, true, {}, {"", ""}, {M::None, M::None}},
    };
    for (const Case& c : cases) {
        ViewerMarks marks;
        marks.setMarkNew(c.markNew);
        marks.setMarkFirstVisit(c.markFirstVisit);
        // Calling setKnownViewers turns history on even with an empty set. In that case every
        // nickname counts as unknown, as the "everyone is first" case shows.
        if (c.history) {
            QSet<QString> known;
            for (const char* k : c.known) known.insert(QString::fromUtf8(k));
            marks.setKnownViewers(known);
        }
        // The expected list must match lines in length. The index in the message points at the
        // failing chat line.
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            QVERIFY2(
                marks.markFor(QString::fromUtf8(c.lines[i])) == c.expected[i],
                qPrintable(QStringLiteral("%1, line %2").arg(QString::fromUtf8(c.name)).arg(i)));
    }
}

// setMarkFirstVisit is never called here, yet "fresh" gets FirstVisit, so the marks are expected
// to default to first-visit marking on.
void TestViewerMarks::sessions() {
    ViewerMarks marks;
    marks.setMarkNew(true);
    marks.setKnownViewers({QStringLiteral("old")});
    QCOMPARE(marks.markFor(QStringLiteral("old")), ViewerMark::New);
    QCOMPARE(marks.markFor(QStringLiteral("fresh")), ViewerMark::FirstVisit);
    QCOMPARE(marks.markFor(QStringLiteral("old")), ViewerMark::None);
    // startSession forgets who already got a mark, but the known-viewer set stays.
    marks.startSession();  // a new session: each gets one mark again
    QCOMPARE(marks.markFor(QStringLiteral("old")), ViewerMark::New);
    QCOMPARE(marks.markFor(QStringLiteral("old")), ViewerMark::None);
    // History turned off: no "首次", no error.
    marks.clearKnownViewers();
    QVERIFY(!marks.hasHistory());
    QCOMPARE(marks.markFor(QStringLiteral("another")), ViewerMark::New);
    QCOMPARE(ViewerMarkText(ViewerMark::FirstVisit), QStringLiteral("首次"));
    QCOMPARE(ViewerMarkText(ViewerMark::New), QStringLiteral("新"));
    // None has no text, so callers can skip drawing a mark when the string is empty.
    QVERIFY(ViewerMarkText(ViewerMark::None).isEmpty());
}

QTEST_MAIN(TestViewerMarks)
#include "tst_viewer_marks.moc"
