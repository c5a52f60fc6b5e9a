// The generated room traffic, decoded the way the program reads it: every kind of markup,
// every entry route and every viewer attribute the overlay shows turns up; gifts are addressed
// to the joined channel and host. Also the command line.

#include "sim/chat_server.h"
#include "sim/frame_io.h"
#include "sim/sim_options.h"
#include "sim/traffic.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <cstring>
#include <msgpack.hpp>

namespace {

// Any non-string object reads as an empty string, so a missing or mistyped field fails a non-empty
// check instead of crashing.
std::string str(const msgpack::object& o) {
    return o.type == msgpack::type::STR ? std::string(o.via.str.ptr, o.via.str.size)
                                        : std::string();
}

// Non-integers read as -999, which matches no key the tests look for and fails every > 0 and >= 0
// check.
long long num(const msgpack::object& o) {
    if (o.type == msgpack::type::POSITIVE_INTEGER) return static_cast<long long>(o.via.u64);
    if (o.type == msgpack::type::NEGATIVE_INTEGER) return o.via.i64;
    return -999;
}

// Linear scan for a string key. Returns null when the object is not a map or the key is absent;
// integer keys read as "" through str() and never match.
const msgpack::object* field(const msgpack::object& map, const std::string& key) {
    if (map.type != msgpack::type::MAP) return nullptr;
    for (std::uint32_t i = 0; i < map.via.map.size; ++i) {
        if (str(map.via.map.ptr[i].key) == key) return &map.via.map.ptr[i].val;
    }
    return nullptr;
}

// The same host uid, room and channel the link test uses; the base URL only appears inside
// generated text and is never fetched here.
TrafficRoom room() {
    TrafficRoom r;
    r.hostUid = 50010001;
    r.hostNick = "host";
    r.roomId = 31001;
    r.channelId = 2031001;
    r.followers = 100;
    r.viewers = 10;
    r.baseUrl = "http://127.0.0.1:1";
    return r;
}

}  // namespace

class TestSimTraffic : public QObject {
    Q_OBJECT

private slots:
    void chatCarriesEveryMarkupAndAttribute() {
        // Seed 3: the sets of labels seen over 1,500 frames depend on this seed, so another seed
        // may miss a label and fail the final comparison.
        TrafficGenerator gen(3, room(), false);
        QSet<QString> found;
        for (int i = 0; i < 1500; ++i) {
            // Even i asks for the plain kind (sid 0x0203), odd i for the other (sid 0x0217).
            const TrafficFrame frame = gen.publicChat(i % 2 == 1);
            talk::HeadFrame head;
            QVERIFY(talk::ReadHead(frame.message.data(), frame.message.size(), head));
            QCOMPARE(head.sid, std::uint16_t(i % 2 ? 0x0217 : 0x0203));
            // The msgpack body follows the fixed-size head.
            const std::string body = frame.message.substr(talk::HeadFrame::kSize);
            const auto h = msgpack::unpack(body.data(), body.size());
            // "msg" is an array of messages, each a map keyed by integers rather than strings.
            const msgpack::object* msg = field(h.get(), "msg");
            QVERIFY(msg && msg->type == msgpack::type::ARRAY && msg->via.array.size > 0);
            for (std::uint32_t m = 0; m < msg->via.array.size; ++m) {
                const msgpack::object& one = msg->via.array.ptr[m];
                QVERIFY(one.type == msgpack::type::MAP);
                bool hasText = false, hasName = false;
                for (std::uint32_t k = 0; k < one.via.map.size; ++k) {
                    const long long key = num(one.via.map.ptr[k].key);
                    const msgpack::object& v = one.via.map.ptr[k].val;
                    if (key == 4) {
                        hasText = true;
                        const QString t = QString::fromStdString(str(v));
                        if (t.contains(QLatin1String("[emts]_sys_")))
                            found << QStringLiteral("sys");
                        if (t.contains(QLatin1String("[emts]_qx_"))) found << QStringLiteral("qx");
                        // The fable emote must carry exactly three digits before its closing tag.
                        if (QRegularExpression(
                                QStringLiteral("\\[emts\\]_fable_#\\d{3}\\[/emts\\]"))
                                .match(t)
                                .hasMatch())
                            found << QStringLiteral("fable");
                        if (t.contains(QLatin1String("[img]"))) found << QStringLiteral("img");
                        // A song title is text in 《》 brackets.
                        if (t.contains(QStringLiteral("《")) && t.contains(QStringLiteral("》")))
                            found << QStringLiteral("song");
                        // A topic is text with two @ signs and something between them.
                        if (QRegularExpression(QStringLiteral("@.+@")).match(t).hasMatch())
                            found << QStringLiteral("topic");
                        // A vote is a text that is just "1" or "2" once trimmed.
                        if (t.trimmed() == QLatin1String("1") || t.trimmed() == QLatin1String("2"))
                            found << QStringLiteral("vote");
                    } else if (key == 5) {
                        QVERIFY(str(v).size() >= 19);  // the program reads bytes 11 to 19
                    } else if (key == 197) {
                        // Key 197 carries the nickname as a plain string.
                        hasName = !str(v).empty();
                    } else if (key == 7 && v.type == msgpack::type::STR) {
                        // Key 7 as a string is JSON text that must name a nickname.
                        hasName = str(v).find("\"nickname\"") != std::string::npos;
                        if (str(v).find("\"server\"") != std::string::npos)
                            found << QStringLiteral("server");
                        // "vip type" is recorded whenever the exact text "vip_chat_type":0 is
                        // absent, including when the key is missing altogether.
                        if (str(v).find("\"vip_chat_type\":0") == std::string::npos)
                            found << QStringLiteral("vip type");
                    } else if (key == 7 && v.type == msgpack::type::MAP) {
                        for (std::uint32_t a = 0; a < v.via.map.size; ++a) {
                            const long long attr = num(v.via.map.ptr[a].key);
                            const auto& av = v.via.map.ptr[a].val;
                            if (attr == 141 && num(av) > 0) found << QStringLiteral("wealth");
                            if (attr == 142 && num(av) > 0) found << QStringLiteral("noble");
                            if (attr == 143 && num(av) > 0) found << QStringLiteral("guard");
                            if (attr == 72 && num(av) == 1001) found << QStringLiteral("android");
                            if (attr == 201 && av.type == msgpack::type::MAP) {
                                for (std::uint32_t x = 0; x < av.via.map.size; ++x)
                                    if (num(av.via.map.ptr[x].val) >= 300)
                                        found << QStringLiteral("horse");
                            }
                        }
                    } else if (key == 11) {
                        if (!str(v).empty()) found << QStringLiteral("vip label");
                    } else if (key == 99) {
                        if (str(v).find("\"badgeInfo\"") != std::string::npos)
                            found << QStringLiteral("badge");
                    }
                }
                // Each message needs key 4 and a nickname from key 197 or from key 7.
                QVERIFY(hasText && hasName);
            }
        }
        const QSet<QString> wanted = {
            QStringLiteral("sys"),     QStringLiteral("qx"),     QStringLiteral("fable"),
            QStringLiteral("img"),     QStringLiteral("song"),   QStringLiteral("topic"),
            QStringLiteral("vote"),    QStringLiteral("server"), QStringLiteral("vip type"),
            QStringLiteral("wealth"),  QStringLiteral("noble"),  QStringLiteral("guard"),
            QStringLiteral("android"), QStringLiteral("horse"),  QStringLiteral("vip label"),
            QStringLiteral("badge")};
        // An exact set comparison, so each of the 16 labels must turn up at least once over the
        // 1,500 frames.
        QCOMPARE(found, wanted);
    }

    void entriesUseEveryRoute() {
        TrafficGenerator gen(5, room(), false);
        QSet<QString> motives;
        for (int i = 0; i < 400; ++i) {
            const TrafficFrame frame = gen.entries();
            const std::string body = frame.message.substr(talk::HeadFrame::kSize);
            const auto h = msgpack::unpack(body.data(), body.size());
            // Each entry frame holds data.msg_list, an array of viewer maps with string keys name,
            // motive and wealth.
            const msgpack::object* data = field(h.get(), "data");
            QVERIFY(data);
            const msgpack::object* list = field(*data, "msg_list");
            QVERIFY(list && list->type == msgpack::type::ARRAY);
            for (std::uint32_t e = 0; e < list->via.array.size; ++e) {
                const auto& viewer = list->via.array.ptr[e];
                QVERIFY(!str(*field(viewer, "name")).empty());
                motives << QString::fromStdString(str(*field(viewer, "motive")));
                QVERIFY(num(*field(viewer, "wealth")) >= 0);
            }
        }
        // Five named routes plus the empty motive must all appear.
        for (const char* route : {"主播拉大招", "圣旨", "千里传音", "大V推荐", "精彩推荐", ""})
            QVERIFY2(motives.contains(QString::fromUtf8(route)), route);
        QVERIFY(motives.size() >= 7);  // and at least one route the filters do not name
    }

    void giftsAreAddressedToTheRoom() {
        TrafficGenerator gen(9, room(), false);
        int mine = 0, elsewhere = 0;
        // A single gift may be wrapped in a "data" map or be flat, as in the broadcast list; both
        // shapes go through this check.
        const auto check = [&](const msgpack::object& gift) {
            const msgpack::object* target = field(gift, "data") ? field(gift, "data") : &gift;
            QVERIFY(num(*field(*target, "saleid")) > 0);
            QVERIFY(num(*field(*target, "num")) > 0);
            // A gift counts for the host only when both its receiver and its channel match the
            // room.
            const bool toHost = num(*field(*target, "toid")) == 50010001 &&
                                num(*field(*target, "subcid")) == 2031001;
            (toHost ? mine : elsewhere)++;
        };
        for (int i = 0; i < 300; ++i) {
            // Each round checks one single gift and a whole broadcast list found under
            // data.bc_list.
            const TrafficFrame one = gen.gameGift();
            std::string body = one.message.substr(talk::HeadFrame::kSize);
            check(msgpack::unpack(body.data(), body.size()).get());
            const TrafficFrame many = gen.broadcastGifts();
            body = many.message.substr(talk::HeadFrame::kSize);
            const auto h = msgpack::unpack(body.data(), body.size());
            const msgpack::object* list = field(*field(h.get(), "data"), "bc_list");
            QVERIFY(list && list->via.array.size > 0);
            for (std::uint32_t g = 0; g < list->via.array.size; ++g) check(list->via.array.ptr[g]);
        }
        // With 5 gifts elsewhere, at least 51 must go to the host.
        QVERIFY(mine > 10 * elsewhere);
    }

    // Stamped texts count from 1 and carry the wall clock of the moment they were made, which the
    // program compares with its own when it paints the line; the text itself follows unchanged.
    void stampedChatTextsCountAndCarryTheClock() {
        // Both generators use seed 5, so the plain one yields the text the stamped one should
        // carry after its prefix.
        TrafficGenerator plain(5, room(), false), stamped(5, room(), false);
        stamped.setStamp(true);
        // The stamp is in microseconds, so the millisecond clock is scaled by 1,000 for the bound.
        const long long before = QDateTime::currentMSecsSinceEpoch() * 1000;
        for (int i = 1; i <= 50; ++i) {
            const QString text = QString::fromStdString(stamped.chatText());
            const QString expectedRest = QString::fromStdString(plain.chatText());
            // Matches "#count@time rest". DotMatchesEverythingOption lets the rest span line
            // breaks.
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^#(\\d+)@(\\d+) (.*)$"),
                                   QRegularExpression::DotMatchesEverythingOption)
                    .match(text);
            QVERIFY2(m.hasMatch(), qPrintable(text));
            QCOMPARE(m.captured(1).toInt(), i);
            QVERIFY(m.captured(2).toLongLong() >= before);
            // One extra millisecond covers the clock being read in whole milliseconds.
            QVERIFY(m.captured(2).toLongLong() <= (QDateTime::currentMSecsSinceEpoch() + 1) * 1000);
            QCOMPARE(m.captured(3), expectedRest);
        }
    }

    // With markup on, some texts and nicknames are HTML-like; those texts carry no stamp, and the
    // stamped ones still count up without a gap.
    void markupTextsAreMixedIn() {
        TrafficGenerator gen(11, room(), false);
        gen.setStamp(true);
        gen.setMarkup(true);
        int markup = 0;
        int stamped = 0;
        for (int i = 0; i < 400; ++i) {
            const std::string text = gen.chatText();
            // A markup text starts with '<', '"' or "a &"; those are skipped without a stamp.
            if (text[0] == '<' || text[0] == '"' || text.rfind("a &", 0) == 0) {
                ++markup;
                continue;
            }
            // The counter advances only for stamped texts, so the numbers must run 1, 2, 3... with
            // no gap left by the markup ones.
            QVERIFY(text.rfind("#" + std::to_string(++stamped) + "@", 0) == 0);
        }
        QVERIFY(markup > 10);
        int nicks = 0;
        for (int i = 0; i < 400; ++i)
            nicks += gen.nickname().find_first_of("<\"") != std::string::npos;
        QVERIFY(nicks > 10);
    }

    // Chat only: every event is one chat frame with one message, so a rate is a chat rate. With
    // --viewers 3 every message comes from one of three viewers, each under one nickname.
    void chatOnlyIsOneMessagePerEvent() {
        TrafficGenerator gen(9, room(), false);
        gen.setChatOnly(true);
        gen.setViewers(3);
        QSet<QString> nicks;
        for (int i = 0; i < 300; ++i) {
            // next() returns the frames of one event.
            const std::vector<TrafficFrame> frames = gen.next();
            QCOMPARE(frames.size(), std::size_t(1));
            talk::HeadFrame head;
            QVERIFY(talk::ReadHead(frames[0].message.data(), frames[0].message.size(), head));
            QVERIFY(head.sid == 0x0203 || head.sid == 0x0217);
            const std::string body = frames[0].message.substr(talk::HeadFrame::kSize);
            const auto h = msgpack::unpack(body.data(), body.size());
            const msgpack::object* msg = field(h.get(), "msg");
            QVERIFY(msg && msg->type == msgpack::type::ARRAY);
            QCOMPARE(msg->via.array.size, 1u);
            // Stricter than the check above: in chat-only mode every message is of the 0x0203
            // kind, whose nickname sits under key 197.
            QCOMPARE(head.sid, std::uint16_t(0x0203));  // the kind whose nickname is the name
            const msgpack::object& one = msg->via.array.ptr[0];
            for (std::uint32_t k = 0; k < one.via.map.size; ++k)
                if (num(one.via.map.ptr[k].key) == 197)
                    nicks << QString::fromStdString(str(one.via.map.ptr[k].val));
        }
        // Exactly three distinct nicknames across 300 messages.
        QCOMPARE(nicks.size(), 3);
    }

    void hostileFramesStayWithinTheFrameLimit() {
        for (const TrafficFrame& f : HostileFrames(room())) {
            // Each hostile frame must stay under 1 MiB, and its label, shown on failure, must
            // start with "hostile ".
            QVERIFY2(f.message.size() < 1024 * 1024, f.what.c_str());
            QVERIFY(f.what.rfind("hostile ", 0) == 0);
        }
    }

    void sameSeedSameTraffic() {
        // a and b share seed 11; c uses 12 to show that the seed matters.
        TrafficGenerator a(11, room(), true), b(11, room(), true), c(12, room(), true);
        bool differs = false;
        for (int i = 0; i < 200; ++i) {
            const auto fa = a.next(), fb = b.next(), fc = c.next();
            // Chat carries the wall-clock time; compare the kinds of frame.
            QCOMPARE(fa.front().what, fb.front().what);
            // At least one of the 200 events must differ in kind between seeds 11 and 12.
            differs |= fa.front().what != fc.front().what;
        }
        QVERIFY(differs);
    }

    // The server's poll sleeps until the next event is due, to the millisecond above: an event
    // due in under a millisecond must not turn the loop at once (a busy loop at 1,000
    // events/s).
    void pollSleepsUntilTheNextEvent() {
        using namespace std::chrono;
        // dueIn is the time until the event, capMs the most the poll may wait, and expected the
        // timeout in milliseconds.
        struct Case {
            microseconds dueIn;
            int capMs;
            int expected;
        } const cases[] = {
            {microseconds(-3000), 10, 0}, {microseconds(0), 10, 0},
            {microseconds(1), 10, 1},     {microseconds(300), 10, 1},
            {microseconds(999), 10, 1},   {microseconds(1000), 10, 1},
            {microseconds(2500), 10, 3},  {microseconds(50000), 10, 10},
            {microseconds(50000), 4, 4},
        };
        // One fixed now keeps each due time exact. The rows show rounding up: 1 µs, 999 µs and
        // 1,000 µs give 1, 2,500 µs gives 3, and past or present give 0, while 50,000 µs is cut to
        // the cap (10 or 4).
        const ChatSession::Clock::time_point now = ChatSession::Clock::now();
        for (const Case& c : cases)
            QVERIFY2(
                PollTimeoutMs(now, now + c.dueIn, c.capMs) == c.expected,
                qPrintable(
                    QStringLiteral("due in %1 us, cap %2 ms").arg(c.dueIn.count()).arg(c.capMs)));
    }

    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("ok");
        QTest::newRow("none") << QStringList() << true;
        // Every option, mixing "--name value" with "--name=value", must parse.
        QTest::newRow("all") << QStringList{QStringLiteral("--http-port"),
                                            QStringLiteral("0"),
                                            QStringLiteral("--chat-port=19000"),
                                            QStringLiteral("--rate"),
                                            QStringLiteral("2.5"),
                                            QStringLiteral("--burst"),
                                            QStringLiteral("3"),
                                            QStringLiteral("--seed"),
                                            QStringLiteral("42"),
                                            QStringLiteral("--duration"),
                                            QStringLiteral("9"),
                                            QStringLiteral("--drop-after"),
                                            QStringLiteral("4"),
                                            QStringLiteral("--hostile"),
                                            QStringLiteral("--stamp"),
                                            QStringLiteral("--chat-only"),
                                            QStringLiteral("--viewers"),
                                            QStringLiteral("12"),
                                            QStringLiteral("--stall-after"),
                                            QStringLiteral("3"),
                                            QStringLiteral("--stall-for=7"),
                                            QStringLiteral("--http-delay"),
                                            QStringLiteral("250"),
                                            QStringLiteral("--offer-version"),
                                            QStringLiteral("1.3.0")}
                             << true;
        // 65536 is one past the largest port.
        QTest::newRow("port out of range")
            << QStringList{QStringLiteral("--http-port"), QStringLiteral("65536")} << false;
        // The HTTP and chat ports may not be the same.
        QTest::newRow("same ports")
            << QStringList{QStringLiteral("--http-port=5000"), QStringLiteral("--chat-port=5000")}
            << false;
        QTest::newRow("negative rate")
            << QStringList{QStringLiteral("--rate"), QStringLiteral("-1")} << false;
        // 20,000 events/s passes while 100,001 fails, so the bound lies between them.
        QTest::newRow("rate for a load test")
            << QStringList{QStringLiteral("--rate"), QStringLiteral("20000")} << true;
        QTest::newRow("rate above the bound")
            << QStringList{QStringLiteral("--rate"), QStringLiteral("100001")} << false;
        QTest::newRow("no viewers")
            << QStringList{QStringLiteral("--viewers"), QStringLiteral("0")} << false;
        // 12 viewers pass in "all" but 21 fail.
        QTest::newRow("more viewers than nicknames")
            << QStringList{QStringLiteral("--viewers"), QStringLiteral("21")} << false;
        QTest::newRow("burst 0") << QStringList{QStringLiteral("--burst"), QStringLiteral("0")}
                                 << false;
        QTest::newRow("stall of no length")
            << QStringList{QStringLiteral("--stall-for"), QStringLiteral("0")} << false;
        QTest::newRow("mute of no length")
            << QStringList{QStringLiteral("--mute-for"), QStringLiteral("0")} << false;
        QTest::newRow("off air") << QStringList{QStringLiteral("--offair-after"),
                                                QStringLiteral("30"),
                                                QStringLiteral("--offair-for"),
                                                QStringLiteral("20")}
                                 << true;
        QTest::newRow("negative HTTP delay")
            << QStringList{QStringLiteral("--http-delay"), QStringLiteral("-5")} << false;
        // An option whose value is missing fails rather than reading past the end.
        QTest::newRow("missing value") << QStringList{QStringLiteral("--seed")} << false;
        QTest::newRow("version with markup")
            << QStringList{QStringLiteral("--offer-version"), QStringLiteral("<b>1</b>")} << false;
        QTest::newRow("unknown") << QStringList{QStringLiteral("--fast")} << false;
    }
    void commandLine() {
        QFETCH(QStringList, args);
        QFETCH(bool, ok);
        std::vector<std::string> argv;
        for (const QString& a : args) argv.push_back(a.toStdString());
        SimOptions options;
        std::string error;
        // Success and an empty error message must go together: a failure always explains itself,
        // and a success leaves the error empty.
        QCOMPARE(ParseSimOptions(argv, &options, &error), ok);
        QCOMPARE(error.empty(), ok);
        // Only the "all" row checks parsed values; --http-port and --duration are parsed but not
        // checked.
        if (std::strcmp(QTest::currentDataTag(), "all") == 0) {
            QCOMPARE(options.chatPort, 19000);
            QCOMPARE(options.rate, 2.5);
            QCOMPARE(options.burst, 3);
            // The seed is compared as unsigned.
            QCOMPARE(options.seed, 42u);
            QCOMPARE(options.dropAfter, 4.0);
            QVERIFY(options.hostile);
            QVERIFY(options.stamp);
            QVERIFY(options.chatOnly);
            QCOMPARE(options.viewers, 12);
            QCOMPARE(options.stallAfter, 3.0);
            QCOMPARE(options.stallFor, 7.0);
            QCOMPARE(options.httpDelayMs, 250);
            QCOMPARE(options.offerVersion, std::string("1.3.0"));
        }
    }
};

QTEST_GUILESS_MAIN(TestSimTraffic)
#include "tst_simtraffic.moc"
