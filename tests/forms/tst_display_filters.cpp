// The display filters and the pieces each overlay line is made of.
#include "core/settings_store.h"
#include "forms/display_filters.h"
#include "forms/line_composer.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Many expected strings are Chinese, so literals are read as UTF-8.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Sets only text and colour and leaves kind as it is by default, which the composed text pieces
// must match.
LinePiece Text(const char* text, LinePiece::Colour c) {
    LinePiece p;
    p.text = U(text);
    p.colour = c;
    return p;
}

// Text and colour keep their defaults, so an expected image matches only on kind and path.
LinePiece Image(const char* path) {
    LinePiece p;
    p.kind = LinePiece::Image;
    p.path = U(path);
    return p;
}

}  // namespace

class TestDisplayFilters : public QObject {
    Q_OBJECT

private slots:
    void settingsAreReadThroughTheKeyTable() {
        QTemporaryDir dir;
        qputenv("APPDATA", dir.path().toUtf8());
        // APPDATA points at an empty temporary folder, so this first read finds nothing stored.
        DisplayFilters f = DisplayFilters::fromSettings();
        // Nothing stored: the documented defaults, with the three counting kinds on.
        QCOMPARE(f.chatWealth, 1);
        QCOMPARE(f.enterWealth, 10);
        QVERIFY(f.showEnterOnWealth && !f.showChatOnWealth && !f.showClientType);
        QVERIFY(f.filterSong && f.filterTopic && f.filterSupport);
        // "5abc" reads back as 5, so a number is taken from its leading digits and the junk after
        // them is ignored.
        WriteSetting(QStringLiteral("chat_wealth"), QStringLiteral("5abc"));
        WriteSetting(QStringLiteral("show_free_gift"), QStringLiteral("2"));
        WriteSetting(QStringLiteral("filter_topic"), QStringLiteral("1"));
        f = DisplayFilters::fromSettings();
        QCOMPARE(f.chatWealth, 5);
        QVERIFY(!f.showFreeGift);  // only "1" switches a flag on
        QVERIFY(!f.filterTopic);   // counting kinds are on only when they read 0
        // The temporary folder is deleted when dir goes out of scope; unsetting APPDATA keeps
        // later slots from seeing a path that no longer exists.
        qunsetenv("APPDATA");
    }

    // The settings object's filters follow each write, field by field: every row's write moves
    // its own field and no other; a setting that is no filter moves none; a copy is a snapshot.
    void filtersFollowEachWrite() {
        QTemporaryDir dir;
        qputenv("APPDATA", dir.path().toUtf8());
        using F = DisplayFilters;
        struct FlagCase {
            Setting id;
            // A pointer to member lets a single loop flip any flag field and read it back through
            // .*.
            bool F::*field;
        };
        const FlagCase flags[] = {
            {Setting::ShowChatOnWealth, &F::showChatOnWealth},
            {Setting::ShowChatTime, &F::showChatTime},
            {Setting::ShowEnterOnWealth, &F::showEnterOnWealth},
            {Setting::ShowEnterFromLiveNotify, &F::showEnterFromLiveNotify},
            {Setting::ShowEnterFromDecree, &F::showEnterFromDecree},
            {Setting::ShowEnterFromShout, &F::showEnterFromShout},
            {Setting::ShowEnterFromBigV, &F::showEnterFromBigV},
            {Setting::ShowEnterFromWonderful, &F::showEnterFromWonderful},
            {Setting::ShowEnterFromGameCategory, &F::showEnterFromGameCategory},
            {Setting::ShowIconOnWealth, &F::showIconOnWealth},
            {Setting::ShowRole, &F::showRole},
            {Setting::ShowFansBadge, &F::showFansBadge},
            {Setting::ShowNoble, &F::showNoble},
            {Setting::ShowGuard, &F::showGuard},
            {Setting::ShowClientType, &F::showClientType},
            {Setting::SplitGiftMessage, &F::splitGiftMessage},
            {Setting::ShowFreeGift, &F::showFreeGift},
            {Setting::ShowGiftOnPrice, &F::showGiftOnPrice},
            {Setting::FilterSong, &F::filterSong},
            {Setting::FilterTopic, &F::filterTopic},
            {Setting::FilterSupport, &F::filterSupport},
            {Setting::ShowActivityMeter, &F::showActivityMeter},
            {Setting::MarkNewViewer, &F::markNewViewer},
            {Setting::MarkFirstVisit, &F::markFirstVisit},
        };
        struct NumberCase {
            Setting id;
            int F::*field;
        };
        const NumberCase numbers[] = {
            {Setting::ChatWealth, &F::chatWealth},
            {Setting::EnterWealth, &F::enterWealth},
            {Setting::IconWealth, &F::iconWealth},
            {Setting::GiftPrice, &F::giftPrice},
        };
        // Every field the two lists name compared (together they name all of them).
        auto same = [&](const F& a, const F& b) {
            for (const FlagCase& c : flags)
                if (a.*c.field != b.*c.field) return false;
            for (const NumberCase& c : numbers)
                if (a.*c.field != b.*c.field) return false;
            return true;
        };
        // live is a reference into the singleton, so every write below shows up in it without
        // reading it again.
        Settings& settings = Settings::instance();
        const F& live = settings.filters();
        QVERIFY(same(live, F{}));  // nothing stored: the rows' defaults
        const F snapshot = DisplayFilters::fromSettings();
        for (const FlagCase& c : flags) {
            // expected starts from live as it is now, so changes from earlier rows carry forward
            // and only this row's field differs. same() then catches a write that also moves some
            // other field.
            F expected = live;
            expected.*c.field = !(live.*c.field);
            QVERIFY(settings.setFlag(c.id, expected.*c.field));
            // The setting's key name becomes the failure message, so a failing row names itself.
            QVERIFY2(same(live, expected), settingKey(c.id).name);
        }
        for (const NumberCase& c : numbers) {
            F expected = live;
            // Adding 7 guarantees that the new value differs from the current one, whatever that
            // is.
            expected.*c.field = live.*c.field + 7;
            QVERIFY(settings.setNumber(c.id, expected.*c.field));
            QVERIFY2(same(live, expected), settingKey(c.id).name);
        }
        const F before = live;
        QVERIFY(settings.setNumber(Setting::BkColor, 1));
        QVERIFY(same(live, before));
        // The snapshot was copied before any write and still equals the defaults after all of
        // them.
        QVERIFY(same(snapshot, F{}));
        qunsetenv("APPDATA");
    }

    void chatAndEntryFilters() {
        DisplayFilters f;
        f.showChatOnWealth = true;
        f.chatWealth = 5;
        // The chat wealth threshold is inclusive: with it at 5, level 4 is hidden and 5 is shown.
        // With the filter off, even level 0 passes.
        QVERIFY(!ChatPassesWealth(f, 4));
        QVERIFY(ChatPassesWealth(f, 5));
        f.showChatOnWealth = false;
        QVERIFY(ChatPassesWealth(f, 0));

        struct Case {
            const char* motive;
            bool DisplayFilters::*flag;
        };
        // Each motive text is tied to one route flag. A default DisplayFilters passes every
        // motive, so every route flag starts on.
        const Case routes[] = {
            {"主播拉大招", &DisplayFilters::showEnterFromLiveNotify},
            {"圣旨", &DisplayFilters::showEnterFromDecree},
            {"千里传音", &DisplayFilters::showEnterFromShout},
            {"大V推荐", &DisplayFilters::showEnterFromBigV},
            {"精彩推荐", &DisplayFilters::showEnterFromWonderful},
            {"游戏分类", &DisplayFilters::showEnterFromGameCategory},
        };
        for (const Case& c : routes) {
            DisplayFilters e;
            // The entry wealth filter is turned off so that wealth 0 doesn't fail it and only the
            // route flag decides.
            e.showEnterOnWealth = false;
            QVERIFY2(EntryPasses(e, 0, c.motive), c.motive);
            e.*c.flag = false;
            QVERIFY2(!EntryPasses(e, 0, c.motive), c.motive);
            QVERIFY2(EntryPasses(e, 0, ""), c.motive);  // no motive always passes the routes
        }
        DisplayFilters w;  // the entry wealth filter is on by default, threshold 10
        // Inclusive again: 9 fails and 10 passes.
        QVERIFY(!EntryPasses(w, 9, ""));
        QVERIFY(EntryPasses(w, 10, ""));
    }

    void giftFilters() {
        struct Case {
            const char* name;
            bool showFree;
            bool onPrice;
            int threshold;
            int subCid, toId, num, price, bag;
            bool shown;
        };
        // subCid and toId are checked against the room's 7 and 42, passed at the call below, and
        // any mismatch hides the gift. Price 0 counts as free unless the bag value is above 0.
        // With the price filter on, the total num × price must be strictly above the threshold: 2
        // × 50 = 100 is hidden, 101 is shown. 100000 × 100000 = 10¹⁰ is past the int range, and it
        // is still shown.
        const Case cases[] = {
            {"paid, ours", true, false, 0, 7, 42, 2, 50, 0, true},
            {"other channel", true, false, 0, 8, 42, 1, 50, 0, false},
            {"other receiver", true, false, 0, 7, 43, 1, 50, 0, false},
            {"free shown", true, false, 0, 7, 42, 1, 0, 0, true},
            {"free hidden", false, false, 0, 7, 42, 1, 0, 0, false},
            {"free with bag value", false, false, 0, 7, 42, 1, 0, 5, true},
            {"price equal hidden", true, true, 100, 7, 42, 2, 50, 0, false},
            {"price above shown", true, true, 100, 7, 42, 1, 101, 0, true},
            {"no wrap on large totals", true, true, 100, 7, 42, 100000, 100000, 0, true},
        };
        for (const Case& c : cases) {
            DisplayFilters f;
            f.showFreeGift = c.showFree;
            f.showGiftOnPrice = c.onPrice;
            f.giftPrice = c.threshold;
            QCOMPARE(DecideGift(f, c.subCid, c.toId, 7, 42, c.num, c.price, c.bag).shown, c.shown);
        }
        // An entertainment gift carries neither channel nor receiver.
        DisplayFilters f;
        // Zeros are not wildcards: a gift with channel and receiver 0 is shown only when the
        // room's values are 0 as well.
        QVERIFY(!DecideGift(f, 0, 0, 7, 42, 1, 10, 0).shown);
        QVERIFY(DecideGift(f, 0, 0, 0, 0, 1, 10, 0).shown);
    }

    void badgeColours() {
        struct Case {
            int level;
            const char* colour;
        };
        // Levels 1 and 3 share a colour and 4 differs from it. Level 16 comes back to level 1's
        // colour, and 28 and 30 share the last one, so levels past the top stay on that colour.
        const Case cases[] = {{1, "#0f5595"},  {3, "#0f5595"},  {4, "#056e6b"},  {7, "#642d9f"},
                              {10, "#a32581"}, {13, "#92380d"}, {16, "#0f5595"}, {19, "#046865"},
                              {22, "#6426a6"}, {25, "#66001d"}, {28, "#601500"}, {30, "#601500"}};
        for (const Case& c : cases) QCOMPARE(BadgeColor(c.level).name(), U(c.colour));
    }

    void followerLabel() {
        // Below 10,000,000 the full number is shown. From there on it is divided by 10,000 with a
        // "w" suffix: 10000000 gives "1000w" with no ".0", and 12345678 gives 1234.5678, shown as
        // "1234.5", so the digits are cut off, not rounded.
        QCOMPARE(FollowerText(0), U("关注：0"));
        QCOMPARE(FollowerText(9999999), U("关注：9999999"));
        QCOMPARE(FollowerText(10000000), U("关注：1000w"));
        QCOMPARE(FollowerText(12345678), U("关注：1234.5w"));
    }

    void votesAndInteractionKinds() {
        struct Vote {
            const char* text;
            int digit;
            bool match;
        };
        // A vote matches when the trimmed text is the digit alone or repeated, as in " 1 " and
        // "111". "01" and "-1" also count as votes for 1. Any other digit, a letter or a text
        // prefix makes it fail, as in "121", "1a" and "支持1".
        const Vote votes[] = {
            {"1", 1, true},   {" 1 ", 1, true}, {"111", 1, true}, {"121", 1, false},
            {"222", 2, true}, {"12", 2, false}, {"2", 1, false},  {"1a", 1, false},
            {"01", 1, true},  {"-1", 1, true},  {"11", 1, true},  {"支持1", 1, false},
        };
        for (const Vote& v : votes) QVERIFY2(VoteMatches(U(v.text), v.digit) == v.match, v.text);

        DisplayFilters f;
        f.filterSong = f.filterTopic = f.filterSupport = true;
        // A title in 《》 counts as a song request and text between two @ as a topic, and both kinds
        // come back in that order. Once filterSong is off, the same title gives no kind.
        QCOMPARE(InteractionKinds(f, U("点歌《晴天》@话题@")),
                 (std::vector<int>{KindSong, KindTopic}));
        QCOMPARE(InteractionKinds(f, U("1")), (std::vector<int>{KindVoteOne}));
        QCOMPARE(InteractionKinds(f, U("hello")), std::vector<int>{});
        f.filterSong = false;
        QCOMPARE(InteractionKinds(f, U("《晴天》")), std::vector<int>{});
    }

    void chatLinePieces() {
        DisplayFilters f;
        f.showChatTime = true;
        f.showClientType = true;
        netpacket::PublicChatMessage m;
        // The content holds a picture to strip, one known and one unknown emoticon set, and a
        // 40-digit tail that is long enough to be cut off.
        m.content =
            "hi[img]x[/img]there[emts]_sys_12[/emts][emts]_zz_1[/emts]"
            "0123456789012345678901234567890123456789";
        m.nickname = "一二三四五六七八九";
        m.timeText = "12:00";
        m.wealthLevel = 12;
        m.nobleLevel = 50;
        m.guardLevel = 3;
        m.badgeLevel = 19;
        m.badgeName = "粉团";
        m.clientType = 4100;
        m.horseId = 450;
        m.horseVariant = 1;
        m.vipChatType = 1;
        // The second argument ends up in the VIP icon's tip, as "游戏VIP".
        const auto line = ComposeChatLine(m, "游戏", f);
        QVERIFY(line);
        LinePiece vip;
        vip.kind = LinePiece::IconWithTip;
        vip.path = U(":/assistant/vip_icon.png");
        vip.text = U("游戏VIP");
        LinePiece badge;
        badge.kind = LinePiece::Badge;
        badge.text = U("粉团");
        badge.level = 19;
        badge.path = U(":/assistant/badge/19.webp");
        LinePiece emotion;
        emotion.kind = LinePiece::Emotion;
        emotion.path = U(":/emotions/sys/12.gif");
        // The order is time, a space, the VIP icon, the client-type icon for 4100, then wealth
        // (@2x), noble, guard, badge and horse icons. Then come the nickname, cut from 9
        // characters to its first 7 plus "...", the colon, the body text, and the 40-digit run cut
        // to its first 30 plus "...".
        const QVector<LinePiece> expected = {
            Text("12:00", LinePiece::Name),
            Text(" ", LinePiece::Body),
            vip,
            Image(":/assistant/web.png"),
            Image(":/assistant/wealth/12@2x.png"),
            Image(":/assistant/noble/50.png"),
            Image(":/assistant/guard/lv3.png"),
            badge,
            Image(":/assistant/horse/450_1.png"),
            Text("一二三四五六七...", LinePiece::Name),
            Text("：", LinePiece::Name),
            Text("hithere", LinePiece::Body),
            emotion,  // the unknown set is dropped
            Text("012345678901234567890123456789...", LinePiece::Body),
        };
        QCOMPARE(line->pieces, expected);
        // plainText drops the picture and both emoticons and keeps the full 40 digits, uncut.
        QCOMPARE(line->plainText, U("hithere0123456789012345678901234567890123456789"));
        // cleanedText drops only the picture; the markup of both emoticons stays, the unknown set
        // included.
        QCOMPARE(line->cleanedText, U("hithere[emts]_sys_12[/emts][emts]_zz_1[/emts]"
                                      "0123456789012345678901234567890123456789"));
    }

    void chatLinesThatAreNotShown() {
        DisplayFilters f;
        netpacket::PublicChatMessage onlyPicture;
        onlyPicture.content = "[img]a[/img]";
        // A message that is only a picture is empty once stripped, and gives no line.
        QVERIFY(!ComposeChatLine(onlyPicture, "", f));
        f.showChatOnWealth = true;
        f.chatWealth = 5;
        netpacket::PublicChatMessage poor;
        poor.content = "x";
        poor.wealthLevel = 4;
        QVERIFY(!ComposeChatLine(poor, "", f));
        poor.wealthLevel = 5;
        // Exactly at the chat wealth threshold the line is composed.
        const auto shown = ComposeChatLine(poor, "", f);
        QVERIFY(shown);
        // No VIP label, no time, no icons below the wealth icon threshold: name and text only.
        QCOMPARE(shown->pieces.size(), 3);
    }

    void entryAndGiftPieces() {
        DisplayFilters f;
        RoomEntry e;
        e.name = "观众";
        e.motive = "圣旨";
        e.wealthLevel = 20;
        // Wealth 20 is above the default entry threshold of 10, and its wealth icon comes before
        // the name. The motive is set in Accent between the two Body phrases.
        const auto entry = ComposeEntryLine(e, f);
        QVERIFY(entry);
        const QVector<LinePiece> expected = {
            Image(":/assistant/wealth/20@2x.png"), Text("观众", LinePiece::Name),
            Text(" 通过 ", LinePiece::Body),       Text("圣旨", LinePiece::Accent),
            Text(" 进入直播间", LinePiece::Body),
        };
        QCOMPARE(entry->pieces, expected);

        QTemporaryDir dir;
        // The gift's picture path is built from APPDATA, so the test points it at a temporary
        // folder and checks only the end of the path.
        qputenv("APPDATA", dir.path().toUtf8());
        GiftLineData g;
        g.fromNick = "送礼的人";
        g.giftName = "鲜花";
        g.saleId = 1001;
        g.num = 3;
        const ComposedLine gift = ComposeGiftLine(g);
        // ComposeGiftLine returns a line and not an optional, so a gift always gets pieces. Piece
        // 0 isn't checked; piece 1 is " 送出" plus the gift name, piece 2 is the picture named after
        // saleId, and piece 3 is "x" plus the count.
        QCOMPARE(gift.pieces.size(), 4);
        QCOMPARE(gift.pieces[1], Text(" 送出鲜花", LinePiece::Accent));
        QVERIFY(gift.pieces[2].path.endsWith(U("/qxassistant/1001.png")));
        QCOMPARE(gift.pieces[3], Text("x3", LinePiece::Accent));
        qunsetenv("APPDATA");
    }
};

// Runs without a GUI.
QTEST_GUILESS_MAIN(TestDisplayFilters)
#include "tst_display_filters.moc"
