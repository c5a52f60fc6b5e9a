// The browser-source page fed from the room's events: lines as the overlay composes them, served
// only while a room is joined, and the window "浏览器源".
#include "core/setting_keys.h"
#include "core/settings_store.h"
#include "feed/room_events.h"
#include "feed/room_feed.h"
#include "forms/page_feed.h"
#include "forms/page_line_builder.h"
#include "forms/qbrowsersourceform.h"
#include "pagefeed/page_token.h"
#include "quiet_profile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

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
