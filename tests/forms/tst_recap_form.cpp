// The recap window over a fixture database: figures, the session list, the thank-you text, the
// CSV exports, the note when the history is off and a new database for a damaged file. With
// QX_RECAP_SCREENSHOT=FILE it also saves its picture (docs/recap.png).
#include "forms/qrecapform.h"
#include "history/history_store.h"
#include "history/history_writer.h"
#include "tests/forms/quiet_profile.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Three hours ago, on a whole minute: recent enough for the retention's 90 days.
const std::int64_t T0 = (QDateTime::currentMSecsSinceEpoch() / 60000 - 180) * 60000;

// Builds a chat-style event at `at` ms after T0 and leaves kind at HistoryEvent's default; Gift
// and Num start from it and overwrite kind.
HistoryEvent Chat(std::int64_t at, const std::string& nick, const std::string& text) {
    HistoryEvent e;
    e.tsMs = T0 + at;
    e.nick = nick;
    e.text = text;
    return e;
}
HistoryEvent Gift(std::int64_t at, const std::string& nick, const std::string& gift, int count,
                  int price) {
    HistoryEvent e = Chat(at, nick, {});
    e.kind = HistoryKind::Gift;
    e.gift = gift;
    e.count = count;
    // The value is count times price, so the ten lollipops at 10 are worth 100 (the figure in the
    // gift CSV row), and the 30 flowers at price 0 are worth 0.
    e.value = std::int64_t(count) * price;
    return e;
}
// Carries one figure in number: the follower count for Follow, the viewer count for Viewers and
// the length in seconds for Gap.
HistoryEvent Num(HistoryKind kind, std::int64_t at, int n) {
    HistoryEvent e = Chat(at, {}, {});
    e.kind = kind;
    e.number = n;
    return e;
}

// A viewer's chat line that a spreadsheet would treat as a formula; the chat CSV must write it
// with a leading apostrophe.
const char kFormula[] = "=HYPERLINK(\"http://x\",\"点我\")";

// Two sessions: a short, quiet one, then a 2-hour one with gifts.
void WriteFixture(const QString& path) {
    HistoryWriterOptions o;
    o.path = path.toStdString();
    o.retention.days = 0;
    HistoryWriter w(o, nullptr);
    HistorySessionStart s;
    s.hostNumber = 10001;
    s.roomId = 5001;
    s.hostNick = "星河主播";
    // The first session starts exactly one day before T0 and ends two minutes later, with a single
    // chat, so it is the short, quiet one listed second.
    s.startedMs = T0 - 86400000;
    w.startSession(s);
    // Chat adds T0 itself, so this offset puts the message one second into the first session.
    w.add(Chat(-86400000 + 1000, "路人甲", "来了"));
    w.endSession(T0 - 86400000 + 120000);
    s.startedMs = T0;
    // The second session starts at T0 and ends 7200000 ms later, which the figures show as
    // 2:00:00.
    w.startSession(s);
    // With the Follow at 7000000 below, the follower figure reads 1200 → 1236.
    w.add(Num(HistoryKind::Follow, 500, 1200));
    const char* nicks[] = {"快乐的小鱼", "追梦少年", "甜甜圈", "夜猫子", "奶茶续命"};
    // One viewer types a formula: the exported file must show it, not run it.
    for (int i = 0; i < 300; ++i)
        w.add(Chat(1000 + i * 20000, nicks[i % 5], i == 7 ? kFormula : "主播好厉害"));
    // Two rockets from the same viewer are merged, so the figures and the thanks text show ×2.
    w.add(Gift(60000, "快乐的小鱼", "火箭", 1, 500));
    w.add(Gift(60500, "快乐的小鱼", "火箭", 1, 500));
    w.add(Gift(90000, "追梦少年", "鲜花", 30, 0));
    w.add(Gift(120000, "甜甜圈", "跑车", 2, 200));
    // The quote and comma in this name make the CSV writer quote the field and double the inner
    // quotes.
    w.add(Gift(150000, "say \"hi\",你好", "棒棒糖", 10, 10));
    w.add(Num(HistoryKind::Viewers, 200000, 3480));
    // One gap of 6 seconds, shown in the figures as "1 次，共 6 秒".
    w.add(Num(HistoryKind::Gap, 300000, 6));
    w.add(Num(HistoryKind::Follow, 7000000, 1236));
    w.endSession(T0 + 7200000);
}

}  // namespace

class TestRecapForm : public QObject {
    Q_OBJECT

    QTemporaryDir m_profile;

private slots:
    void initTestCase() { QVERIFY(UseQuietProfile(m_profile)); }

    void showsTheLastSessionAndCopiesThanks() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("h.sqlite3"));
        WriteFixture(path);
        HistoryStore store(path);
        QRecapForm form(&store);
        QSignalSpy loaded(&form, &QRecapForm::loaded);
        // Index 0 is the latest session; loading is asynchronous, so each load is followed by a
        // wait on the loaded signal.
        form.load(0);
        QVERIFY(loaded.wait(10000));
        QVERIFY(form.haveRecap());
        QCOMPARE(form.sessionCount(), 2);
        // Each expected part is traced from the fixture: the 2-hour length, 300 chats, the top
        // gift (rocket ×2), the follower change, the viewer figure 3480 and the single 6-second
        // gap.
        const QString figures = form.figuresText();
        for (const char* part :
             {"2:00:00", "300", "火箭", "×2", "1200 → 1236", "3480", "1 次，共 6 秒"})
            QVERIFY2(figures.contains(QString::fromUtf8(part)), part);
        // The history is on, so no note is shown.
        QVERIFY(form.noteText().isEmpty());

        form.copyThanks();
        // Gifts are thanked from the highest value down: rockets 1000, cars 400, lollipops 100,
        // flowers 0.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("感谢 快乐的小鱼 的 火箭×2，甜甜圈 的 跑车×2，say \"hi\",你好 的 "
                                "棒棒糖×10，追梦少年 的 鲜花×30"));

        QSignalSpy exported(&form, &QRecapForm::exported);
        form.exportTo(dir.path());
        QVERIFY(exported.wait(10000));
        // The first argument of the first emission lists the written paths: the gift file first,
        // then the chat file.
        const QStringList files = exported.at(0).at(0).toStringList();
        QCOMPARE(files.size(), 2);
        QFile gifts(files[0]);
        QVERIFY(gifts.open(QIODevice::ReadOnly));
        const QByteArray csv = gifts.readAll();
        // The file begins with the UTF-8 byte order mark, then the header's first column.
        QVERIFY(csv.startsWith("\xEF\xBB\xBFts,"));
        QVERIFY(csv.contains(",gift,\"say \"\"hi\"\",你好\",,棒棒糖,10,100,"));
        QCOMPARE(csv.count('\n'), 6);  // the header and five gifts
        QFile chat(files[1]);
        QVERIFY(chat.open(QIODevice::ReadOnly));
        const QByteArray chatCsv = chat.readAll();
        // The header plus the 300 chats; the follow, viewer and gap events are not in the chat
        // file.
        QCOMPARE(chatCsv.count('\n'), 301);
        // The formula gets an apostrophe in front, and the field is quoted with its inner quotes
        // doubled.
        QVERIFY(chatCsv.contains(",chat,甜甜圈,\"'=HYPERLINK(\"\"http://x\"\",\"\"点我\"\")\",,"));

        // An earlier session picked from the list.
        form.load(1);
        QVERIFY(loaded.wait(10000));
        // The earlier session holds only the one chat written at its start.
        QCOMPARE(form.recap().chatMessages, 1);

        // The picture is taken only when the variable names a file; the latest session is reloaded
        // first so that the picture shows it.
        const QString shot = qEnvironmentVariable("QX_RECAP_SCREENSHOT");
        if (!shot.isEmpty()) {
            form.load(0);
            QVERIFY(loaded.wait(10000));
            QVERIFY(form.grab().save(shot));
        }
    }

    // The cases put the line between 9 and 10 minutes when there are no gifts; one gift is enough
    // for a one-minute session, and an empty recap is never shown.
    void worthShowingAfterLogout() {
        struct Case {
            std::int64_t lengthMs;
            std::int64_t gifts;
            bool show;
        };
        const Case cases[] = {
            {9 * 60000, 0, false}, {10 * 60000, 0, true}, {60000, 1, true}, {0, 0, false}};
        for (const Case& c : cases) {
            HistoryRecap r;
            r.lengthMs = c.lengthMs;
            r.giftEvents = c.gifts;
            QCOMPARE(RecapWorthShowing(r), c.show);
        }
    }

    void damagedFileNoteAndNewDatabase() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("h.sqlite3"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 4096 bytes of 'z' are not a database, so the store switches the history off.
            f.write(QByteArray(4096, 'z'));
        }
        HistoryStore store(path);
        store.writer()->flush();
        QVERIFY(store.isOff());
        QRecapForm form(&store);
        QSignalSpy loaded(&form, &QRecapForm::loaded);
        form.load(0);
        QVERIFY(loaded.wait(10000));
        QVERIFY(form.noteText().contains(QStringLiteral("历史记录已关闭")));
        auto* button = form.findChild<QPushButton*>(QStringLiteral("btnNewDatabase"));
        QVERIFY(button && button->isVisibleTo(&form));

        // The button starts a new database and reloads, which emits loaded again.
        button->click();
        QVERIFY(loaded.wait(10000));
        QVERIFY(!store.isOff());
        QVERIFY(form.noteText().isEmpty());
        // The damaged file is kept beside the new one, named after the old path plus a dot and
        // today's date as yyyy-MM-dd.
        const QString aside =
            path + QLatin1Char('.') + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray(4096, 'z'));  // the damaged file, unchanged
    }
};

QTEST_MAIN(TestRecapForm)
#include "tst_recap_form.moc"
