// The interaction counter's rules without its window: keywords, votes, the table and row order.

#include "forms/interaction_keywords.h"
#include "forms/qlistwidgetitemsort.h"

#include <QListWidget>
#include <QTest>

class TestInterationKeywords : public QObject {
    Q_OBJECT

private slots:
    void keyword_data();
    void keyword();
    void voteText_data();
    void voteText();
    void handOverMatching();
    void tableCountsEveryMessage();
    void rowLabel();
    void listSortsByCountDescending();
};

void TestInterationKeywords::keyword_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("expected");

    struct Case {
        const char* name;
        const char* content;
        int filter;
        const char* expected;
    };
    // The first song only; empty brackets still make a keyword; an unclosed title gives nothing; a
    // topic ends at the next @, so "@a@b@" gives "@a@"; a lone @ gives nothing; a vote gives its
    // single digit; and kinds outside the known ones give an empty keyword.
    const Case cases[] = {
        {"first song only", "点歌《A》《B》", kFilterSong, "《A》"},
        {"empty song", "《》", kFilterSong, "《》"},
        {"unclosed song", "《A", kFilterSong, ""},
        {"empty topic", "@@", kFilterTopic, "@@"},
        {"shortest topic", "@a@b@", kFilterTopic, "@a@"},
        {"topic with text after", "@祝福@生日快乐", kFilterTopic, "@祝福@"},
        {"single at", "mail@home", kFilterTopic, ""},
        {"vote one", "111", kFilterVoteOne, "1"},
        {"vote two", "2", kFilterVoteTwo, "2"},
        {"no vote digit", "3", kFilterVoteOne, ""},
        {"unknown kind", "《A》", 4, ""},
        {"negative kind", "@a@", -1, ""},
    };
    for (const Case& c : cases)
        QTest::newRow(c.name) << QString::fromUtf8(c.content) << c.filter
                              << QString::fromUtf8(c.expected);
}

void TestInterationKeywords::keyword() {
    QFETCH(QString, content);
    QFETCH(int, filter);
    QFETCH(QString, expected);
    QCOMPARE(InterationKeyword(content, filter), expected);
}

void TestInterationKeywords::voteText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("digit");
    QTest::addColumn<bool>("vote");

    // A vote is text that, once outer spaces are trimmed, is made only of the given digit,
    // repeated any number of times. Its length is never read as a number, so twelve 1s still
    // count.
    QTest::newRow("one") << QStringLiteral("1") << QChar(u'1') << true;
    QTest::newRow("repeated, padded") << QStringLiteral(" 111 ") << QChar(u'1') << true;
    QTest::newRow("longer than an int") << QStringLiteral("111111111111") << QChar(u'1') << true;
    QTest::newRow("two twos") << QStringLiteral("22") << QChar(u'2') << true;
    QTest::newRow("mixed digits") << QStringLiteral("121") << QChar(u'1') << false;
    QTest::newRow("other digit") << QStringLiteral("2") << QChar(u'1') << false;
    // A sign, an inner space, another digit or surrounding words all make the text not a vote, and
    // so does blank text.
    QTest::newRow("signed") << QStringLiteral("-1") << QChar(u'1') << false;
    QTest::newRow("inner space") << QStringLiteral("1 1") << QChar(u'1') << false;
    QTest::newRow("in a sentence") << QStringLiteral("选1") << QChar(u'1') << false;
    QTest::newRow("blank") << QStringLiteral("  ") << QChar(u'1') << false;
}

void TestInterationKeywords::voteText() {
    QFETCH(QString, text);
    QFETCH(QChar, digit);
    QFETCH(bool, vote);
    QCOMPARE(IsVoteText(text, digit), vote);
}

void TestInterationKeywords::handOverMatching() {
    const QString both = QStringLiteral("@祝福@《生日快乐》");
    // One message can match the song kind and the topic kind at once, as fed twice in the form
    // tests.
    QVERIFY(MatchesInterationFilter(both, kFilterSong));
    QVERIFY(MatchesInterationFilter(both, kFilterTopic));
    QVERIFY(!MatchesInterationFilter(both, kFilterVoteOne));

    QVERIFY(MatchesInterationFilter(QStringLiteral("11"), kFilterVoteOne));
    QVERIFY(!MatchesInterationFilter(QStringLiteral("11"), kFilterVoteTwo));
    // A digit inside a sentence is not a vote, an unclosed title is not a song, and an unknown
    // kind matches nothing.
    QVERIFY(!MatchesInterationFilter(QStringLiteral("我选1号"), kFilterVoteOne));
    QVERIFY(!MatchesInterationFilter(QStringLiteral("《A"), kFilterSong));
    QVERIFY(!MatchesInterationFilter(QStringLiteral("1"), 7));
}

void TestInterationKeywords::tableCountsEveryMessage() {
    InterationKeywordTable table;
    InterationRecord vote{kFilterVoteOne, QStringLiteral("viewer"), QStringLiteral("1"), 0, ""};
    // add() returns the keyword's new count. The table counts every message, even identical
    // repeats from one viewer.
    QCOMPARE(table.add(QStringLiteral("1"), vote), 1);
    QCOMPARE(table.add(QStringLiteral("1"), vote), 2);
    vote.content = QStringLiteral("111");
    // "111" is filed under keyword "1" and counts like any other message for it.
    QCOMPARE(table.add(QStringLiteral("1"), vote), 3);

    InterationRecord song{kFilterSong, QStringLiteral("other"), QStringLiteral("《A》"), 1, "game"};
    QCOMPARE(table.add(QStringLiteral("《A》"), song), 1);

    const QList<InterationRecord> votes = table.records(QStringLiteral("1"));
    QCOMPARE(votes.size(), 3);
    // records() keeps arrival order, so the last added message is last.
    QCOMPARE(votes.last().content, QStringLiteral("111"));  // arrival order kept
    QCOMPARE(table.keywordCount(), 2);
    QVERIFY(!table.contains(QStringLiteral("2")));

    table.clear();
    QCOMPARE(table.keywordCount(), 0);
    // After clear() the table is empty, and an absent keyword counts 0.
    QCOMPARE(table.count(QStringLiteral("1")), 0);
}

void TestInterationKeywords::rowLabel() {
    // Vote keywords are shown with the 扣 prefix. A song whose title is a digit keeps its brackets,
    // so it is not taken for a vote.
    QCOMPARE(InterationRowLabel(QStringLiteral("1")), QStringLiteral("扣1"));
    QCOMPARE(InterationRowLabel(QStringLiteral("2")), QStringLiteral("扣2"));
    QCOMPARE(InterationRowLabel(QStringLiteral("《1》")), QStringLiteral("《1》"));
    // Both vote kinds sort as the vote-one kind; other kinds keep their own.
    QCOMPARE(InterationSortKind(kFilterVoteTwo), int(kFilterVoteOne));
    QCOMPARE(InterationSortKind(kFilterTopic), int(kFilterTopic));
}

void TestInterationKeywords::listSortsByCountDescending() {
    QListWidget list;
    // Sorting is turned on so that sortItems orders the items by their own comparison.
    list.setSortingEnabled(true);
    auto* a = new QListWidgetItemSort(&list);
    a->setText(QStringLiteral("a"));
    a->setCount(2);
    auto* b = new QListWidgetItemSort(&list);
    b->setText(QStringLiteral("b"));
    b->setCount(1);
    b->setSortKind(kFilterTopic);
    // Descending order puts the higher count first: a (2) before b (1), whatever b's kind.
    list.sortItems(Qt::DescendingOrder);
    QCOMPARE(list.item(0), a);

    // b overtakes a: the counts alone decide, not the kind or the text.
    b->setCount(3);
    list.sortItems(Qt::DescendingOrder);
    QCOMPARE(list.item(0), b);
    QCOMPARE(list.item(1), a);
}

QTEST_MAIN(TestInterationKeywords)
#include "tst_interation_keywords.moc"
