// The overlay offscreen: packets in, lines out, in order; the pane switch, the follower label,
// the 500-line clear, skin restyling, gifts merged and split, the interaction counter opened from
// it, pinning, split and merge, and logout.
#include "core/assistant_logic.h"
#include "core/settings_store.h"
#include "core/text_utils.h"
#include "feed/room_feed.h"
#include "forms/gift_message_container.h"
#include "forms/global_hotkey.h"
#include "forms/message_view_writer.h"
#include "forms/qinterationform.h"
#include "forms/qmainform.h"
#include "history/history_store.h"
#include "netpacket/packet_enter_info.h"
#include "netpacket/packet_gift.h"
#include "netpacket/packet_public_chat.h"
#include "netpacket/packet_replies.h"
#include "richview/rich_text_edit.h"
#include "tests/forms/quiet_profile.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QThreadPool>

namespace {

std::unique_ptr<netpacket::PacketBase> Chat(std::initializer_list<const char*> texts) {
    auto p = std::make_unique<netpacket::PacketPublicChat>();
    for (const char* t : texts) {
        p->contents.push_back(t);
        p->nicknames.push_back("viewer");
    }
    return p;
}

QString U(const char* s) { return QString::fromUtf8(s); }

// Hands out everything pushed so far, batch after batch, as the event loop would.
void DrainFeed(RoomFeed& feed) {
    while (feed.pendingCount() > 0) feed.DeliverNow();
}

}  // namespace

class TestMainForm : public QObject {
    Q_OBJECT

    // Shows the overlay with its gift pane split off; the gift window, or null when it did not
    // come up.
    static QWidget* showSplit(QMainForm& form) {
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) return nullptr;
        form._onSplitGiftMessageChecked(true);
        QWidget* gift = form.giftWindow();
        return gift && QTest::qWaitForWindowExposed(gift) ? gift : nullptr;
    }

private slots:
    void initTestCase() { QVERIFY(UseQuietProfile(m_dir)); }

    void linesArriveInPacketOrder() {
        RoomFeed feed;
        QMainForm form(&feed);
        auto* stack = form.findChild<QStackedWidget*>(QStringLiteral("publicChatStacedWidget"));
        auto* giftStack = form.findChild<QStackedWidget*>(QStringLiteral("giftStacedWidget"));
        QVERIFY(stack && giftStack);
        QCOMPARE(stack->currentIndex(), 0);
        feed.Push(0x0203, 0x8011, Chat({"first", "[img]x[/img]", "second"}));
        auto entry = std::make_unique<netpacket::PacketEnterInfo>();
        entry->names = {"guest"};
        entry->wealthLevels = {20};
        feed.Push(0x0200, 0x8010, std::move(entry));
        feed.Push(0x0203, 0x8011, Chat({"third"}));
        DrainFeed(feed);
        QCOMPARE(stack->currentIndex(), 1);
        QCOMPARE(giftStack->currentIndex(), 0);  // no gift yet
        const QString text = form.chatView()->document()->toPlainText();
        QCOMPARE(form.chatLineCount(), 4);  // the picture-only message gives no line
        QVERIFY2(text.indexOf(U("first")) < text.indexOf(U("second")), qPrintable(text));
        QVERIFY(text.indexOf(U("second")) < text.indexOf(U("guest")));
        QVERIFY(text.indexOf(U("进入直播间")) < text.indexOf(U("third")));
    }

    // Badge names are the viewers' own, so the overlay keeps only so many drawn badges; every
    // line still shows its own badge after the kept ones were let go.
    void everyLineShowsItsBadge() {
        RoomFeed feed;
        QMainForm form(&feed);
        const int lines = 300;
        for (int i = 0; i < lines; ++i) {
            auto p = std::make_unique<netpacket::PacketPublicChat>();
            p->contents = {"hello"};
            p->nicknames = {"viewer"};
            p->badgeNames = {"b" + std::to_string(i)};
            p->badgeLevels = {5};
            feed.Push(0x0203, 0x8011, std::move(p));
        }
        DrainFeed(feed);
        QCOMPARE(form.chatLineCount(), lines);
        QTextDocument* doc = form.chatView()->document();
        for (int i = 0; i < lines; ++i) {
            const QUrl key(QStringLiteral("b%1%2").arg(i).arg(5));
            const QVariant badge = doc->resource(QTextDocument::ImageResource, key);
            QVERIFY2(!badge.value<QImage>().isNull(), qPrintable(key.toString()));
        }
    }

    // The login's packets and the friend gift draw nothing; an overlay that goes while packets
    // wait is handed none of them.
    void onlyTheRoomsTrafficIsDrawn() {
        RoomFeed feed;
        {
            QMainForm form(&feed);
            auto* giftStack = form.findChild<QStackedWidget*>(QStringLiteral("giftStacedWidget"));
            QVERIFY(giftStack);
            feed.Push(0x1800, 23, std::make_unique<netpacket::PacketLiveInfo>());
            feed.Push(0, 0, std::make_unique<netpacket::packetFriendGift>());
            feed.Push(0x0203, 0x8011, Chat({"shown"}));
            DrainFeed(feed);
            QCOMPARE(form.chatLineCount(), 1);
            QCOMPARE(giftStack->currentIndex(), 0);
            feed.Push(0x0203, 0x8011, Chat({"late"}));
        }
        DrainFeed(feed);
        QCOMPARE(feed.pendingCount(), 0);
    }

    void followerLabel() {
        RoomFeed feed;
        QMainForm form(&feed);
        QVERIFY(form.userAmountLabel());
        QVERIFY(form.userAmountLabel()->isHidden());
        for (auto [count, expected] :
             {std::pair{9999999, "关注：9999999"}, std::pair{10000000, "关注：1000w"}}) {
            auto follow = std::make_unique<netpacket::PacketFollowInfo>();
            follow->followerCount = count;
            feed.Push(0xA002, 3, std::move(follow));
            DrainFeed(feed);
            QCOMPARE(form.userAmountLabel()->text(), U(expected));
        }
        QVERIFY(!form.userAmountLabel()->isHidden());
    }

    void theFiveHundredAndFirstLineClearsTheView() {
        RoomFeed feed;
        QMainForm form(&feed);
        for (int i = 0; i < 500; ++i) feed.Push(0x0203, 0x8011, Chat({"line"}));
        DrainFeed(feed);
        QCOMPARE(form.chatView()->document()->blockCount(), 500);
        feed.Push(0x0203, 0x8011, Chat({"fresh"}));
        feed.DeliverNow();
        QCOMPARE(form.chatLineCount(), 1);
        QCOMPARE(form.chatView()->document()->blockCount(), 1);
        QVERIFY(form.chatView()->document()->toPlainText().startsWith(U("viewer：fresh")));
    }

    // A storm queued at once shows what drawing every message on its own would show, but the
    // lines that the 500-line clear removes before they could be painted are never inserted.
    void aQueuedStormEndsAsIfDrawnLineByLine() {
        AssistantLogic* logic = AssistantLogic::Instance();
        logic->SetRoom(100, 22);
        logic->SetUid(7);
        struct Case {
            const char* name;
            int before;       // chat lines already in the view
            int storm;        // packets queued at once
            int giftEvery;    // every n-th packet a gift for the host (0: none)
            int hiddenEvery;  // every n-th chat message is pictures only, so no line (0: none)
        };
        const Case cases[] = {
            {"10,000 chat lines", 0, 10000, 0, 0},
            {"mixed, view part full", 300, 1733, 3, 7},
            {"no clear ahead", 100, 400, 0, 0},
        };
        auto packet = [](const Case& c, int i) -> std::unique_ptr<netpacket::PacketBase> {
            if (c.giftEvery && i % c.giftEvery == 0) {
                auto g = std::make_unique<netpacket::packetRecreationGift>();
                g->subCid = 22;
                g->toId = 7;
                g->fromNick = QStringLiteral("fan%1").arg(i).toStdString();
                g->num = 1;
                return g;
            }
            if (c.hiddenEvery && i % c.hiddenEvery == 0) return Chat({"[img]x[/img]"});
            return Chat({qPrintable(QStringLiteral("m%1").arg(i))});
        };
        for (const Case& c : cases) {
            RoomFeed oneByOneFeed;
            RoomFeed stormFeed;
            QMainForm oneByOne(&oneByOneFeed);
            QMainForm storm(&stormFeed);
            for (int i = 0; i < c.before; ++i) {
                oneByOneFeed.Push(0x0203, 0x8011, Chat({"old"}));
                stormFeed.Push(0x0203, 0x8011, Chat({"old"}));
            }
            DrainFeed(oneByOneFeed);
            DrainFeed(stormFeed);
            const int chatBefore = storm.chatLinesInserted();
            const int giftBefore = storm.giftLinesInserted();
            for (int i = 0; i < c.storm; ++i) {
                oneByOneFeed.Push(0x0203, 0x8011, packet(c, i));
                oneByOneFeed.DeliverNow();
                stormFeed.Push(0x0203, 0x8011, packet(c, i));
            }
            DrainFeed(stormFeed);
            QCOMPARE(storm.chatView()->toPlainText(), oneByOne.chatView()->toPlainText());
            QCOMPARE(storm.giftView()->toPlainText(), oneByOne.giftView()->toPlainText());
            QCOMPARE(storm.chatLinesWritten(), oneByOne.chatLinesWritten());
            // Inserted: only what ends on screen, unless no clear was ahead at all.
            const bool cleared = c.before + c.storm > MessageViewWriter::kMaxLines;
            QVERIFY2(
                storm.chatLinesInserted() - chatBefore ==
                    (cleared ? storm.chatLineCount() : oneByOne.chatLinesInserted() - chatBefore),
                c.name);
            QCOMPARE(storm.giftLinesInserted() - giftBefore,
                     storm.giftView()->document()->blockCount() *
                         (storm.giftView()->toPlainText().isEmpty() ? 0 : 1));
        }
        logic->SetRoom(0, 0);
        logic->SetUid(0);
    }

    void skinRecoloursPlainTextOnly() {
        RoomFeed feed;
        QMainForm form(&feed);
        form._onBkColorChange(0);
        feed.Push(0x0203, 0x8011, Chat({"hello"}));
        DrainFeed(feed);
        auto colourOf = [&](const QString& needle) {
            QTextDocument* doc = form.chatView()->document();
            const QTextCursor found = doc->find(needle);
            QTextCursor c(doc);
            c.setPosition(found.selectionStart() + 1);
            return c.charFormat().foreground().color().name();
        };
        QCOMPARE(colourOf(U("hello")), U("#ffffff"));
        form._onBkColorChange(1);
        QCOMPARE(colourOf(U("hello")), U("#000000"));
        QCOMPARE(colourOf(U("viewer")), U("#539dd2"));
        form._onBkColorChange(0);
        QCOMPARE(colourOf(U("hello")), U("#ffffff"));
        form._onFontSizeChange(17);
        QTextCursor c(form.chatView()->document());
        c.setPosition(2);
        QCOMPARE(c.charFormat().font().pixelSize(), 17);
    }

    // Gifts take one path into the gift pane, whether it sits in the overlay or in the gift
    // window; only those for the joined channel's host are drawn.
    void giftsReachThePaneMergedAndSplit() {
        AssistantLogic* logic = AssistantLogic::Instance();
        logic->SetRoom(100, 22);
        logic->SetUid(7);
        auto gift = [](int channel, int to, const char* from) {
            auto p = std::make_unique<netpacket::packetRecreationGift>();
            p->subCid = channel;
            p->toId = to;
            p->fromNick = from;
            p->num = 1;
            return p;
        };
        RoomFeed feed;
        QMainForm form(&feed);
        auto* giftStack = form.findChild<QStackedWidget*>(QStringLiteral("giftStacedWidget"));
        QVERIFY(giftStack);
        feed.Push(0x0203, 0x8017, gift(22, 7, "merged"));
        feed.Push(0x0203, 0x8017, gift(23, 7, "other channel"));
        DrainFeed(feed);
        QCOMPARE(giftStack->currentIndex(), 1);
        form._onSplitGiftMessageChecked(true);
        QCOMPARE(form.giftView()->window(), form.giftWindow());
        feed.Push(0x0203, 0x8017, gift(22, 8, "other host"));
        feed.Push(0x0203, 0x8017, gift(22, 7, "split"));
        DrainFeed(feed);
        const QStringList lines = form.giftView()->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].contains(U("merged")) && lines[1].contains(U("split")),
                 qPrintable(lines.join(U(" | "))));
        QCOMPARE(form.chatLineCount(), 0);
        logic->SetRoom(0, 0);
        logic->SetUid(0);
    }

    // The counter opened from the overlay counts the overlay's feed while its count runs; the
    // button follows the counter's own state, also after the counter was closed from outside.
    void counterOpensBesideAndCountsTheFeed() {
        RoomFeed feed;
        QMainForm form(&feed);
        auto* button = form.findChild<QPushButton*>(QStringLiteral("btnInteraction"));
        QVERIFY(button);
        button->click();
        auto* counter = form.findChild<QInterationForm*>();
        QVERIFY(counter && counter->isVisible());
        QCOMPARE(button->text(), U("收起"));
        QTest::keyClick(counter, Qt::Key_Escape);
        QVERIFY(counter->isVisible());  // Escape does not hide it behind the button's back

        counter->findChild<QPushButton*>(QStringLiteral("btnCount"))->setChecked(true);
        feed.Push(0x0203, 0x8011, Chat({"点歌《A》", "plain"}));
        DrainFeed(feed);
        QCOMPARE(form.chatLineCount(), 2);
        QCOMPARE(counter->keywordTable().count(U("《A》")), 1);
        QCOMPARE(counter->detailLineCount(), 1);

        button->click();
        QVERIFY(!counter->isVisible());
        QCOMPARE(button->text(), U("互动"));
        button->click();
        QVERIFY(counter->isVisible());
        // Closed (and so deleted) from outside: one click brings a new one.
        QPointer<QInterationForm> closed(counter);
        counter->close();
        QTRY_VERIFY(closed.isNull());
        button->click();
        counter = form.findChild<QInterationForm*>();
        QVERIFY(counter && counter->isVisible());
        QCOMPARE(button->text(), U("收起"));
        // The song queue is the overlay's: the new window shows the request of the old one.
        QCOMPARE(form.songQueue().size(), 1);
        QCOMPARE(counter->songQueueView()->count(), 1);
        QVERIFY(counter->songQueueView()->item(0)->text().contains(U("《A》")));
    }

    // The header's meter counts every chat message on the overlay's clock, is read by a 1-s timer
    // only while the overlay is shown and the meter is on, and draws its tooltip when asked.
    void activityMeter() {
        RoomFeed feed;
        QMainForm form(&feed);
        std::int64_t now = 1'000'000;
        form.setActivityClock([&now] { return now; });
        QLabel* label = form.activityLabel();
        QVERIFY(label);
        QVERIFY(!form.activityTimer().isActive());  // not shown yet: no work
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.activityTimer().isActive());
        QCOMPARE(form.activityTimer().interval(), 1000);
        QCOMPARE(label->text(), U("0条/分"));

        // 120 a minute for 30 s: one packet of two messages every second.
        for (int s = 0; s < 30; ++s) {
            now += 1000;
            feed.Push(0x0203, 0x8011, Chat({"a", "b"}));
            DrainFeed(feed);
        }
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), U("120条/分"), 3000);

        const QString tip = form.activityTooltip();
        QVERIFY(tip.contains(U("本场峰值：120条/分")));
        QVERIFY(tip.contains(U("data:image/png;base64,")));
        QTextDocument doc;
        doc.setHtml(tip);
        QVERIFY(doc.size().height() >= 40);  // the sparkline's picture is in it

        form.hide();
        QVERIFY(!form.activityTimer().isActive());
        // A burst while hidden, long after the first minute: nothing reads the meter, and yet
        // it is the session's peak once the overlay is back.
        now += 200'000;
        auto burst = std::make_unique<netpacket::PacketPublicChat>();
        for (int i = 0; i < 300; ++i) {
            burst->contents.push_back("go");
            burst->nicknames.push_back("viewer");
        }
        feed.Push(0x0203, 0x8011, std::move(burst));
        DrainFeed(feed);
        now += 120'000;
        form.show();
        QVERIFY(form.activityTimer().isActive());
        QVERIFY(form.activityTooltip().contains(U("本场峰值：300条/分")));
        // The settings window's box hides it and stops the timer, and brings it back.
        Settings::instance().setFlag(Setting::ShowActivityMeter, false);
        QVERIFY(!form.activityTimer().isActive());
        QVERIFY(label->isHidden());
        Settings::instance().setFlag(Setting::ShowActivityMeter, true);
        QVERIFY(form.activityTimer().isActive());

        // A new session starts the meter again.
        form.startSession();
        QCOMPARE(label->text(), U("0条/分"));
    }

    // The header beside the meter and the follower count at their widest: a 7-character host
    // name is whole, or cut with "…" and the whole name as its tooltip; never clipped, never
    // under the counts.
    void hostNameBesideTheCounts() {
        struct Case {
            const char* name;
            const char* nickname;
            int followers;
            int messages;  // in the last minute
        };
        const Case cases[] = {
            {"no follower count yet, a quiet room", "一二三四五六七", -1, 0},
            {"a usual room", "一二三四五六七", 12345, 132},
            {"the widest counts", "一二三四五六七", 9999999, 9999},
            // Cut to seven characters and "...", wider than the header has room for.
            {"a longer name", "一二三四五六七八九十", 9999999, 9999},
        };
        for (const Case& c : cases) {
            const QString host = ElideText(c.nickname, 7);
            RoomFeed feed;
            QMainForm form(&feed);
            std::int64_t now = 1'000'000;
            form.setActivityClock([&now] { return now; });
            form.setHostName(c.nickname);
            if (c.followers >= 0) {
                auto follow = std::make_unique<netpacket::PacketFollowInfo>();
                follow->followerCount = c.followers;
                feed.Push(0xA002, 3, std::move(follow));
            }
            now += 60'000;
            auto chat = std::make_unique<netpacket::PacketPublicChat>();
            for (int i = 0; i < c.messages; ++i) {
                chat->contents.push_back("hi");
                chat->nicknames.push_back("viewer");
            }
            if (c.messages > 0) feed.Push(0x0203, 0x8011, std::move(chat));
            DrainFeed(feed);
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QLabel* meter = form.activityLabel();
            QTRY_COMPARE(meter->text(), QStringLiteral("%1条/分").arg(c.messages));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

            auto* name = form.findChild<QLabel*>(U("nickNameLabel"));
            QVERIFY(name);
            const QString shown = name->text();
            const QString what = U(c.name) + U(": ") + shown + U(" in ") +
                                 QString::number(name->contentsRect().width()) + U(" px");
            QVERIFY2(name->fontMetrics().horizontalAdvance(shown) <= name->contentsRect().width(),
                     qPrintable(what));
            if (shown != host) {
                QVERIFY2(shown.endsWith(QChar(0x2026)) && shown.size() >= 3, qPrintable(what));
                QVERIFY2(host.startsWith(shown.chopped(1)), qPrintable(what));
                QCOMPARE(name->toolTip(), host);
            } else {
                QVERIFY2(name->toolTip().isEmpty(), qPrintable(what));
            }
            // The counts keep their whole texts, right of the name.
            for (QLabel* count : {meter, form.userAmountLabel()}) {
                if (count->isHidden()) continue;
                QVERIFY2(count->width() >= count->fontMetrics().horizontalAdvance(count->text()),
                         qPrintable(what + U(", ") + count->text()));
                const int left = count->mapTo(&form, QPoint(0, 0)).x();
                QVERIFY2(name->mapTo(&form, QPoint(name->width(), 0)).x() <= left,
                         qPrintable(what + U(", ") + count->text()));
            }
        }
    }

    // "新" is drawn before the name on a viewer's first line only; with a history store's set,
    // unknown viewers get "首次" instead; a new session starts over.
    void viewerMarksOnChatLines() {
        RoomFeed feed;
        QMainForm form(&feed);
        auto marksIn = [&form] {
            QStringList names;
            const QTextDocument* doc = form.chatView()->document();
            for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
                for (auto it = b.begin(); !it.atEnd(); ++it) {
                    const QTextCharFormat f = it.fragment().charFormat();
                    if (f.isImageFormat() && f.toImageFormat().name().startsWith(U("mark:")))
                        names << f.toImageFormat().name().section(QLatin1Char(':'), 1, 1);
                }
            return names;
        };
        auto chatFrom = [](std::initializer_list<std::pair<const char*, const char*>> lines) {
            auto p = std::make_unique<netpacket::PacketPublicChat>();
            for (const auto& [nick, text] : lines) {
                p->contents.push_back(text);
                p->nicknames.push_back(nick);
            }
            return p;
        };
        QVERIFY(!form.viewerMarks().markNew());        // off by default
        QVERIFY(form.viewerMarks().markFirstVisit());  // on by default, but no history yet
        feed.Push(0x0203, 0x8011, chatFrom({{"甲", "hi"}}));
        DrainFeed(feed);
        QCOMPARE(marksIn(), QStringList());

        Settings::instance().setFlag(Setting::MarkNewViewer, true);  // the settings window's box
        QVERIFY(form.viewerMarks().markNew());
        form.startSession();
        form.setKnownViewers({U("甲")});
        feed.Push(0x0203, 0x8011, chatFrom({{"甲", "1"}, {"乙", "2"}, {"甲", "3"}, {"乙", "4"}}));
        DrainFeed(feed);
        QCOMPARE(marksIn(), (QStringList{U("新"), U("首次")}));
        // The mark sits just before the name.
        const QString lastLines = form.chatView()->document()->toPlainText();
        QVERIFY(lastLines.contains(U("\uFFFC 乙：2")));
        Settings::instance().setFlag(Setting::MarkNewViewer, false);  // as the profile had it
    }

    // "首次" comes from the history store: a viewer who chatted in an earlier session of the room
    // gets none, a newcomer gets one, once the store has read the room after the join. In the
    // room's first session nobody is new to a room the history knows: no "首次" at all.
    void firstVisitMarksFromTheHistory() {
        QTemporaryDir dir;
        HistoryStore store(dir.filePath(U("h.sqlite3")));
        QSignalSpy loaded(&store, &HistoryStore::knownViewersLoaded);
        RoomFeed feed;
        QMainForm form(&feed);
        form.setHistoryStore(&store);
        form.viewerMarks().setMarkNew(false);  // only "首次" here
        RoomSession session;
        session.hostNumber = 10001;
        session.roomId = 5001;
        auto chat = [&](const char* text) {
            auto packet = std::make_unique<netpacket::PacketPublicChat>();
            for (const char* nick : {"甲", "乙"}) {
                packet->contents.push_back(text);
                packet->nicknames.push_back(nick);
            }
            feed.Push(0x0203, 0x8011, std::move(packet));
            DrainFeed(feed);
        };

        form.startSession();
        store.onSessionStarted(session);
        // The store's read of the room is over and told (or not).
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(loaded.count(), 0);
        QVERIFY(!form.viewerMarks().hasHistory());
        ChatLine earlier;
        earlier.message.nickname = "甲";
        earlier.message.content = "hi";
        store.onChatLine(earlier);
        chat("first");
        const QString first = form.chatView()->document()->toPlainText();
        QVERIFY(first.contains(U("甲：first")) && first.contains(U("乙：first")));
        QVERIFY(!first.contains(U("\uFFFC 甲：first")) && !first.contains(U("\uFFFC 乙：first")));
        store.onSessionEnded();

        form.startSession();
        store.onSessionStarted(session);
        QTRY_COMPARE(loaded.count(), 1);
        QVERIFY(form.viewerMarks().hasHistory());
        chat("again");
        const QString text = form.chatView()->document()->toPlainText();
        QVERIFY(text.contains(U("甲：again")) && !text.contains(U("\uFFFC 甲：again")));
        QVERIFY(text.contains(U("\uFFFC 乙：again")));
        store.onSessionEnded();
    }

    void pinningAndSplitting() {
        QMainForm form;
        form.setWayBackProbes([] { return true; }, [] { return false; });
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.runMenuCommand(QStringLiteral("FIXED_MAIN_WINDOW"));
        QVERIFY(form.isFixed());
        QVERIFY(AssistantLogic::Instance()->IsOverlayPinned());
        QVERIFY(form.windowHandle()->flags() & Qt::WindowTransparentForInput);
        form.runMenuCommand(QStringLiteral("FIXED_MAIN_WINDOW"));
        QVERIFY(!(form.windowHandle()->flags() & Qt::WindowTransparentForInput));

        const int height = form.height();
        auto* giftStack = form.findChild<QStackedWidget*>(QStringLiteral("giftStacedWidget"));
        // The overlay gives up the pane's height; the gift window may keep a size of its own.
        const int paneHeight = giftStack->height();
        form._onSplitGiftMessageChecked(true);
        QVERIFY(form.isSplit());
        QVERIFY(form.giftWindow() && form.giftWindow()->isVisible());
        QCOMPARE(giftStack->parentWidget(), form.giftWindow()->mainWidget());
        QCOMPARE(form.height(), height - paneHeight);
        form._onSplitGiftMessageChecked(false);
        QVERIFY(!form.isSplit());
        QVERIFY(!form.giftWindow()->isVisible());
        QCOMPARE(form.height(), height);
        QVERIFY(giftStack->window() == &form);
    }

    // One pin state for the overlay and its gift window, whichever way it is set: a pin from the
    // menu undone by the hot key leaves neither window click-through, and an unpin (what
    // `--unpin` does) frees both, split or merged at the time.
    void oneStateForBothWindows() {
        QMainForm form;
        form.setWayBackProbes([] { return true; }, [] { return true; });
        QWidget* gift = showSplit(form);
        QVERIFY(gift);
        const auto through = [](QWidget* w) {
            return bool(w->windowHandle()->flags() & Qt::WindowTransparentForInput);
        };
        struct Step {
            const char* what;
            bool fixed;
        };
        const Step steps[] = {
            {"menu", true},    {"hot key", false}, {"hot key", true}, {"unpin", false},
            {"hot key", true}, {"merge", true},    {"unpin", false},  {"split", false},
            {"merge", false},  {"hot key", true},  {"split", true},   {"menu", false},
        };
        for (const Step& step : steps) {
            const QByteArray what = step.what;
            if (what == "menu")
                form.runMenuCommand(QStringLiteral("FIXED_MAIN_WINDOW"));
            else if (what == "hot key")
                emit form.hotKey()->activated();
            else if (what == "unpin")
                form.setFixed(false);
            else
                form._onSplitGiftMessageChecked(what == "split");
            QVERIFY2(form.isFixed() == step.fixed, step.what);
            QVERIFY2(through(&form) == step.fixed, step.what);
            QVERIFY2(through(gift) == step.fixed, step.what);
        }
    }

    // "固定窗口" never strands the host: with neither a tray nor a grabbed hot key it asks first,
    // naming `qxassistant --unpin` and the hot-key setting, and pins only on "仍然固定";
    // with either one it pins at once. In a Wayland session (the program on XWayland there) the
    // grab fires only while an X11 window has the focus: the hot key alone is no way back, and
    // the question names a desktop shortcut instead. Unpinning never asks.
    void pinningWithoutAWayBackAsksFirst() {
        struct Case {
            bool tray;
            bool hotKey;
            const char* waylandDisplay;  // "" for an X11 session
            bool asks;
        };
        const Case cases[] = {
            {false, false, "", true},         {true, false, "", false},
            {false, true, "", false},         {true, true, "", false},
            {false, true, "wayland-1", true}, {false, false, "wayland-1", true},
            {true, true, "wayland-1", false},
        };
        const QByteArray savedDisplay = qgetenv("WAYLAND_DISPLAY");
        const QByteArray savedType = qgetenv("XDG_SESSION_TYPE");
        const auto restore = qScopeGuard([&] {
            for (const auto& [name, value] : {std::pair{"WAYLAND_DISPLAY", savedDisplay},
                                              std::pair{"XDG_SESSION_TYPE", savedType}})
                value.isEmpty() ? qunsetenv(name) : qputenv(name, value);
        });
        qunsetenv("XDG_SESSION_TYPE");
        for (const Case& c : cases) {
            const bool wayland = *c.waylandDisplay != 0;
            qputenv("WAYLAND_DISPLAY", c.waylandDisplay);
            QMainForm form;
            form.setWayBackProbes([&c] { return c.tray; }, [&c] { return c.hotKey; });
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            form.runMenuCommand(QStringLiteral("FIXED_MAIN_WINDOW"));
            QCOMPARE(form.isFixed(), !c.asks);
            QCOMPARE(form.pinQuestion() != nullptr, c.asks);
            if (!c.asks) continue;
            QWidget* question = form.pinQuestion();
            QVERIFY(question->isVisible());
            auto* label = question->findChild<QLabel*>(QStringLiteral("pinTipLabel"));
            QVERIFY(label);
            QVERIFY(label->text().contains(QStringLiteral("qxassistant --unpin")));
            QCOMPARE(label->text().contains(U("固定/取消弹幕窗口快捷键")), !wayland);
            QCOMPARE(label->text().contains(QStringLiteral("Wayland")), wayland);
            QVERIFY(!(form.windowHandle()->flags() & Qt::WindowTransparentForInput));
            // Asked again, the same question comes up; cancelling leaves the overlay unpinned.
            form.runMenuCommand(QStringLiteral("FIXED_MAIN_WINDOW"));
            QCOMPARE(form.pinQuestion(), question);
            QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("pinCancelBtn")),
                              Qt::LeftButton);
            QTRY_VERIFY(!form.pinQuestion());
            QVERIFY(!form.isFixed());
            // Confirmed, it pins; unpinning from the menu then needs no question.
            form.runMenuCommand(QStringLiteral("FIXED_MAIN_WINDOW"));
            QVERIFY(form.pinQuestion());
            QTest::mouseClick(
                form.pinQuestion()->findChild<QPushButton*>(QStringLiteral("pinConfirmBtn")),
                Qt::LeftButton);
            QVERIFY(form.isFixed());
            QVERIFY(form.windowHandle()->flags() & Qt::WindowTransparentForInput);
            form.runMenuCommand(QStringLiteral("FIXED_MAIN_WINDOW"));
            QVERIFY(!form.isFixed());
        }
    }

    // Hidden and shown again from the menu, the overlay and its split gift window come back where
    // they were (a shown dialog that was never dragged is otherwise centred anew, onto the gift
    // window that stayed below its old place).
    void hidingFromTheMenuKeepsThePlace() {
        QMainForm form;
        QWidget* gift = showSplit(form);
        QVERIFY(gift);
        const QPoint overlayAt = form.pos(), giftAt = gift->pos();
        form.runMenuCommand(QStringLiteral("HIDE_MAIN_WINDOW"));
        QVERIFY(!form.isVisible() && !gift->isVisible());
        form.runMenuCommand(QStringLiteral("HIDE_MAIN_WINDOW"));
        QVERIFY(form.isVisible() && gift->isVisible());
        QCOMPARE(form.pos(), overlayAt);
        QCOMPARE(gift->pos(), giftAt);
    }

    // Over the edge band the pointer becomes a resize pointer, over the children too; inside, the
    // window's own pointer comes back. The gift window does the same.
    void edgesShowTheResizePointer() {
        QMainForm form;
        QWidget* gift = showSplit(form);
        QVERIFY(gift);
        const int w = form.width(), h = form.height();
        const struct {
            QWidget* window;
            QPoint pos;
            Qt::CursorShape shape;  // Qt::ArrowCursor: none of its own
        } rows[] = {
            {&form, {1, h / 2}, Qt::SizeHorCursor},
            {&form, {w / 2, h - 1}, Qt::SizeVerCursor},
            {&form, {w - 1, 1}, Qt::SizeBDiagCursor},
            {&form, {w / 2, h / 2}, Qt::ArrowCursor},
            {gift, {gift->width() - 1, gift->height() - 1}, Qt::SizeFDiagCursor},
            {gift, {gift->width() / 2, gift->height() / 2}, Qt::ArrowCursor},
        };
        for (const auto& row : rows) {
            QTest::mouseMove(row.window->windowHandle(), row.pos);
            QCoreApplication::processEvents();
            const Qt::CursorShape shown = row.window->testAttribute(Qt::WA_SetCursor)
                                              ? row.window->cursor().shape()
                                              : Qt::ArrowCursor;
            QCOMPARE(shown, row.shape);
        }
    }

    void logoutClosesAndDeletesTheOverlay() {
        auto* form = new QMainForm;
        QPointer<QMainForm> guard(form);
        form->show();
        int action = -1;
        struct Probe : sigslot::has_slots {
            int* out;
            void onAction(int a) { *out = a; }
        } probe;
        probe.out = &action;
        AssistantLogic::Instance()->sigMenuAction.connect(&probe, &Probe::onAction);
        form->runMenuCommand(QStringLiteral("LOGOUT_ROOM"));
        QCOMPARE(action, 0);
        QTRY_VERIFY(guard.isNull());
        probe.disconnect_all();
    }

    void exitClosesAVisibleOverlay() {
        // "退出软件" closes the overlay while it is on screen; its destruction ends the event loop.
        auto* form = new QMainForm;
        QPointer<QMainForm> guard(form);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QTest::keyClick(form, Qt::Key_Escape);
        QVERIFY(form->isVisible());  // Escape does not hide it
        form->runMenuCommand(QStringLiteral("EXIT_APP"));
        QTRY_VERIFY(guard.isNull());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestMainForm)
#include "tst_main_form.moc"
