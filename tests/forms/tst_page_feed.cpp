// The browser-source page fed from the room's events: lines as the overlay composes them, served
// only while a room is joined, composed only while a page may want them, and the window "浏览器源".
#include "core/assistant_logic.h"
#include "core/setting_keys.h"
#include "core/settings_store.h"
#include "core/text_utils.h"
#include "feed/room_events.h"
#include "feed/room_feed.h"
#include "forms/page_feed.h"
#include "forms/page_line_builder.h"
#include "forms/qbrowsersourceform.h"
#include "pagefeed/page_pictures.h"
#include "pagefeed/page_token.h"
#include "quiet_profile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

netpacket::PublicChatMessage Message(const std::string& nick, const std::string& text) {
    netpacket::PublicChatMessage m;
    m.nickname = nick;
    m.content = text;
    m.wealthLevel = 12;
    m.badgeLevel = 3;
    m.badgeName = "团";
    return m;
}

// The overlay's text runs of a composed line, in order.
QString OverlayText(const ComposedLine& line) {
    QString text;
    for (const LinePiece& p : line.pieces)
        if (p.kind == LinePiece::Text) text += p.text;
    return text;
}

struct StreamEvent {
    QByteArray id;
    QByteArray event;
    QByteArray data;
};

// A page's event stream, read from the test's own event loop.
struct Page {
    std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
    QByteArray received;

    Page(const PageFeed& feed, const QByteArray& lastId = {}) {
        QObject::connect(socket.get(), &QTcpSocket::readyRead,
                         [this] { received += socket->readAll(); });
        socket->connectToHost(QStringLiteral("127.0.0.1"), feed.port());
        QByteArray request = "GET /overlay/" + feed.token() + "/events HTTP/1.1\r\nHost: x\r\n";
        if (!lastId.isEmpty()) request += "Last-Event-ID: " + lastId + "\r\n";
        socket->write(request + "\r\n");
    }
    // The events after the answer's head (comments and the retry line left out).
    QList<StreamEvent> events() const {
        QList<StreamEvent> out;
        const int body = received.indexOf("\r\n\r\n");
        if (body < 0) return out;
        for (const QByteArray& block : received.mid(body + 4).split('\n')) {
            if (block.startsWith("id: ")) out.append({block.mid(4), {}, {}});
            if (block.startsWith("event: ")) {
                if (out.isEmpty() || !out.last().event.isEmpty()) out.append(StreamEvent{});
                out.last().event = block.mid(7);
            }
            if (block.startsWith("data: ") && !out.isEmpty()) out.last().data = block.mid(6);
        }
        return out;
    }
    bool waitForEvents(int count) {
        return QTest::qWaitFor([&] { return events().size() >= count; }, 10000);
    }
};

// The room's lines for the tests below, and the HTML each would have had composed at once.
struct LineMaker {
    explicit LineMaker(RoomEvents& e) : events(e) {}
    RoomEvents& events;
    DisplayFilters filters = DisplayFilters::fromSettings();
    QList<QByteArray> expected;  // every shown line so far, in order
    int n = 0;

    // One event of a fixed mix: chat lines with fable, sys and no emoticons, a hidden chat line
    // (nothing left once its picture references go), entries and gifts.
    void next() {
        ++n;
        if (n % 11 == 0) {
            RoomEntry e;
            e.name = "来宾" + std::to_string(n);
            e.wealthLevel = 30;
            e.motive = n % 2 ? "分享" : "";
            emit events.entry(e);
            if (const auto c = ComposeEntryLine(e, filters))
                expected.append(RenderLineHtml(
                    ToPageLine(*c, QStringLiteral("entry"), QString::fromStdString(e.name))));
            return;
        }
        if (n % 13 == 0) {
            RoomGift g;
            g.fromNick = "送礼" + std::to_string(n);
            g.giftName = "花";
            g.saleId = n;
            g.num = n % 5 + 1;
            g.unitPrice = 10;
            emit events.gift(g);
            GiftLineData d{g.fromNick, g.giftName, g.saleId, g.num};
            expected.append(RenderLineHtml(ToPageLine(ComposeGiftLine(d), QStringLiteral("gift"),
                                                      QString::fromStdString(g.fromNick),
                                                      QString::fromStdString(g.giftName))));
            return;
        }
        char fable[8];
        std::snprintf(fable, sizeof fable, "%03d", n % 40 + 1);
        const std::string texts[] = {
            "第" + std::to_string(n) + "句[emts]_fable_#" + fable + "[/emts]",
            "<b>" + std::to_string(n) + "</b>[emts]_sys_3[/emts]",
            "[img]x[/img]",  // hidden: nothing left once the picture is gone
        };
        netpacket::PublicChatMessage m = Message("观众" + std::to_string(n), texts[n % 3]);
        m.timeText = "12:00:" + std::to_string(n % 60);
        emit events.chatLine(ChatLine{m, ""});
        if (const auto c = ComposeChatLine(m, "", filters))
            expected.append(
                RenderLineHtml(ToPageLine(*c, QStringLiteral("chat"), Utf8ToWide(m.nickname))));
    }
    void make(int count) {
        for (int i = 0; i < count; ++i) next();
    }
    QList<QByteArray> last(int count) const { return expected.mid(expected.size() - count); }
};

QList<QByteArray> DataOf(const QList<StreamEvent>& events) {
    QList<QByteArray> out;
    for (const StreamEvent& e : events)
        if (e.event == "line") out.append(e.data);
    return out;
}

}  // namespace

class TstPageFeed : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(UseQuietProfile(m_dir)); }

    // The page's line holds what the overlay's line holds: the same text, pictures as images.
    void pageLinesFollowTheOverlay() {
        DisplayFilters f;
        struct Case {
            std::string nick;
            std::string text;
        } cases[] = {
            {"小明", "你好[emts]_sys_3[/emts]世界"},
            {"<b>", "<script>alert(1)</script>"},
            {"\"q'", "<img src=x onerror=alert(1)>"},
            {"a", "[emts]_fable_#001[/emts]"},
        };
        for (const Case& c : cases) {
            const auto composed = ComposeChatLine(Message(c.nick, c.text), "", f);
            QVERIFY(composed);
            const PageLine line =
                ToPageLine(*composed, QStringLiteral("chat"), QString::fromStdString(c.nick));
            QCOMPARE(line.visibleText(), OverlayText(*composed));
            const QString html = QString::fromUtf8(RenderLineHtml(line));
            QVERIFY2(!html.contains(QStringLiteral("<script")), qPrintable(html));
            QVERIFY2(!html.contains(QStringLiteral("<img src=x")), qPrintable(html));
            QVERIFY(html.contains(QStringLiteral("alt=\"财富等级12\"")));
            QVERIFY(html.contains(QStringLiteral("class=\"qx-badge\"")));
            QVERIFY(html.contains(QStringLiteral("data-level=\"3\"")));
        }
        const PageLine emo =
            ToPageLine(*ComposeChatLine(Message("a", "x[emts]_fable_#001[/emts]"), "", f),
                       QStringLiteral("chat"), QStringLiteral("a"));
        QCOMPARE(emo.pieces.last().src, QStringLiteral("pic/a/001.png"));
        QVERIFY(emo.pieces.last().frames > 1);

        GiftLineData g;
        g.fromNick = "b";
        g.giftName = "火箭";
        g.saleId = 7;
        g.num = 3;
        const PageLine gift = ToPageLine(ComposeGiftLine(g), QStringLiteral("gift"),
                                         QStringLiteral("b"), QStringLiteral("火箭"));
        QCOMPARE(gift.visibleText(), QStringLiteral("b 送出火箭x3"));
        QCOMPARE(gift.pieces[2].cls, QStringLiteral("qx-gift"));
        QCOMPARE(gift.pieces[2].text, QStringLiteral("火箭"));
        QCOMPARE(gift.pieces[2].src, QStringLiteral("pic/c/7.png"));
    }

    void servedWhileARoomIsJoined() {
        WriteSetting(settingName(Setting::PagePort), QStringLiteral("0"));  // any free port
        RoomFeed roomFeed;
        RoomEvents events(&roomFeed, [](int) { return CatalogueGift{}; });
        PageFeed feed(&events);
        QVERIFY(!feed.isServing());
        emit events.chatLine(ChatLine{Message("x", "before the room"), ""});
        QCOMPARE(feed.server().ring().size(), 0);

        events.TellSessionStarted(RoomSession{});
        QVERIFY(feed.isServing());
        const QByteArray token = readSettingText(Setting::PageToken).toLatin1();
        QVERIFY(IsWellFormedToken(token));
        QCOMPARE(feed.token(), token);
        QVERIFY(feed.url().startsWith(QStringLiteral("http://127.0.0.1:")));
        QVERIFY(feed.url().endsWith(QStringLiteral("/overlay/") + QString::fromLatin1(token)));
        QVERIFY(!feed.isOnNetwork());

        emit events.chatLine(ChatLine{Message("x", "hi"), ""});
        RoomEntry entry;
        entry.name = "e";
        entry.wealthLevel = 30;
        emit events.entry(entry);
        RoomGift gift;
        gift.fromNick = "g";
        gift.giftName = "花";
        gift.num = 1;
        gift.unitPrice = 10;
        emit events.gift(gift);
        events.TellGap(12);
        // Nothing composed until a page comes; then it gets the lines after a reset.
        QCOMPARE(feed.composedCount(), 0);
        QCOMPARE(feed.server().ring().size(), 0);
        Page page(feed);
        QVERIFY(page.waitForEvents(5));
        QCOMPARE(page.events().first().event, QByteArray("reset"));
        QCOMPARE(feed.composedCount(), 4);
        const ResumePlan all = feed.server().ring().resumeFrom("");
        QCOMPARE(all.events.size(), 4);
        const char* kinds[] = {"data-kind=\"chat\"", "data-kind=\"entry\"", "data-kind=\"gift\"",
                               "data-kind=\"gap\""};
        for (int i = 0; i < 4; ++i) QVERIFY(all.events[i].data.contains(kinds[i]));
        QVERIFY(all.events[3].data.contains("连接中断 12 秒"));

        // The same token next time; a regenerated one replaces it in the settings.
        events.TellSessionEnded();
        QVERIFY(!feed.isServing());
        events.TellSessionStarted(RoomSession{});
        QCOMPARE(feed.token(), token);
        // The same room again keeps its lines for pages that come back; another room does not.
        QCOMPARE(feed.server().ring().size(), 4);
        events.TellSessionEnded();
        RoomSession other;
        other.hostNumber = 10002;
        events.TellSessionStarted(other);
        QCOMPARE(feed.server().ring().size(), 0);
        QVERIFY(feed.server().ring().resumeFrom(all.events.last().id).fresh);
        feed.regenerateToken();
        QVERIFY(feed.token() != token);
        QCOMPARE(readSettingText(Setting::PageToken).toLatin1(), feed.token());
        events.TellSessionEnded();
    }

    // With no page open nothing is composed and no strip made, however many lines come; a page
    // that connects then gets a reset and the last lines exactly as composing each at once (with
    // the filters of its moment) would have made them, and from then on every line once.
    void noPageNoComposing() {
        WriteSetting(settingName(Setting::PagePort), QStringLiteral("0"));
        RoomFeed roomFeed;
        RoomEvents events(&roomFeed, [](int) { return CatalogueGift{}; });
        PageFeed feed(&events);
        events.TellSessionStarted(RoomSession{});
        LineMaker lines(events);
        const int stripsBefore = StripsMade();

        lines.make(3000);
        // The filters change while no page is open: lines before keep the old ones.
        Settings::instance().setFlag(Setting::ShowChatTime, !lines.filters.showChatTime);
        lines.filters.showChatTime = !lines.filters.showChatTime;
        lines.make(20);
        QCOMPARE(feed.composedCount(), 0);
        QCOMPARE(StripsMade(), stripsBefore);
        QCOMPARE(feed.server().ring().size(), 0);
        QVERIFY(!feed.isComposing());

        Page page(feed);
        QVERIFY(page.waitForEvents(1 + kFreshBacklog));
        QList<StreamEvent> got = page.events();
        QCOMPARE(got.first().event, QByteArray("reset"));
        QCOMPARE(DataOf(got), lines.last(kFreshBacklog));
        QCOMPARE(feed.composedCount(), kFreshBacklog);
        QCOMPARE(StripsMade(), stripsBefore);  // composing reads the pictures' headers only
        QVERIFY(feed.isComposing());

        const int shownBefore = lines.expected.size();
        lines.make(30);
        const int total = kFreshBacklog + lines.expected.size() - shownBefore;
        QVERIFY(QTest::qWaitFor([&] { return DataOf(page.events()).size() >= total; }, 10000));
        QCOMPARE(DataOf(page.events()), lines.last(total));

        // The session's end stops the page, and lines are neither kept nor composed.
        events.TellSessionEnded();
        QCOMPARE(feed.pageCount(), 0);
        const qint64 composed = feed.composedCount();
        lines.make(10);
        QCOMPARE(feed.composedCount(), composed);
        Settings::instance().setFlag(Setting::ShowChatTime, !lines.filters.showChatTime);
    }

    // A page that goes and comes back with its last id: within the grace it resumes exactly;
    // after it (composing stopped) it is reset and given the last lines.
    void reconnectingPages() {
        WriteSetting(settingName(Setting::PagePort), QStringLiteral("0"));
        RoomFeed roomFeed;
        RoomEvents events(&roomFeed, [](int) { return CatalogueGift{}; });
        PageFeed feed(&events);
        events.TellSessionStarted(RoomSession{});
        LineMaker lines(events);
        lines.make(100);

        struct Case {
            const char* name;
            int graceMs;
            int linesAway;  // room events while no page is open
            bool fresh;
        } cases[] = {
            {"reloaded within the grace", 60000, 12, false},
            {"nothing new within the grace", 60000, 0, false},
            {"back after the grace", 1, 150, true},
            {"back after the grace, quiet room", 1, 0, true},
        };
        auto page = std::make_unique<Page>(feed);
        QVERIFY(page->waitForEvents(1 + kFreshBacklog));
        for (const Case& c : cases) {
            const QByteArray lastId = page->events().last().id;
            QVERIFY2(!lastId.isEmpty(), c.name);
            feed.setComposeGrace(std::chrono::milliseconds(c.graceMs));
            page.reset();
            QVERIFY2(QTest::qWaitFor([&] { return feed.pageCount() == 0; }, 10000), c.name);
            if (c.fresh)
                QVERIFY2(QTest::qWaitFor([&] { return !feed.isComposing(); }, 10000), c.name);
            QCOMPARE(feed.isComposing(), !c.fresh);
            const qint64 composed = feed.composedCount();
            const int shownBefore = lines.expected.size();
            lines.make(c.linesAway);
            const int shownAway = lines.expected.size() - shownBefore;
            QCOMPARE(feed.composedCount(), composed + (c.fresh ? 0 : shownAway));

            page = std::make_unique<Page>(feed, lastId);
            // Then lines until one is shown: the page must get exactly what it missed and that,
            // nothing twice and nothing else.
            const int missed = c.fresh ? kFreshBacklog : shownAway;
            QVERIFY2(page->waitForEvents(c.fresh ? 1 : 0), c.name);
            const int shownThen = lines.expected.size();
            while (lines.expected.size() == shownThen) lines.next();
            const int wanted = missed + lines.expected.size() - shownThen;
            QVERIFY2(
                QTest::qWaitFor([&] { return DataOf(page->events()).size() >= wanted; }, 10000),
                c.name);
            const QList<StreamEvent> got = page->events();
            QVERIFY2((got.first().event == "reset") == c.fresh, c.name);
            QVERIFY2(DataOf(got) == lines.last(wanted), c.name);
        }
        events.TellSessionEnded();
    }

    // The program closing while a page reads: the server drops the page as the feed goes.
    void closingWithAPageOpen() {
        WriteSetting(settingName(Setting::PagePort), QStringLiteral("0"));
        RoomFeed roomFeed;
        RoomEvents events(&roomFeed, [](int) { return CatalogueGift{}; });
        auto feed = std::make_unique<PageFeed>(&events);
        events.TellSessionStarted(RoomSession{});
        Page page(*feed);
        QVERIFY(page.waitForEvents(1));
        QCOMPARE(feed->pageCount(), 1);
        feed.reset();
        QVERIFY(QTest::qWaitFor(
            [&] { return page.socket->state() == QAbstractSocket::UnconnectedState; }, 10000));
    }

    void takenPortGivesTheNextFree() {
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
        WriteSetting(settingName(Setting::PagePort), QString::number(taken.serverPort()));
        RoomFeed roomFeed;
        RoomEvents events(&roomFeed, [](int) { return CatalogueGift{}; });
        PageFeed feed(&events);
        events.TellSessionStarted(RoomSession{});
        QVERIFY(feed.isServing());
        QVERIFY(feed.port() > taken.serverPort());
        events.TellSessionEnded();
    }

    void addresses() {
        QCOMPARE(PageListenAddress(QString()), QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(PageListenAddress(QStringLiteral("nonsense")),
                 QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(PageListenAddress(QStringLiteral(" 192.168.1.5 ")),
                 QHostAddress(QStringLiteral("192.168.1.5")));
    }

    void windowShowsTheUrlAndWarnsOnTheNetwork() {
        WriteSetting(settingName(Setting::PagePort), QStringLiteral("0"));
        RoomFeed roomFeed;
        RoomEvents events(&roomFeed, [](int) { return CatalogueGift{}; });
        PageFeed feed(&events);
        QBrowserSourceForm form(&feed);
        QCOMPARE(form.urlText(), QStringLiteral("进入直播间后可用"));
        events.TellSessionStarted(RoomSession{});
        QCOMPARE(form.urlText(), feed.url());
        QCOMPARE(form.portText(), QStringLiteral("端口：%1").arg(feed.port()));
        QCOMPARE(form.pageCountText(), QStringLiteral("已连接页面：0"));
        QVERIFY(form.warningText().isEmpty());
        form.copyUrl();
        QCOMPARE(QGuiApplication::clipboard()->text(), feed.url());
        const QString before = form.urlText();
        form.regenerateToken();
        QVERIFY(form.urlText() != before);
        QCOMPARE(form.urlText(), feed.url());
        events.TellSessionEnded();

        // Any address of this machine other than loopback opens the page to the network.
        WriteSetting(settingName(Setting::PageAddress), QStringLiteral("0.0.0.0"));
        events.TellSessionStarted(RoomSession{});
        QVERIFY(feed.isOnNetwork());
        QVERIFY(form.warningText().contains(QStringLiteral("局域网")));
        events.TellSessionEnded();
        WriteSetting(settingName(Setting::PageAddress), QString());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TstPageFeed)
#include "tst_page_feed.moc"
