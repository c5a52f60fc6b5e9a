// The interaction window's results as text: CSV fields and file, the short result.

#include "forms/interaction_export.h"

#include <QTest>

class TestInteractionExport : public QObject {
    Q_OBJECT

private slots:
    void csvField_data();
    void csvField();
    void wholeFile();
    void shortResult();
};

void TestInteractionExport::csvField_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    struct Case {
        const char* name;
        const char* text;
        const char* field;
    };
    // A field is wrapped in quotes when it holds a comma, a quote, CR or LF, or starts with a
    // space, and inner quotes are doubled. A leading =, +, -, @ or tab gets an apostrophe in
    // front. In the formula row both rules apply, and the apostrophe goes inside the quotes. @
    // inside the text adds nothing.
    const Case cases[] = {
        {"plain", "晴天", "晴天"},
        {"empty", "", ""},
        {"comma", "a,b", "\"a,b\""},
        {"quote", "say \"hi\"", "\"say \"\"hi\"\"\""},
        {"newline", "line1\nline2", "\"line1\nline2\""},
        {"carriage return", "a\rb", "\"a\rb\""},
        {"outer space kept", " a", "\" a\""},
        {"formula", "=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"plus", "+1", "'+1"},
        {"minus", "-2", "'-2"},
        {"at, a topic keyword", "@abc@", "'@abc@"},
        {"at inside is fine", "a@b", "a@b"},
        {"tab start", "\tx", "'\tx"},
    };
    for (const Case& c : cases)
        QTest::newRow(c.name) << QString::fromUtf8(c.text) << QString::fromUtf8(c.field);
}

void TestInteractionExport::csvField() {
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(CsvField(text), field);
}

void TestInteractionExport::wholeFile() {
    // The input lists vote two first, but the output puts vote one first.
    const QList<InterationItemData> rows = {
        {kFilterVoteTwo, QStringLiteral("2"), 43},
        {kFilterVoteOne, QStringLiteral("1"), 57},
        {kFilterSong, QStringLiteral("《a,b》"), 43},
    };
    SongQueue queue;
    // "a,b" is requested twice: it is counted as 2, keeps its first requester 小"明", and after
    // markPlayed with its title key it shows as 已播. The expected text lists the waiting C first.
    queue.add(QStringLiteral("a,b"), QStringLiteral("小\"明\""));
    queue.add(QStringLiteral("a,b"), QStringLiteral("x"));
    queue.add(QStringLiteral("C"), QStringLiteral("line\nbreak"));
    queue.markPlayed(SongQueue::titleKey(QStringLiteral("a,b")));
    const QByteArray csv = InteractionCsv(rows, queue.rows());
    // The file starts with a UTF-8 BOM and every row ends in CRLF. An empty line separates the two
    // tables, and a newline inside a quoted field is kept as it is.
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "类型,关键词,数量\r\n"
        "投票,1,57\r\n"
        "投票,2,43\r\n"
        "点歌,\"《a,b》\",43\r\n"
        "\r\n"
        "歌名,点歌人数,首点,状态\r\n"
        "C,1,\"line\nbreak\",等待\r\n"
        "\"a,b\",2,\"小\"\"明\"\"\",已播\r\n";
    QCOMPARE(csv, expected);
    // Empty count and queue: the headers alone.
    QVERIFY(InteractionCsv({}, {}).endsWith("歌名,点歌人数,首点,状态\r\n"));
}

void TestInteractionExport::shortResult() {
    const QList<InterationItemData> rows = {{kFilterVoteTwo, QStringLiteral("2"), 43},
                                            {kFilterVoteOne, QStringLiteral("1"), 57}};
    // Vote one comes first, the entries are two spaces apart, and an empty list gives an empty
    // string.
    QCOMPARE(ShortResult(rows), QStringLiteral("1：57票  2：43票"));
    QCOMPARE(ShortResult({}), QString());
}

QTEST_MAIN(TestInteractionExport)
#include "tst_interaction_export.moc"
