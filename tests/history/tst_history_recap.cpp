// Recap figures, the thank-you text and both exports over a small fixture session.
#include "history/history_export.h"
#include "history/history_recap.h"
#include "history/history_writer.h"
#include "history/sqlite_db.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// T0 is a multiple of 60000, so the recap's per-minute buckets start at T0: the chats at 61000,
// 62000 and 63000 fall in the bucket at T0 + 60000.
constexpr std::int64_t T0 = 1699999980000;  // a whole minute
// Packs a double quote, a comma, an LF, a NUL byte and a byte that is not valid UTF-8 into one
// value, used as both nick and text to exercise CSV quoting and JSON escaping.
const std::string kHostile = std::string("他说\"q\",\n") + std::string("\0", 1) + "\xff";

// Builds an event `at` milliseconds after T0; the other fields keep their defaults.
HistoryEvent Ev(HistoryKind kind, std::int64_t at, const std::string& nick = {},
                const std::string& text = {}) {
    HistoryEvent e;
    e.kind = kind;
    e.tsMs = T0 + at;
    e.nick = nick;
    e.text = text;
    return e;
}
// The value is count times price, widened to 64 bits before the multiply so large counts cannot
// overflow int; a price of 0 gives a free gift with value 0.
HistoryEvent Gift(std::int64_t at, const std::string& nick, const std::string& gift, int count,
                  int price) {
    HistoryEvent e = Ev(HistoryKind::Gift, at, nick);
    e.gift = gift;
    e.count = count;
    e.value = static_cast<std::int64_t>(count) * price;
    return e;
}
HistoryEvent Num(HistoryKind kind, std::int64_t at, int n) {
    HistoryEvent e = Ev(kind, at);
    e.number = n;
    return e;
}

// Session 1: the figures below; session 2: an empty later session of another host.
void WriteFixture(const std::string& path) {
    // Zero retention days leaves the fixture's past timestamps alone; the retention tests treat 0
    // as no age limit.
    HistoryWriterOptions o;
    o.path = path;
    o.retention.days = 0;
    // The writer only lives inside this function, so the file is complete once it returns and
    // initTestCase can reopen it.
    HistoryWriter w(o, nullptr);
    HistorySessionStart s;
    s.hostNumber = 10001;
    s.roomId = 5001;
    s.hostNick = "主播";
    s.startedMs = T0;
    w.startSession(s);
    w.add(Num(HistoryKind::Follow, 1000, 100));
    w.add(Ev(HistoryKind::Chat, 2000, "甲", "hi"));
    w.add(Ev(HistoryKind::Chat, 3000, "乙", "hey"));
    w.add(Ev(HistoryKind::Entry, 4000, "丁"));
    w.add(Gift(5000, "甲", "火箭", 1, 500));
    // Same giver and gift 100 ms later; the recap merges it with the one before into a single
    // entry of count 2.
    w.add(Gift(5100, "甲", "火箭", 1, 500));  // the same combo
    w.add(Gift(6000, "乙", "鲜花", 30, 0));   // free
    w.add(Num(HistoryKind::Viewers, 7000, 50));
    w.add(Ev(HistoryKind::Chat, 61000, "甲", "again"));
    w.add(Ev(HistoryKind::Chat, 62000, "丙", "yo"));
    w.add(Ev(HistoryKind::Chat, 63000, kHostile, kHostile));
    w.add(Gift(64000, "丙", "棒棒糖", 10, 10));
    w.add(Gift(65000, kHostile, "火箭", 3, 500));
    w.add(Num(HistoryKind::Viewers, 66000, 80));
    w.add(Num(HistoryKind::Gap, 67000, 5));
    w.add(Num(HistoryKind::Viewers, 68000, 70));
    w.add(Num(HistoryKind::Gap, 69000, 7));
    w.add(Num(HistoryKind::Follow, 70000, 104));
    w.endSession(T0 + 600000);
    // Reuses `s`, so the second session keeps the room and host nick and changes only the host
    // number and the start.
    s.hostNumber = 10002;
    s.startedMs = T0 + 700000;
    w.startSession(s);
    w.endSession(T0 + 701000);
}

}  // namespace

// Members are destroyed in reverse order, so m_db closes the file before m_dir deletes the
// directory.
class TestHistoryRecap : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::string m_path;
    SqliteDb m_db;

private slots:
    // The fixture is written once, and every slot reads the same read-only handle; session ids 1
    // and 2 follow the write order.
    void initTestCase() {
        m_path = m_dir.filePath(QStringLiteral("fixture.sqlite3")).toStdString();
        WriteFixture(m_path);
        QVERIFY(m_db.open(m_path, SQLITE_OPEN_READONLY));
    }

    void sessionsNewestFirstAndLast() {
        const std::vector<HistorySessionRow> rows = ListHistorySessions(m_db.get());
        QCOMPARE(rows.size(), std::size_t(2));
        QCOMPARE(rows[0].hostNumber, 10002);
        QCOMPARE(rows[1].hostNumber, 10001);
        std::int64_t id = 0;
        std::string error;
        // "last" resolves to the newest session, which is rows[0] in the newest-first listing.
        QVERIFY(ResolveHistorySession(m_db.get(), "last", &id, &error));
        QCOMPARE(id, rows[0].id);
        QVERIFY(!ResolveHistorySession(m_db.get(), "99", &id, &error));
        // Text that is not a plain session number is refused rather than matched.
        QVERIFY(!ResolveHistorySession(m_db.get(), "1 OR 1=1", &id, &error));
    }

    void recapFigures() {
        HistoryRecap r;
        std::string error;
        QVERIFY2(LoadHistoryRecap(m_db.get(), 1, &r, &error), error.c_str());
        // End minus start: T0 + 600000 − T0.
        QCOMPARE(r.lengthMs, 600000);
        QCOMPARE(r.chatMessages, 5);
        QCOMPARE(r.chatters, 4);  // 甲 twice
        // Minute T0 has 2 chats (2000, 3000) and minute T0 + 60000 has 3, so that minute is the
        // peak.
        QCOMPARE(r.peakPerMinute, 3);
        QCOMPARE(r.peakMinuteMs, T0 + 60000);
        QVERIFY(r.haveFollowers);
        QCOMPARE(r.followersEnd - r.followersStart, 4);
        QCOMPARE(r.viewerPeak, 80);
        QCOMPARE(r.gaps, 2);
        QCOMPARE(r.gapSeconds, 12);
        QCOMPARE(r.giftEvents, 5);
        // 500 + 500 + 0 + 100 + 1500 = 2600.
        QCOMPARE(r.totalValue, 2600);
        QCOMPARE(r.giftsByKind.size(), std::size_t(3));
        // Kinds are ordered by value: 火箭 at 2500 (counts 1 + 1 + 3), 棒棒糖 at 100, then 鲜花 at 0,
        // hence index 2.
        QCOMPARE(r.giftsByKind[0].gift, std::string("火箭"));
        QCOMPARE(r.giftsByKind[0].count, 5);
        QCOMPARE(r.giftsByKind[0].value, 2500);
        QCOMPARE(r.giftsByKind[2].gift, std::string("鲜花"));
        QCOMPARE(r.giftsByKind[2].value, 0);
        QCOMPARE(r.gifters.size(), std::size_t(4));
        // Gifters are ordered by value: kHostile 1500, 甲 1000, 丙 100, 乙 0; the thank-you text
        // follows the same order.
        QCOMPARE(r.gifters[0].nick, kHostile);
        QCOMPARE(r.gifters[1].nick, std::string("甲"));
        QCOMPARE(r.gifters[1].gifts.size(), std::size_t(1));  // the combo merged
        QCOMPARE(r.gifters[1].gifts[0].count, 2);
        QCOMPARE(ThankYouText(r),
                 "感谢 " + kHostile + " 的 火箭×3，甲 的 火箭×2，丙 的 棒棒糖×10，乙 的 鲜花×30");

        const QJsonObject json =
            QJsonDocument::fromJson(QByteArray::fromStdString(HistoryRecapJson(r))).object();
        QCOMPARE(json.value(QStringLiteral("total_value")).toInt(), 2600);
        QCOMPARE(json.value(QStringLiteral("follower_change")).toInt(), 4);

        // A session without events: all zero, no follower figure.
        QVERIFY(LoadHistoryRecap(m_db.get(), 2, &r, &error));
        QCOMPARE(r.chatMessages, 0);
        QVERIFY(!r.haveFollowers);
        QVERIFY(ThankYouText(r).empty());
    }

    void csvQuoting() {
        struct Case {
            std::string in, out;
        };
        // A comma, quote, LF or CR wraps the field in quotes and doubles inner quotes; a NUL alone
        // does not; a leading '=' gets a "'" prefix, and an '=' after the first byte does not.
        const Case cases[] = {
            {"plain 文字", "plain 文字"},
            {"a,b", "\"a,b\""},
            {"say \"hi\"", "\"say \"\"hi\"\"\""},
            {"two\nlines", "\"two\nlines\""},
            {"cr\r", "\"cr\r\""},
            {std::string("nul\0x", 5), std::string("nul\0x", 5)},
            {std::string("=\xff", 2), std::string("'=\xff", 3)},  // the guard keeps the bytes
            {std::string("\0=", 2), std::string("\0=", 2)},
        };
        for (const Case& c : cases) QCOMPARE(CsvField(c.in), c.out);

        std::string csv;
        std::string error;
        QVERIFY(ExportHistoryCsv(
            m_db.get(), 1, {HistoryKind::Gift},
            [&](const std::string& s) { return csv += s, true; }, &error));
        // The output starts with a UTF-8 byte order mark followed by the header.
        QVERIFY(csv.rfind("\xEF\xBB\xBFts,time,kind,nick,", 0) == 0);
        // Rows end in CRLF, so the header and the 5 gift rows give 6 LFs; the LF inside kHostile's
        // quoted nick makes 7.
        QCOMPARE(int(std::count(csv.begin(), csv.end(), '\n')),
                 7);  // the header, 5 gifts and one quoted LF
        // The text column is empty for a gift, then come gift, count 3, value 3 × 500 and three
        // empty columns.
        QVERIFY(csv.find(",gift," + CsvField(kHostile) + ",,火箭,3,1500,,,\r\n") !=
                std::string::npos);
    }

    // A chat text a spreadsheet would run is shown as text in the CSV files; JSON lines keep it
    // exactly.
    void csvShowsFormulasAsTextJsonLinesKeepThem() {
        struct Case {
            std::string text, field;
        };
        // A leading =, +, -, @, tab or CR gets the "'" prefix; a quote or CR then also triggers
        // quoting; "a=1" does not start with a trigger and passes unchanged.
        const Case cases[] = {
            {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
            {"+1", "'+1"},
            {"-1+2", "'-1+2"},
            {"@SUM(A1)", "'@SUM(A1)"},
            {"\t=1", "'\t=1"},
            {"\r=1", "\"'\r=1\""},
            {"a=1", "a=1"},
        };
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("formulas.sqlite3")).toStdString();
        {
            HistoryWriterOptions o;
            o.path = path;
            HistoryWriter w(o, nullptr);
            HistorySessionStart s;
            s.startedMs = T0;
            w.startSession(s);
            // Every event has the same timestamp, so matching JSON line i to case i relies on the
            // export keeping insertion order.
            for (const Case& c : cases) w.add(Ev(HistoryKind::Chat, 1000, c.text, c.text));
        }
        SqliteDb db;
        QVERIFY(db.open(path, SQLITE_OPEN_READONLY));
        std::string csv, jsonl, error;
        QVERIFY(ExportHistoryCsv(
            db.get(), 1, {}, [&](const std::string& s) { return csv += s, true; }, &error));
        QVERIFY(ExportHistoryJsonl(
            db.get(), 1, {}, [&](const std::string& s) { return jsonl += s, true; }, &error));
        const QList<QByteArray> lines = QByteArray::fromStdString(jsonl).split('\n');
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            QCOMPARE(CsvField(c.text), c.field);
            QVERIFY2(
                csv.find(",chat," + c.field + ',' + c.field + ",,,,,,\r\n") != std::string::npos,
                c.text.c_str());
            const QJsonObject o = QJsonDocument::fromJson(lines[int(i)]).object();
            QCOMPARE(o.value(QStringLiteral("text")).toString().toStdString(), c.text);
            QCOMPARE(o.value(QStringLiteral("nick")).toString().toStdString(), c.text);
        }
    }

    void jsonLinesKeysAndText() {
        std::string out;
        std::string error;
        QVERIFY(ExportHistoryJsonl(
            m_db.get(), 1, {}, [&](const std::string& s) { return out += s, true; }, &error));
        const QList<QByteArray> lines = QByteArray::fromStdString(out).split('\n');
        // Session 1 holds 18 events; split gives one more, empty, element after the final LF.
        QCOMPARE(lines.size(), 18 + 1);  // every event, then the empty rest after the last LF
        struct Case {
            int line;
            const char* keys;  // sorted, space-separated
        };
        const Case cases[] = {
            {0, "followers kind ts"}, {1, "kind nick text ts"},
            {3, "kind nick ts"},      {4, "count gift kind nick ts value"},
            {7, "kind ts viewers"},   {14, "kind seconds ts"},
        };
        for (const Case& c : cases) {
            const QJsonObject o = QJsonDocument::fromJson(lines[c.line]).object();
            QCOMPARE(o.keys().join(QLatin1Char(' ')), QString::fromLatin1(c.keys));
        }
        const QJsonObject hostile = QJsonDocument::fromJson(lines[10]).object();
        // The timestamp is below 2^53, so it survives the JSON double exactly.
        QCOMPARE(hostile.value(QStringLiteral("ts")).toDouble(), double(T0 + 63000));
        // Valid text exactly, NUL kept, the invalid byte shown as U+FFFD.
        QCOMPARE(hostile.value(QStringLiteral("nick")).toString(),
                 QString::fromUtf8("他说\"q\",\n") + QChar(0) + QChar(0xFFFD));

        out.clear();
        QVERIFY(ExportHistoryJsonl(
            m_db.get(), 1, {HistoryKind::Gap, HistoryKind::Follow},
            [&](const std::string& s) { return out += s, true; }, &error));
        // Only the 2 Gap and 2 Follow events pass the filter, one line each.
        QCOMPARE(int(std::count(out.begin(), out.end(), '\n')), 4);
    }
};

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestHistoryRecap)
#include "tst_history_recap.moc"
