// The interaction counter window: counting on and off, keywords, rows, the details view and the
// keyword page, skin and opacity, resizing; counting what the room feed hands out.

#include "core/assistant_logic.h"
#include "core/paths.h"
#include "core/settings_store.h"
#include "feed/room_feed.h"
#include "forms/qinterationform.h"
#include "forms/qinterationlistitem.h"
#include "forms/qinterationlistwidget.h"
#include "netpacket/packet_enter_info.h"
#include "netpacket/packet_public_chat.h"
#include "richview/rich_text_edit.h"
#include "xmlui/clicked_label.h"
#include "xmlui/factory_registry.h"

#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QWindow>

#include <memory>

namespace {

// One fragment of a rich-text document: its text, its foreground colour, and whether it is an
// image (the game label and emoticons become image fragments).
struct Run {
    QString text;
    QColor colour;
    bool image;
};

// The document's fragments in order: text runs with their colours, pictures as images.
QList<Run> runsOf(const QTextDocument* document) {
    QList<Run> runs;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat format = f.charFormat();
            runs.append({f.text(), format.foreground().color(), format.isImageFormat()});
        }
    }
    return runs;
}

// Returns the first run that contains text, or nullptr. The pointer points into runs, so runs must
// stay alive while the pointer is used.
const Run* findRun(const QList<Run>& runs, const QString& text) {
    for (const Run& r : runs) {
        if (r.text.contains(text)) return &r;
    }
    return nullptr;
}

}  // namespace

class TestInterationForm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void countingStartsAndEnds();
    void keywordsCountAndSort();
    void topicAndSongCountTwice();
    void onePerViewerBox();
    void songQueueView();
    void copyAndExport();
    void restartEmptiesEverything();
    void detailLineVipLabel_data();
    void detailLineVipLabel();
    void skinRecoloursMessagesNotNames();
    void keywordPage();
    void rowHoverAndClick();
    void opacityAndSkinStyle();
    void skinFollowsAnotherWriter();
    void keptAboveAsAToolWindow();
    void resizeAndEdges();
    void layoutFilesCanNameTheRichView();
    void countsWhatTheFeedHandsOut();

private:
    // Checking the count button is enough to start a count, as clicking it does in
    // countingStartsAndEnds.
    void start() { button("btnCount")->setChecked(true); }
    // The arguments are given in a test-friendly order (content, nick, filter, game, vip) and
    // reordered for the form's own feed(). Filter defaults to 1, the song kind in these tests: 0
    // is used for topics, 2 for "1" votes and 3 for "2" votes.
    void feed(const QString& content, const QString& nick = QStringLiteral("观众"), int filter = 1,
              const std::string& game = std::string(), int vip = 0) {
        m_form->feed(content, nick, vip, game, filter);
    }
    QPushButton* button(const char* name) {
        return m_form->findChild<QPushButton*>(QLatin1String(name));
    }
    QStringList rows() const { return m_form->listWidget()->keywordsInOrder(); }

    // The settings file is resolved under APPDATA. Pointing that at this temporary folder keeps
    // the tests away from a real settings file.
    QTemporaryDir m_appData;
    // Owns the form through Qt parenting: resetting the overlay deletes the form, so m_form is
    // never deleted directly.
    std::unique_ptr<QWidget> m_overlay;
    QInterationForm* m_form = nullptr;
};

void TestInterationForm::initTestCase() {
    QVERIFY(m_appData.isValid());
    // Set before any setting is read, so every later WriteSetting and ReadSetting uses the
    // temporary folder.
    qputenv("APPDATA", m_appData.path().toUtf8());
}

void TestInterationForm::init() {
    // Settings persist across test functions, so skin, opacity and the one-per-viewer choice are
    // reset before each new form reads them.
    WriteSetting(QStringLiteral("bk_color"), QStringLiteral("0"));
    WriteSetting(QStringLiteral("bk_trans"), QString());
    WriteSetting(QStringLiteral("one_vote_per_viewer"), QString());
    m_overlay = std::make_unique<QWidget>();
    m_form = new QInterationForm(m_overlay.get());
    // A form is only usable for these tests if its details view, keyword view and row list were
    // all created.
    QVERIFY(m_form->detailsView() && m_form->keywordView() && m_form->listWidget());
}

void TestInterationForm::cleanup() { m_overlay.reset(); }

void TestInterationForm::countingStartsAndEnds() {
    // A new form starts hidden and parented to the overlay, and the tests below drive it without
    // showing it.
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_form->parentWidget(), m_overlay.get());
    QSignalSpy spy(m_form, &QInterationForm::sigStartCount);
    QPushButton* count = button("btnCount");
    QCOMPARE(count->text(), QStringLiteral("开始统计"));
    QTest::mouseClick(count, Qt::LeftButton);
    QVERIFY(m_form->isCounting());
    QCOMPARE(count->text(), QStringLiteral("结束统计"));
    feed(QStringLiteral("《A》"));
    QTest::mouseClick(count, Qt::LeftButton);
    QCOMPARE(count->text(), QStringLiteral("开始统计"));
    // Each click emits sigStartCount once: true when a count starts and false when it ends.
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
    // Ending freezes the data.
    QCOMPARE(rows(), QStringList{QStringLiteral("《A》")});
}

void TestInterationForm::keywordsCountAndSort() {
    start();
    // Only the first song title in a message is filed, so 《B》 gets no row.
    feed(QStringLiteral("点歌《A》《B》"));
    QCOMPARE(rows(), QStringList{QStringLiteral("《A》")});
    // Three "1" votes from the same viewer: one per viewer is off by default, so all three count.
    for (int i = 0; i < 3; ++i) feed(QStringLiteral("1"), QStringLiteral("同一人"), 2);
    QInterationListItem* vote = m_form->listWidget()->rowFor(QStringLiteral("1"));
    QVERIFY(vote);
    QCOMPARE(vote->count(), 3);
    auto* label = vote->findChild<QUI::QClickedLabel*>(QStringLiteral("filterKeyLabel"));
    auto* number = vote->findChild<QUI::QClickedLabel*>(QStringLiteral("itemNumber"));
    QVERIFY(label && number);
    QCOMPARE(label->text(), QStringLiteral("扣1"));
    QCOMPARE(number->text(), QStringLiteral("3"));
    // Rows sort by count, highest first: "1" at 3 is above 《A》 at 1.
    QCOMPARE(rows(), (QStringList{QStringLiteral("1"), QStringLiteral("《A》")}));

    // 《A》 overtakes the vote row as soon as its count is higher.
    for (int i = 0; i < 3; ++i) feed(QStringLiteral("《A》"));
    // 《A》 now has 1 + 3 = 4, above the vote row's 3.
    QCOMPARE(rows(), (QStringList{QStringLiteral("《A》"), QStringLiteral("1")}));
    feed(QStringLiteral("2"), QStringLiteral("x"), 3);
    QCOMPARE(m_form->listWidget()->rowFor(QStringLiteral("2"))->count(), 1);
    // The "2" row has count 1, the lowest, so it sorts last.
    QCOMPARE(rows().last(), QStringLiteral("2"));
    // An unknown kind or no match writes a details line but files nothing.
    feed(QStringLiteral("《A》"), QStringLiteral("x"), 9);
    QCOMPARE(m_form->keywordTable().count(QStringLiteral("《A》")), 4);
    // Nine messages were fed in this test (1 + 3 + 3 + 1 + 1), and each one, including the last
    // with kind 9, writes a details line.
    QCOMPARE(m_form->detailLineCount(), 9);
}

void TestInterationForm::topicAndSongCountTwice() {
    start();
    const QString both = QStringLiteral("@祝福@《生日快乐》");
    // The same message is fed once as a song (kind 1) and once as a topic (kind 0). Each kind
    // files its own keyword, and each feed writes its own details block.
    feed(both, QStringLiteral("甲"), 1);
    feed(both, QStringLiteral("甲"), 0);
    QCOMPARE(m_form->keywordTable().count(QStringLiteral("《生日快乐》")), 1);
    QCOMPARE(m_form->keywordTable().count(QStringLiteral("@祝福@")), 1);
    QCOMPARE(m_form->detailsView()->document()->blockCount(), 2);
    QCOMPARE(m_form->listWidget()->listWidget()->count(), 2);
}

// "每人一票": off by default and remembered; ticking it counts the running count again; the
// details view still lists every message.
void TestInterationForm::onePerViewerBox() {
    QCheckBox* box = m_form->onePerViewerBox();
    QVERIFY(box);
    QVERIFY(!box->isChecked());
    start();
    // Each entry is a keyword and a nick. The kind follows the digit: 2 for "1" and 3 for "2".
    const char* votes[][2] = {{"1", "A"}, {"1", "A"}, {"2", "A"}, {"1", "B"}, {"1", "B"}};
    for (const auto& v : votes)
        feed(QString::fromUtf8(v[0]), QString::fromUtf8(v[1]), v[0][0] == '1' ? 2 : 3);
    auto countOf = [this](const char* k) {
        return m_form->listWidget()->rowFor(QString::fromUtf8(k))->count();
    };
    // Off by default, so all four "1" votes count: two from A and two from B.
    QCOMPARE(countOf("1"), 4);
    QCOMPARE(countOf("2"), 1);

    box->setChecked(true);
    // Ticking the box recounts at once: A's latest vote is "2", so only B's vote counts for "1".
    QCOMPARE(countOf("1"), 1);  // B once; A's latest vote is 2
    QCOMPARE(countOf("2"), 1);
    QCOMPARE(ReadSetting(QStringLiteral("one_vote_per_viewer")), QStringLiteral("1"));
    feed(QStringLiteral("1"), QStringLiteral("A"), 2);  // A changes back
    // A's new "1" replaces A's "2": "1" rises to 2 and "2" falls to 0, but its row stays.
    QCOMPARE(countOf("1"), 2);
    QCOMPARE(countOf("2"), 0);
    QCOMPARE(rows().first(), QStringLiteral("1"));
    // The details view and the keyword table still hold every message (5 + 1 lines, and all five
    // "1" messages), whatever the box says.
    QCOMPARE(m_form->detailLineCount(), 6);
    QCOMPARE(m_form->keywordTable().count(QStringLiteral("1")), 5);

    // A new window reads the setting back.
    QInterationForm again(m_overlay.get());
    QVERIFY(again.onePerViewerBox()->isChecked());
    QVERIFY(again.tally().onePerViewer());
}

// The queue page: merged rows, played rows struck through below, removal, round-robin, a queue
// that outlives the window, and a new count emptying it.
void TestInterationForm::songQueueView() {
    // Owned by the test, not the form, so it outlives the window destroyed further down.
    SongQueue queue;  // the overlay's, in the program
    m_form->setSongQueue(&queue);
    start();
    QTest::mouseClick(button("btnQueue"), Qt::LeftButton);
    QVERIFY(button("btnQueue")->isChecked() && !button("btnStatistics")->isChecked());
    // Checking the queue button shows the third page and unchecks the statistics button.
    QCOMPARE(m_form->findChild<QStackedWidget*>(QStringLiteral("publicChatStacedWidget"))
                 ->currentIndex(),
             2);
    for (const char* nick : {"v1", "v2", "v3", "v4", "v5"})
        feed(QStringLiteral("点歌《X》"), QString::fromUtf8(nick));
    // Spacing and letter case are ignored, so this merges into 《X》. It comes from v1 again, so the
    // row still counts 5 people.
    feed(QStringLiteral("《 x 》"), QStringLiteral("v1"));  // same title, same viewer
    feed(QStringLiteral("《Y》"), QStringLiteral("v2"));
    // Sent as a topic (kind 0), so the title inside it is not queued.
    feed(QStringLiteral("@《Z》@"), QStringLiteral("v3"), 0);  // a topic, not a song request
    QListWidget* view = m_form->songQueueView();
    QVERIFY(view);
    auto texts = [view] {
        // Changes to the queue reach the view only after the event loop runs.
        QCoreApplication::processEvents();  // the view is redrawn once per turn of the loop
        QStringList t;
        for (int i = 0; i < view->count(); ++i) t << view->item(i)->text();
        return t;
    };
    // Each row shows the title, the number of distinct requesters, and the first requester.
    QCOMPARE(texts(), (QStringList{QStringLiteral("《X》  5人 · 首点 v1"),
                                   QStringLiteral("《Y》  1人 · 首点 v2")}));

    // Nothing selected: the buttons do nothing.
    QTest::mouseClick(button("btnPlayed"), Qt::LeftButton);
    QCOMPARE(view->item(0)->font().strikeOut(), false);
    view->setCurrentRow(0);
    QTest::mouseClick(button("btnPlayed"), Qt::LeftButton);
    // The played row moves below the waiting rows and is struck through, so 《Y》 is now row 0.
    QCOMPARE(texts().last(), QStringLiteral("《X》  5人 · 首点 v1"));
    QVERIFY(view->item(1)->font().strikeOut());
    QVERIFY(!view->item(0)->font().strikeOut());
    view->setCurrentRow(0);
    // Row 0 is now 《Y》, so removing it leaves only the played 《X》.
    QTest::mouseClick(button("btnRemove"), Qt::LeftButton);
    QCOMPARE(texts(), QStringList{QStringLiteral("《X》  5人 · 首点 v1")});

    // Round-robin from the box.
    for (const char* r : {"A1:A", "A2:A", "B1:B"}) {
        const QStringList parts = QString::fromUtf8(r).split(QLatin1Char(':'));
        feed(QStringLiteral("《%1》").arg(parts[0]), parts[1]);
    }
    m_form->findChild<QCheckBox*>(QStringLiteral("chkRoundRobin"))->setChecked(true);
    QVERIFY(texts()[0].startsWith(QStringLiteral("《A1》")));
    QVERIFY(texts()[1].startsWith(QStringLiteral("《B1》")));
    QVERIFY(texts()[2].startsWith(QStringLiteral("《A2》")));

    // The window goes; the queue stays, and a new window shows it as it was.
    m_overlay.reset();
    m_overlay = std::make_unique<QWidget>();
    m_form = new QInterationForm(m_overlay.get());
    m_form->setSongQueue(&queue);
    // The new window shows the same four rows and the round-robin choice, both read from the queue
    // object.
    QCOMPARE(m_form->songQueueView()->count(), 4);
    QVERIFY(m_form->findChild<QCheckBox*>(QStringLiteral("chkRoundRobin"))->isChecked());
    // A new count empties it, as it empties the count.
    start();
    QCOMPARE(queue.size(), 0);
    QCOMPARE(m_form->songQueueView()->count(), 0);
}

void TestInterationForm::copyAndExport() {
    start();
    for (int i = 0; i < 3; ++i) feed(QStringLiteral("1"), QStringLiteral("v%1").arg(i), 2);
    feed(QStringLiteral("2"), QStringLiteral("w"), 3);
    feed(QStringLiteral("《晴天》"), QStringLiteral("v0"));
    QTest::mouseClick(button("btnCopy"), Qt::LeftButton);
    // Rows in count order, each written as keyword, full-width colon, count and 票, separated by
    // two spaces.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1：3票  2：1票  《晴天》：1票"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("count.csv"));
    QVERIFY(m_form->exportCsv(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray csv = file.readAll();
    // UTF-8 byte order mark, CRLF line ends, a header, then a row per vote keyword with its type,
    // keyword and count.
    QVERIFY(csv.startsWith("\xEF\xBB\xBF类型,关键词,数量\r\n投票,1,3\r\n"));
    // Song rows drop the brackets and add the first requester and the queue state.
    QVERIFY(csv.contains("\r\n晴天,1,v0,等待\r\n"));

    // A folder that cannot be written: false with a reason, and nothing else is touched.
    QString error;
    // The missing subfolder is not created: the export fails and sets the error text.
    QVERIFY(!m_form->exportCsv(dir.filePath(QStringLiteral("missing/count.csv")), &error));
    QVERIFY(!error.isEmpty());
}

void TestInterationForm::restartEmptiesEverything() {
    start();
    feed(QStringLiteral("《A》"));
    feed(QStringLiteral("@t@"), QStringLiteral("乙"), 0);
    m_form->onItemClicked(QStringLiteral("《A》"), 1);
    QVERIFY(!m_form->keywordView()->document()->isEmpty());

    QPushButton* count = button("btnCount");
    count->setChecked(false);
    // Ending a count keeps its data; only starting the next one clears it.
    QCOMPARE(m_form->keywordTable().keywordCount(), 2);
    count->setChecked(true);
    QCOMPARE(m_form->keywordTable().keywordCount(), 0);
    QCOMPARE(m_form->listWidget()->listWidget()->count(), 0);
    QVERIFY(m_form->detailsView()->document()->isEmpty());
    QVERIFY(m_form->keywordView()->document()->isEmpty());
    // The details view, the keyword page, the rows, the table and the details line count are all
    // emptied together.
    QCOMPARE(m_form->detailLineCount(), 0);

    feed(QStringLiteral("《B》"), QStringLiteral("丙"));
    const QString details = m_form->detailsView()->toPlainText();
    // The new details text starts with the new line, so nothing from the earlier count is left
    // before it.
    QVERIFY2(details.startsWith(QStringLiteral("丙：")), qPrintable(details));
    QCOMPARE(rows(), QStringList{QStringLiteral("《B》")});
}

void TestInterationForm::detailLineVipLabel_data() {
    QTest::addColumn<QString>("game");
    QTest::addColumn<int>("vip");
    QTest::addColumn<QString>("expectedStart");
    QTest::addColumn<int>("pictures");

    const QString picture(QChar::ObjectReplacementCharacter);
    // A non-empty game label adds a picture and a space before the nick, whether or not the viewer
    // is a VIP. With no label nothing is added, even for a VIP.
    QTest::newRow("no label") << "" << 1 << "丁：" << 0;
    QTest::newRow("vip") << "王者" << 1 << picture + QStringLiteral(" 丁：") << 1;
    QTest::newRow("not vip") << "王者" << 0 << picture + QStringLiteral(" 丁：") << 1;
}

void TestInterationForm::detailLineVipLabel() {
    QFETCH(QString, game);
    QFETCH(int, vip);
    QFETCH(QString, expectedStart);
    QFETCH(int, pictures);
    start();
    // The message holds an emoticon tag and 40 plain characters after it, which exercises both the
    // picture count and the cut.
    feed(QStringLiteral("《A》[emts]_sys_12[/emts]") + QString(40, QLatin1Char('x')),
         QStringLiteral("丁"), 1, game.toStdString(), vip);
    const QString text = m_form->detailsView()->toPlainText();
    QVERIFY2(text.startsWith(expectedStart), qPrintable(text));
    int images = 0;
    for (const Run& r : runsOf(m_form->detailsView()->document())) images += r.image ? 1 : 0;
    QCOMPARE(images, pictures + 1);  // the emoticon is a picture too
    // Plain runs are cut to 30 characters.
    QVERIFY(text.endsWith(QString(30, QLatin1Char('x')) + QStringLiteral("...")));
}

void TestInterationForm::skinRecoloursMessagesNotNames() {
    start();
    feed(QStringLiteral("《晴天》"), QStringLiteral("戊"));
    const QTextDocument* doc = m_form->detailsView()->document();
    // With skin 0 the message text is white and the nick is grey (0x666666).
    QCOMPARE(findRun(runsOf(doc), QStringLiteral("《晴天》"))->colour, QColor(Qt::white));
    QCOMPARE(findRun(runsOf(doc), QStringLiteral("戊"))->colour, QColor(0x66, 0x66, 0x66));

    // Changing the skin through Settings recolours lines already shown: the message text turns
    // black and the nick stays grey.
    Settings::instance().setNumber(Setting::BkColor, 1);
    QCOMPARE(m_form->skin(), 1);
    QCOMPARE(findRun(runsOf(doc), QStringLiteral("《晴天》"))->colour, QColor(Qt::black));
    QCOMPARE(findRun(runsOf(doc), QStringLiteral("戊"))->colour, QColor(0x66, 0x66, 0x66));
    feed(QStringLiteral("《雨天》"), QStringLiteral("己"));
    // A line added after the change takes the current skin's colour.
    QCOMPARE(findRun(runsOf(doc), QStringLiteral("《雨天》"))->colour, QColor(Qt::black));

    Settings::instance().setNumber(Setting::BkColor, 0);
    // Switching back recolours old and new lines alike; nick colours never change.
    QCOMPARE(findRun(runsOf(doc), QStringLiteral("《晴天》"))->colour, QColor(Qt::white));
    QCOMPARE(findRun(runsOf(doc), QStringLiteral("《雨天》"))->colour, QColor(Qt::white));
    QCOMPARE(findRun(runsOf(doc), QStringLiteral("己"))->colour, QColor(0x66, 0x66, 0x66));
}

void TestInterationForm::keywordPage() {
    start();
    feed(QStringLiteral("《A》 first"), QStringLiteral("甲"));
    feed(QStringLiteral("《A》 second"), QStringLiteral("乙"));
    auto* pages = m_form->findChild<QStackedWidget*>(QStringLiteral("statisticsStacedWidget"));
    QVERIFY(pages);

    // A keyword missing from the table leaves the statistics pages on page 0.
    m_form->onItemClicked(QStringLiteral("《B》"), 1);  // not in the table: nothing happens
    QCOMPARE(pages->currentIndex(), 0);

    m_form->onItemClicked(QStringLiteral("《A》"), 2);
    QCOMPARE(pages->currentIndex(), 1);
    const QStringList lines = m_form->keywordView()->toPlainText().split(QLatin1Char('\n'));
    // A header line holding the keyword and its count of 2, then one "nick：content" line per
    // message in arrival order.
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].startsWith(QStringLiteral("《A》   ")), qPrintable(lines[0]));
    QVERIFY(lines[0].endsWith(QStringLiteral("  2")));
    QCOMPARE(lines[1], QStringLiteral("甲：《A》 first"));
    QCOMPARE(lines[2], QStringLiteral("乙：《A》 second"));

    QTest::mouseClick(button("btnBack"), Qt::LeftButton);
    QCOMPARE(pages->currentIndex(), 0);

    // The details tab and back.
    auto* tabs = m_form->findChild<QStackedWidget*>(QStringLiteral("publicChatStacedWidget"));
    QTest::mouseClick(button("btnDetail"), Qt::LeftButton);
    QCOMPARE(tabs->currentIndex(), 1);
    QVERIFY(button("btnDetail")->isChecked() && !button("btnStatistics")->isChecked());
    QTest::mouseClick(button("btnStatistics"), Qt::LeftButton);
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(!button("btnDetail")->isChecked() && button("btnStatistics")->isChecked());
}

void TestInterationForm::rowHoverAndClick() {
    start();
    feed(QStringLiteral("@话题@"), QStringLiteral("甲"), 0);
    QInterationListItem* row = m_form->listWidget()->rowFor(QStringLiteral("@话题@"));
    QVERIFY(row);
    auto* label = row->findChild<QUI::QClickedLabel*>(QStringLiteral("filterKeyLabel"));
    QVERIFY(label);
    // The row's style sheet carries its state colour: d8d8d8 at rest, 27ace5 while the pointer is
    // over the label, and 222222 with skin 1.
    QVERIFY(row->styleSheet().contains(QStringLiteral("d8d8d8")));

    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(label, &enter);
    QVERIFY(row->styleSheet().contains(QStringLiteral("27ace5")));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(label, &leave);
    QVERIFY(row->styleSheet().contains(QStringLiteral("d8d8d8")));

    Settings::instance().setNumber(Setting::BkColor, 1);
    QVERIFY(row->styleSheet().contains(QStringLiteral("222222")));
    Settings::instance().setNumber(Setting::BkColor, 0);

    QSignalSpy spy(m_form->listWidget(), &QInterationListWidget::sigItemClicked);
    QTest::mouseClick(label, Qt::LeftButton);
    // A click on the label emits the keyword and 1, and the form opens that keyword's page.
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("@话题@"));
    QCOMPARE(spy.at(0).at(1).toInt(), 1);
    QCOMPARE(m_form->findChild<QStackedWidget*>(QStringLiteral("statisticsStacedWidget"))
                 ->currentIndex(),
             1);
}

void TestInterationForm::opacityAndSkinStyle() {
    // With no stored opacity the default is 120.
    QCOMPARE(m_form->opacity(), 120);  // nothing stored
    auto* client = m_form->findChild<QWidget*>(QStringLiteral("clientWidget"));
    QVERIFY(client);
    Settings::instance().setNumber(Setting::BkTrans, 77);
    // The background alpha is the opacity: black with skin 0, white with skin 1. The back button's
    // icon follows the skin too.
    QVERIFY(client->styleSheet().contains(QStringLiteral("rgba(0,0,0,77)")));
    Settings::instance().setNumber(Setting::BkColor, 1);
    QVERIFY(client->styleSheet().contains(QStringLiteral("rgba(255,255,255,77)")));
    QVERIFY(button("btnBack")->styleSheet().contains(QStringLiteral("back_white.png")));
    Settings::instance().setNumber(Setting::BkColor, 0);

    // A new window reads the stored opacity and skin.
    WriteSetting(QStringLiteral("bk_trans"), QStringLiteral("150"));
    WriteSetting(QStringLiteral("bk_color"), QStringLiteral("1"));
    // A new window reads both values from the stored settings when it is built.
    QInterationForm other(m_overlay.get());
    QCOMPARE(other.opacity(), 150);
    QCOMPARE(other.skin(), 1);
}

// A frameless tool window that stays above, like the overlay (window managers keep that type
// above a game).
void TestInterationForm::keptAboveAsAToolWindow() {
    // The window type and flags are set on the widget, and after show() they must also reach the
    // native window.
    QCOMPARE(m_form->windowType(), Qt::Tool);
    QVERIFY(m_form->windowFlags().testFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    QVERIFY(m_form->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(m_form->windowHandle()->type(), Qt::Tool);
}

void TestInterationForm::resizeAndEdges() {
    // 280 x 240 is the size of a new window.
    QCOMPARE(m_form->size(), QSize(280, 240));
    m_form->show();
    m_form->resize(400, 300);
    // Page 0 leaves 24 px for the tool row below the views; a keyword's page does not.
    QCOMPARE(m_form->detailsView()->size(), QSize(390, 221));
    QCOMPARE(m_form->listWidget()->size(), QSize(390, 221));
    QCOMPARE(m_form->listWidget()->listWidget()->size(), QSize(390, 221));
    QCOMPARE(m_form->keywordView()->size(), QSize(390, 245));

    struct Case {
        QPoint pos;
        Qt::Edges edges;
    };
    // Each point and the edges it should report. Points 1 or 2 px from the top or left border
    // report that edge, and so do x = 399 and y = 299 on the right and bottom. x = 4 is already
    // past the left margin, and (200, 150) touches no edge.
    const Case cases[] = {
        {{1, 1}, Qt::TopEdge | Qt::LeftEdge},
        {{399, 150}, Qt::RightEdge},
        {{200, 299}, Qt::BottomEdge},
        {{399, 299}, Qt::BottomEdge | Qt::RightEdge},
        {{200, 2}, Qt::TopEdge},
        {{200, 150}, Qt::Edges()},
        {{4, 299}, Qt::BottomEdge},  // outside the details area
    };
    for (const Case& c : cases) QCOMPARE(m_form->edgesAt(c.pos), c.edges);
}

// The windows library registers the rich view with the layout loader (the view itself does not
// know the loader), so layout files can name it.
void TestInterationForm::layoutFilesCanNameTheRichView() {
    QWidget host;
    // The registry builds the widget from its class name and parents it to host.
    QWidget* created =
        QUI::WidgetFactoryRegistry::instance().create(QStringLiteral("QRichTextEdit"), &host);
    QVERIFY(qobject_cast<QRichTextEdit*>(created));
    QCOMPARE(created->parentWidget(), &host);
}

// As a subscriber of the room feed the counter takes, only while its count runs, the chat lines
// the overlay would show (same composer, same display filters, following the settings window),
// once per interaction kind switched on, in arrival order across packets and batches.
void TestInterationForm::countsWhatTheFeedHandsOut() {
    struct Message {
        const char* nick;
        const char* text;
        int wealth;
    };
    // Builds one chat packet. Nick, text and wealth go into parallel vectors, one entry per
    // message.
    auto chat = [](std::initializer_list<Message> messages) {
        auto p = std::make_unique<netpacket::PacketPublicChat>();
        for (const Message& m : messages) {
            p->nicknames.push_back(m.nick);
            p->contents.push_back(m.text);
            p->wealthLevels.push_back(m.wealth);
        }
        return p;
    };
    // Delivers batches until none are pending, so every pushed packet has reached its subscribers.
    auto drain = [](RoomFeed& feed) {
        while (feed.pendingCount() > 0) feed.DeliverNow();
    };
    auto details = [](QInterationForm& form) {
        const QString text = form.detailsView()->toPlainText();
        // An empty view gives an empty list rather than one empty line.
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    };

    RoomFeed feed;
    // Passing the feed subscribes the form. The unique_ptr deletes it when the test ends, before
    // the overlay is reset.
    std::unique_ptr<QInterationForm> counter(new QInterationForm(m_overlay.get(), &feed));
    auto* count = counter->findChild<QPushButton*>(QStringLiteral("btnCount"));
    QVERIFY(count);

    feed.Push(0x0203, 0x8011, chat({{"甲", "《before》", 9}}));
    drain(feed);
    // Lines delivered before a count starts are not taken.
    QVERIFY(details(*counter).isEmpty());  // not counting yet

    count->setChecked(true);
    // The settings window changes the filters: chat below wealth 5 hidden, topics off.
    Settings& settings = Settings::instance();
    settings.setFlag(Setting::ShowChatOnWealth, true);
    settings.setNumber(Setting::ChatWealth, 5);
    settings.setFlag(Setting::FilterTopic, false);
    // Of these five, only 甲's and 丙's pass: 乙 is below wealth 5, 丁 has nothing left to show, and 戊
    // holds only a topic with topics off. 丙's line appears once, as a song.
    feed.Push(0x0203, 0x8011,
              chat({{"甲", "点歌《A》", 9},
                    {"乙", "《hidden》", 2},    // below the wealth threshold: the overlay hides it
                    {"丙", "@t@《C》", 9},      // a song; the topic kind is off
                    {"丁", "[img]x[/img]", 9},  // nothing left to show
                    {"戊", "@only a topic@", 9}}));
    auto entry = std::make_unique<netpacket::PacketEnterInfo>();
    entry->names.push_back("入场");
    // A room-entry packet is not chat and adds no line.
    feed.Push(0x0200, 0x8010, std::move(entry));
    feed.Push(0x0203, 0x8011, chat({{"己", "1", 9}}));
    // This delivers one batch. 庚's packet goes into a later batch, so the order is checked across
    // batches too.
    feed.DeliverNow();
    feed.Push(0x0203, 0x8011, chat({{"庚", "《A》", 9}}));  // a later batch
    drain(feed);

    const QStringList expected = {QStringLiteral("甲：点歌《A》"), QStringLiteral("丙：@t@《C》"),
                                  QStringLiteral("己：1"), QStringLiteral("庚：《A》")};
    QCOMPARE(details(*counter), expected);
    QCOMPARE(counter->keywordTable().count(QStringLiteral("《A》")), 2);
    QCOMPARE(counter->keywordTable().count(QStringLiteral("《C》")), 1);
    QCOMPARE(counter->keywordTable().count(QStringLiteral("1")), 1);
    // Three keywords: 《A》 from 甲 and 庚, 《C》 and "1".
    QCOMPARE(counter->keywordTable().keywordCount(), 3);

    // Ended: the feed's lines no longer reach it.
    count->setChecked(false);
    feed.Push(0x0203, 0x8011, chat({{"辛", "《A》", 9}}));
    drain(feed);
    QCOMPARE(details(*counter), expected);
    QCOMPARE(counter->keywordTable().count(QStringLiteral("《A》")), 2);

    // Settings is shared by every test, so the filters are restored to their earlier values.
    settings.setFlag(Setting::ShowChatOnWealth, false);
    settings.setNumber(Setting::ChatWealth, 1);
    settings.setFlag(Setting::FilterTopic, true);
}

// Another instance of the program (or a hand edit) replacing the settings file: the window
// follows it from the event loop, as it follows the settings window.
void TestInterationForm::skinFollowsAnotherWriter() {
    QCOMPARE(m_form->skin(), 0);
    // Writes the settings file directly, not through Settings. QTRY_COMPARE spins the event loop
    // until the form has picked up the change.
    QVERIFY(WriteIniValue(SettingsFilePath(), QStringLiteral("assistant_setting"),
                          QStringLiteral("bk_color"), QStringLiteral("1")));
    QTRY_COMPARE(m_form->skin(), 1);
    QVERIFY(WriteIniValue(SettingsFilePath(), QStringLiteral("assistant_setting"),
                          QStringLiteral("bk_trans"), QStringLiteral("66")));
    QTRY_COMPARE(m_form->opacity(), 66);
}

QTEST_MAIN(TestInterationForm)
#include "tst_interation_form.moc"
