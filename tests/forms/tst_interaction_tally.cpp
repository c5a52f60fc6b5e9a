// Counting rules of a count: every message by default, one per viewer with "每人一票".

#include "forms/interaction_tally.h"

#include <QTest>

#include <utility>
#include <vector>

namespace {

struct Msg {
    int filter;
    const char* keyword;
    const char* nick;
};

// 50 viewers each voting "1" three times.
std::vector<Msg> fiftyViewersThreeTimes() {
    // Kept static because each Msg holds only a const char* into these buffers, so the buffers
    // must still exist after the function returns; clear() first so that the refill holds exactly
    // 50 nicknames.
    static std::vector<QByteArray> nicks;
    nicks.clear();
    for (int i = 0; i < 50; ++i) nicks.push_back("viewer" + QByteArray::number(i));
    std::vector<Msg> out;
    // Rounds are the outer loop, so the 50 nicknames repeat in the same order three times: 150
    // messages in all, 3 from each viewer.
    for (int round = 0; round < 3; ++round)
        for (const QByteArray& n : nicks) out.push_back({kFilterVoteOne, "1", n.constData()});
    return out;
}

}  // namespace

class TestInterationTally : public QObject {
    Q_OBJECT

private slots:
    void counts();
    void changedRowsReported();
    void switchingRecounts();
};

// Each case builds a fresh tally, so no counts or per-viewer memory carry from one case to the
// next.
void TestInterationTally::counts() {
    struct Case {
        const char* name;
        bool onePerViewer;
        std::vector<Msg> messages;
        // Each pair is a keyword and its count. The list's length must also equal the number of
        // rows, so a keyword whose count has fallen to 0 still keeps its row, as in "fair: latest
        // vote replaces".
        std::vector<std::pair<const char*, int>> expected;
    };
    // Built once and used by a default case and a one-per-viewer case: the same 150 messages give
    // 150 and 50.
    const std::vector<Msg> fifty = fiftyViewersThreeTimes();
    // A votes 1 twice, then 2. By default that gives "1" 2 and "2" 1. With one per viewer only A's
    // latest vote stands, so "1" drops to 0 and "2" is 1.
    const std::vector<Msg> changedMind = {
        {kFilterVoteOne, "1", "A"}, {kFilterVoteOne, "1", "A"}, {kFilterVoteTwo, "2", "A"}};
    // With one per viewer, A's two 《X》 count once and B's adds one, giving 2. A's 《Y》 is another
    // keyword and still counts, so one viewer may back several songs. A's two @t@ collapse to 1.
    const std::vector<Msg> songs = {{kFilterSong, "《X》", "A"}, {kFilterSong, "《X》", "A"},
                                    {kFilterSong, "《Y》", "A"}, {kFilterSong, "《X》", "B"},
                                    {kFilterTopic, "@t@", "A"},  {kFilterTopic, "@t@", "A"}};
    const std::vector<Msg> topicAndSong = {{kFilterTopic, "@a@", "A"}, {kFilterSong, "《b》", "A"}};
    const Case cases[] = {
        // The default: every message counts, repeats by the same viewer too.
        {"default: same viewer 1 three times",
         false,
         {{kFilterVoteOne, "1", "A"}, {kFilterVoteOne, "1", "A"}, {kFilterVoteOne, "1", "A"}},
         {{"1", 3}}},
        {"default: 50 viewers x3", false, fifty, {{"1", 150}}},
        {"default: changed mind", false, changedMind, {{"1", 2}, {"2", 1}}},
        {"default: songs and topics", false, songs, {{"《X》", 3}, {"《Y》", 1}, {"@t@", 2}}},
        {"default: topic and song of one message", false, topicAndSong, {{"@a@", 1}, {"《b》", 1}}},
        // One per viewer.
        {"fair: 50 viewers x3", true, fifty, {{"1", 50}}},
        {"fair: latest vote replaces", true, changedMind, {{"1", 0}, {"2", 1}}},
        {"fair: back and forth",
         true,
         {{kFilterVoteOne, "1", "A"},
          {kFilterVoteTwo, "2", "A"},
          {kFilterVoteOne, "1", "A"},
          {kFilterVoteTwo, "2", "B"}},
         {{"1", 1}, {"2", 1}}},
        {"fair: repeats of songs and topics do not add",
         true,
         songs,
         {{"《X》", 2}, {"《Y》", 1}, {"@t@", 1}}},
        {"fair: a vote does not use up a song",
         true,
         {{kFilterVoteOne, "1", "A"}, {kFilterSong, "《X》", "A"}, {kFilterTopic, "@t@", "A"}},
         {{"1", 1}, {"《X》", 1}, {"@t@", 1}}},
        {"fair: nicknames are exact",
         true,
         {{kFilterVoteOne, "1", "A"}, {kFilterVoteOne, "1", "a"}, {kFilterVoteOne, "1", "A "}},
         {{"1", 3}}},
    };
    for (const Case& c : cases) {
        InterationTally tally;
        // The mode is set before the first add, so every message is counted under that case's
        // rule.
        tally.setOnePerViewer(c.onePerViewer);
        for (const Msg& m : c.messages)
            tally.add(m.filter, QString::fromUtf8(m.keyword), QString::fromUtf8(m.nick));
        const QList<InterationItemData> rows = tally.rows();
        // Checking the row count as well as each keyword's count catches rows the case did not
        // expect.
        QVERIFY2(rows.size() == int(c.expected.size()), c.name);
        for (const auto& [k, n] : c.expected) {
            const QString keyword = QString::fromUtf8(k);
            QVERIFY2(tally.count(keyword) == n,
                     qPrintable(QStringLiteral("%1: %2 counts %3, expected %4")
                                    .arg(QString::fromUtf8(c.name), keyword)
                                    .arg(tally.count(keyword))
                                    .arg(n)));
        }
    }
}

// add() returns only the rows whose count this one message changed.
void TestInterationTally::changedRowsReported() {
    InterationTally tally;
    tally.setOnePerViewer(true);
    QCOMPARE(tally.add(kFilterVoteOne, QStringLiteral("1"), QStringLiteral("A")).size(), 1);
    // A repeat of the same vote under one per viewer changes no count, so no row is reported.
    QVERIFY(tally.add(kFilterVoteOne, QStringLiteral("1"), QStringLiteral("A")).isEmpty());
    // The change of mind lowers "1" and raises "2": the list must hear of both rows.
    const QList<InterationItemData> changed =
        tally.add(kFilterVoteTwo, QStringLiteral("2"), QStringLiteral("A"));
    // Two rows come back: first the lowered "1" (now 0, still tagged with its vote-one kind), then
    // the raised "2".
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed[0].keyword, QStringLiteral("1"));
    QCOMPARE(changed[0].count, 0);
    QCOMPARE(changed[0].filter, int(kFilterVoteOne));
    QCOMPARE(changed[1].keyword, QStringLiteral("2"));
    QCOMPARE(changed[1].count, 1);
    // A message with an empty keyword is ignored and reports nothing.
    QVERIFY(tally.add(kFilterSong, QString(), QStringLiteral("A")).isEmpty());  // no keyword

    // Without clear() this vote would repeat A's standing vote for "2" and report nothing. The row
    // with count 1 shows that clear() drops the per-viewer memory as well as the rows.
    tally.clear();
    QVERIFY(tally.rows().isEmpty());
    QCOMPARE(tally.add(kFilterVoteTwo, QStringLiteral("2"), QStringLiteral("A")).first().count, 1);
}

// Switching mode recounts from the messages the tally has kept, in both directions.
void TestInterationTally::switchingRecounts() {
    InterationTally tally;
    for (int i = 0; i < 3; ++i) tally.add(kFilterVoteOne, QStringLiteral("1"), QStringLiteral("A"));
    tally.add(kFilterVoteTwo, QStringLiteral("2"), QStringLiteral("B"));
    QCOMPARE(tally.count(QStringLiteral("1")), 3);
    // Setting the mode returns a list of rows. Here it holds two rows, and the first has count 1
    // because A's three "1" votes fold into one.
    const QList<InterationItemData> fair = tally.setOnePerViewer(true);
    QCOMPARE(fair.size(), 2);
    QCOMPARE(fair[0].count, 1);
    QCOMPARE(tally.count(QStringLiteral("2")), 1);
    tally.setOnePerViewer(false);
    // Switching back gives 3 again, so the tally keeps every message and not only each viewer's
    // latest.
    QCOMPARE(tally.count(QStringLiteral("1")), 3);  // nothing was lost by switching
}

QTEST_MAIN(TestInterationTally)
#include "tst_interaction_tally.moc"
