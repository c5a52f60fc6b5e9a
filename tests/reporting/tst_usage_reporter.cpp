// The program's side of usage reporting: the event texts, the two reports per event, the bridge's
// load results, and the whole way through libBeacon.so to a loopback server that decodes them.

#include "beacon/report_decode.h"
#include "reporting/report_bridge.h"
#include "reporting/settings_summary.h"
#include "reporting/usage_event.h"
#include "reporting/usage_reporter.h"
#include "tests/beacon/capture_server.h"
#include "tests/support/nested_text.h"

#include <QtTest>

#include <cstdio>
#include <regex>
#include <unistd.h>

using namespace beacon;

namespace {

// kReportKey is written into deploy.ini and later verifies the signed GET queries, while
// kLegacyKey verifies the legacy POST bodies.
const std::string kReportKey = "rk-0123456";
const std::string kLegacyKey = "lk-6543210";

// Converts to QByteArray so QCOMPARE prints both sides readably when a comparison fails.
QByteArray qb(const std::string& s) { return QByteArray::fromStdString(s); }

// Runs `f` with standard output going to a file; returns what was written.
template <typename F>
std::string captureStdout(F f) {
    // Flushes first, so text buffered before the redirect is not written into the capture.
    std::fflush(stdout);
    FILE* tmp = std::tmpfile();
    // Keeps a duplicate of descriptor 1 so the real standard output can be put back once f
    // returns.
    const int saved = dup(1);
    dup2(fileno(tmp), 1);
    f();
    // Flushes again before restoring; otherwise output still in the stdio buffer would reach the
    // real standard output after dup2 and be missing from the result.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string out;
    // After writing, the file position is at the end, so it must be rewound before the loop reads
    // everything back.
    std::rewind(tmp);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), tmp)) > 0) out.append(buf, n);
    std::fclose(tmp);
    return out;
}

// Gathers the variadic arguments into a va_list, because FormatCoreText takes one; tests can then
// call it like printf.
std::string coreText(const char* format, ...) {
    std::string text;
    va_list args;
    va_start(args, format);
    ReportBridge::FormatCoreText(&text, format, args);
    va_end(args);
    return text;
}

}  // namespace

class TestUsageReporter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void eventKeepsKeyOrder();
    void localAddressForm();
    void timeWithoutLeadingZeros();
    void twoEventsFourReports();
    void emptyIdAndEmptyAddress();
    void extraMembers_data();
    void extraMembers();
    void coreTextBuffer();
    void settingsSummary_data();
    void settingsSummary();
    void loadResults();
    void missingLibraryOneLinePerAttempt();

private:
    // Sends one event through a reporter on the program's bridge; returns the decoded user-log
    // and statistics-core texts (the signed queries), checking the legacy copy of the latter.
    void sendAndDecode(
        const std::string& id, const std::string& info, const std::string& extra,
        std::string* userLog, std::string* core,
        UsageReporter::AddressLookup lookup = [] { return std::string("10.1.2.3"); });
    void decodeAll(std::size_t gets, std::vector<DecodedQuery>* queries,
                   std::vector<std::string>* legacyTexts);

    // Holds deploy.ini for the whole run, since the bridge singleton is loaded from it once in
    // initTestCase.
    QTemporaryDir m_dir;
    // Loopback server that every report host points at; it records raw requests for decoding.
    CaptureServer m_server;
};

void TestUsageReporter::initTestCase() {
    QVERIFY(m_server.start());
    // All three hosts point at the capture server, and both keys are written so decodeAll can
    // verify what arrives.
    const QString deployPath = m_dir.filePath(QStringLiteral("deploy.ini"));
    QFile deploy(deployPath);
    QVERIFY(deploy.open(QIODevice::WriteOnly));
    const std::string base = m_server.base();
    deploy.write(qb("[deploy]\nuser_log_host=" + base + "\nstats_host=" + base +
                    "\nlegacy_query_host=" + base + "\nreport_key=" + kReportKey +
                    "\nlegacy_key=" + kLegacyKey + "\n"));
    deploy.close();
    qputenv("QXASSISTANT_DEPLOY", deployPath.toLocal8Bit());
    QCOMPARE(ReportBridge::Instance().LoadReporter(), 0);
}

// Clears the recorded requests so each test counts only its own.
void TestUsageReporter::init() { m_server.clear(); }

void TestUsageReporter::decodeAll(std::size_t gets, std::vector<DecodedQuery>* queries,
                                  std::vector<std::string>* legacyTexts) {
    // Every statistics-core report also goes out as a legacy POST.
    std::size_t posts = 0;
    // The GETs are awaited first, but their POST copies may lag, so the loop polls up to 100 times
    // at 20 ms until the counts match; for example, gets=4 needs 2 POSTs.
    QVERIFY(m_server.waitForRequests(gets));
    for (int i = 0; i < 100; ++i) {
        posts = 0;
        std::size_t getCount = 0;
        for (const auto& r : m_server.requests()) {
            if (r.rfind("POST", 0) == 0)
                ++posts;
            else
                ++getCount;
        }
        if (getCount == gets && posts * 2 == gets) break;
        QTest::qWait(20);
    }
    std::string error;
    // Decodes in arrival order, so queries keeps the order in which the reporter sent them.
    for (const auto& r : m_server.requests()) {
        if (r.rfind("POST", 0) == 0) {
            DecodedLegacy legacy;
            QVERIFY2(DecodeLegacyBody(RequestBody(r), kLegacyKey, &legacy, &error), error.c_str());
            legacyTexts->push_back(legacy.text);
        } else {
            DecodedQuery q;
            QVERIFY2(DecodeSignedQuery(RequestTarget(r), kReportKey, &q, &error), error.c_str());
            queries->push_back(q);
        }
    }
    // The counts are checked again because the polling loop can end on its limit without matching.
    QCOMPARE(queries->size(), gets);
    QCOMPARE(legacyTexts->size() * 2, gets);
}

void TestUsageReporter::sendAndDecode(const std::string& id, const std::string& info,
                                      const std::string& extra, std::string* userLog,
                                      std::string* core, UsageReporter::AddressLookup lookup) {
    // One event yields two signed queries, STAT (user log) then BI (statistics core), and the BI
    // text is also sent as a legacy POST.
    UsageReporter reporter(ReportBridge::Instance(), std::move(lookup));
    reporter.ReportEvent(id, info, "-2", extra);
    std::vector<DecodedQuery> queries;
    std::vector<std::string> legacy;
    decodeAll(2, &queries, &legacy);
    // A QVERIFY failure inside decodeAll only returns from that helper, so it must be checked here
    // before indexing the vectors.
    if (QTest::currentTestFailed()) return;
    QCOMPARE(qb(queries[0].channel), QByteArray("STAT"));
    QCOMPARE(qb(queries[1].channel), QByteArray("BI"));
    QCOMPARE(qb(legacy[0]), qb(queries[1].text));
    *userLog = queries[0].text;
    *core = queries[1].text;
}

void TestUsageReporter::eventKeepsKeyOrder() {
    UsageEvent e;
    e.set("id", "a");
    e.set("info", "1");
    // Setting an existing key replaces its value but keeps its first position, so id stays ahead
    // of info; pairs are joined with ",,".
    e.set("id", "b");
    e.set("version", "1.2.0");
    QCOMPARE(qb(e.text()), QByteArray("id=b,,info=1,,version=1.2.0"));
    QCOMPARE(qb(e.value("id")), QByteArray("b"));
    QVERIFY(!e.has("ip"));
    // An event with no pairs gives empty text, with no separator.
    QCOMPARE(qb(UsageEvent().text()), QByteArray());
}

void TestUsageReporter::localAddressForm() {
    const std::string address = LocalAddressText();
    // Accepts an empty result or four dot-separated groups of one to three digits; the value of
    // each group is not range-checked.
    QVERIFY2(address.empty() || std::regex_match(address, std::regex("(\\d{1,3}\\.){3}\\d{1,3}")),
             address.c_str());
}

void TestUsageReporter::timeWithoutLeadingZeros() {
    std::tm t{};
    // std::tm counts years from 1900 and months from zero, so 124 and 2 mean 2024 and March; the
    // expected "2024-3-5 7:8:9" shows that no field is zero-padded.
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 9;
    QCOMPARE(qb(EventTimeText(t)), QByteArray("2024-3-5 7:8:9"));
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    // A zero minute prints as a single "0".
    t.tm_min = 0;
    t.tm_sec = 59;
    QCOMPARE(qb(EventTimeText(t)), QByteArray("2024-12-31 23:0:59"));
}

void TestUsageReporter::twoEventsFourReports() {
    UsageReporter reporter(ReportBridge::Instance(), [] { return std::string("192.168.1.20"); });
    // Each event produces a STAT and a BI query, which makes four GETs and two POSTs in all.
    reporter.ReportEvent("clk_game_23_1", "-2", "-2", "");
    reporter.ReportEvent("clk_game_23_1", "12345", "-2", "");
    std::vector<DecodedQuery> queries;
    std::vector<std::string> legacy;
    decodeAll(4, &queries, &legacy);
    if (QTest::currentTestFailed()) return;

    // Groups 1 to 3 capture hour, minute and second, so the info value is group 4; the time
    // pattern rejects leading zeros.
    const std::regex line(
        "id=clk_game_23_1,,r_aid=-2,,time=\\d{4}-[1-9]\\d?-[1-9]\\d? (0|[1-9]\\d?):(0|[1-9]\\d?):"
        "(0|[1-9]\\d?),,ip=192\\.168\\.1\\.20,,info=([^,]*),,version=1\\.2\\.0#\\$;");
    const char* infos[] = {"-2", "12345"};
    for (int i = 0; i < 2; ++i) {
        // Reports arrive as a STAT, BI pair per event, so event i sits at indexes 2i and 2i+1.
        const DecodedQuery& log = queries[std::size_t(2 * i)];
        const DecodedQuery& core = queries[std::size_t(2 * i + 1)];
        QCOMPARE(qb(log.channel), QByteArray("STAT"));
        std::smatch m;
        QVERIFY2(std::regex_match(log.text, m, line), log.text.c_str());
        QCOMPARE(qb(m[4].str()), QByteArray(infos[i]));
        QCOMPARE(qb(core.channel), QByteArray("BI"));
        // The core text leaves out info and time, so both events give the same text, with two
        // spaces before version.
        QCOMPARE(qb(core.text), QByteArray("[TRACE] (BI) log=clk_game_23_1  version=1.2.0"));
    }
    for (const auto& text : legacy) {
        QCOMPARE(qb(text), QByteArray("[TRACE] (BI) log=clk_game_23_1  version=1.2.0"));
    }
}

void TestUsageReporter::emptyIdAndEmptyAddress() {
    int lookups = 0;
    auto lookup = [&lookups] {
        ++lookups;
        return std::string();
    };
    std::string userLog, core;
    sendAndDecode("", "x", "", &userLog, &core, lookup);
    // With an empty id, the user log starts at r_aid with no id pair, and an empty address still
    // leaves an "ip=" pair.
    QVERIFY2(std::regex_match(userLog, std::regex("r_aid=-2,,time=[0-9: -]+,,ip=,,info=x,,"
                                                  "version=1\\.2\\.0#\\$;")),
             userLog.c_str());
    QCOMPARE(qb(core), QByteArray("[TRACE] (BI) log=  version=1.2.0"));
    // The lookup runs once per event, even though the event produces two reports.
    QCOMPARE(lookups, 1);
}

void TestUsageReporter::extraMembers_data() {
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QByteArray>("between");  // the pairs after info and before version
    QTest::addColumn<QByteArray>("info");
    // Only integer and string members are added, placed after info and before version.
    QTest::newRow("ints and strings; array skipped")
        << QByteArray(R"({"a": 5, "b": "x", "c": [1]})") << QByteArray(",,a=5,,b=x")
        << QByteArray("i");
    // -7 and 18446744073709551615 (the largest 64-bit unsigned value) are kept as written; the
    // float, booleans, null and object are dropped.
    QTest::newRow("other types skipped")
        << QByteArray(
               R"({"n": -7, "f": 1.5, "t": true, "z": null, "o": {}, "big": 18446744073709551615})")
        << QByteArray(",,n=-7,,big=18446744073709551615") << QByteArray("i");
    // A member named like an existing key replaces that value in place, so only k is added between
    // info and version.
    QTest::newRow("existing key keeps its place") << QByteArray(R"({"info": "changed", "k": "v"})")
                                                  << QByteArray(",,k=v") << QByteArray("changed");
    QTest::newRow("not json") << QByteArray("{a:") << QByteArray() << QByteArray("i");
    QTest::newRow("not an object") << QByteArray("[1, 2]") << QByteArray() << QByteArray("i");
    // 200000 opening brackets never close; the row expects nothing to be added and the run to
    // finish.
    QTest::newRow("deeply nested") << QByteArray(200000, '[') << QByteArray() << QByteArray("i");
    // Nesting is bounded at 64 levels; past that the text is malformed and adds nothing.
    for (int depth : nested::kDepths) {
        const std::string text = nested::JsonObjectWithDeepMember(R"("k":"v")", depth);
        // Rows at 64 levels or fewer expect k=v to be added, and deeper ones expect nothing.
        QTest::newRow(("a member beside " + std::to_string(depth) + " levels").c_str())
            << QByteArray::fromStdString(text) << QByteArray(depth <= 64 ? ",,k=v" : "")
            << QByteArray("i");
    }
}

void TestUsageReporter::extraMembers() {
    QFETCH(QByteArray, extra);
    QFETCH(QByteArray, between);
    QFETCH(QByteArray, info);
    std::string userLog, core;
    sendAndDecode("ev", "i", extra.toStdString(), &userLog, &core);
    // Only the tail and the head of the user log are compared, since the time between them varies.
    const std::string tail =
        ",,ip=10.1.2.3,,info=" + info.toStdString() + between.toStdString() + ",,version=1.2.0#$;";
    QVERIFY2(userLog.size() > tail.size() &&
                 userLog.compare(userLog.size() - tail.size(), tail.size(), tail) == 0,
             userLog.c_str());
    QVERIFY(userLog.rfind("id=ev,,r_aid=-2,,time=", 0) == 0);
}

void TestUsageReporter::coreTextBuffer() {
    // The argument's trailing space plus the suffix's leading space give two spaces before
    // version.
    QCOMPARE(qb(coreText("[TRACE] (BI) log=%s", "a b ")),
             QByteArray("[TRACE] (BI) log=a b  version=1.2.0"));
    // A text too long for the buffer is cut; the suffix stays whole and the total fits.
    const std::string huge(200000, 'x');
    const std::string text = coreText("%s", huge.c_str());
    // One byte of the buffer is kept for the terminator, so the cut text is kReportBufferSize - 1
    // long, and its last 14 characters are the whole " version=1.2.0".
    QCOMPARE(text.size(), ReportBridge::kReportBufferSize - 1);
    QVERIFY(text.compare(text.size() - 14, 14, " version=1.2.0") == 0);
}

void TestUsageReporter::settingsSummary_data() {
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<QByteArray>("hotKey");
    QTest::addColumn<bool>("defaultFont");
    QTest::addColumn<bool>("black");
    QTest::addColumn<int>("transparency");
    QTest::addColumn<QByteArray>("summary");
    // if_fix is 1 or 0 from pinned, while font_size and color use 1 for true and 2 for false; the
    // uneven spacing is compared byte for byte.
    QTest::newRow("pinned, hot key, defaults")
        << true << QByteArray("Ctrl+Alt+F1") << true << true << 80
        << QByteArray(
               R"({"if_fix": 1, "hotkey": "Ctrl+Alt+F1", "font_size":1, "color":1, "transparency": 80})");
    // This hot-key text comes out as "-2", and the all-false flags give if_fix 0, font_size 2 and
    // color 2.
    QTest::newRow("no hot key")
        << false << QByteArray("\xE6\x97\xA0") << false << false << 0
        << QByteArray(
               R"({"if_fix": 0, "hotkey": "-2", "font_size":2, "color":2, "transparency": 0})");
    QTest::newRow("quote and backslash keys stay inside the string")
        << false << QByteArray("Ctrl+\\") << true << false << 55
        << QByteArray(
               R"({"if_fix": 0, "hotkey": "Ctrl+\\", "font_size":1, "color":2, "transparency": 55})");
}

void TestUsageReporter::settingsSummary() {
    QFETCH(bool, pinned);
    QFETCH(QByteArray, hotKey);
    QFETCH(bool, defaultFont);
    QFETCH(bool, black);
    QFETCH(int, transparency);
    QFETCH(QByteArray, summary);
    SettingsSummaryFields f;
    f.pinned = pinned;
    f.hotKeyText = hotKey.toStdString();
    f.defaultFontSize = defaultFont;
    f.blackSkin = black;
    f.transparency = transparency;
    const std::string text = SettingsSummary(f);
    QCOMPARE(qb(text), summary);
    QJsonParseError error;
    QVERIFY(QJsonDocument::fromJson(qb(text), &error).isObject());
}

void TestUsageReporter::loadResults() {
    const std::string bin = qgetenv("QX_BIN_DIR").toStdString();
    // Files are tried in order: a missing one gives kNoLibrary, a loadable library without the
    // export gives kNoExport, one whose factory returns null gives kNoObject, and a missing file
    // followed by the built library still loads.
    struct Case {
        std::vector<std::string> files;
        int result;
    } cases[] = {
        {{"/nonexistent/libBeacon.so"}, ReportBridge::kNoLibrary},
        {{"/nonexistent/libBeacon.so", "libz.so.1"}, ReportBridge::kNoExport},
        {{bin + "/libtst_null_beacon.so"}, ReportBridge::kNoObject},
        {{"/nonexistent/libBeacon.so", bin + "/libBeacon.so"}, ReportBridge::kLoaded},
    };
    for (const Case& c : cases) {
        ReportBridge bridge(c.files);
        QCOMPARE(bridge.LoadReporter(), c.result);
        // A second LoadReporter on a bridge that has already loaded returns 0.
        if (c.result == ReportBridge::kLoaded) QCOMPARE(bridge.LoadReporter(), 0);
    }
}

void TestUsageReporter::missingLibraryOneLinePerAttempt() {
    ReportBridge bridge({"/nonexistent/libBeacon.so"});
    UsageReporter reporter(bridge, [] { return std::string("1.2.3.4"); });
    // The explicit load prints one line, and each of the event's two report attempts tries to load
    // again, giving three identical lines.
    const std::string out = captureStdout([&] {
        QCOMPARE(bridge.LoadReporter(), ReportBridge::kNoLibrary);
        reporter.ReportEvent("clk_game_23_1", "-2", "-2", "");  // two report attempts
    });
    QCOMPARE(qb(out), QByteArray("Error to load libBeacon.so\nError to load libBeacon.so\n"
                                 "Error to load libBeacon.so\n"));
    // Nothing reaches the server when the library is missing.
    QCOMPARE(m_server.accepted(), 0);
}

QTEST_GUILESS_MAIN(TestUsageReporter)
#include "tst_usage_reporter.moc"
