// libBeacon.so as the program sees it: loaded with dlopen, driven through the table that
// CreateQueryObject returns, its reports caught by a loopback server and decoded there.

#include "beacon/query_object.h"
#include "beacon/report_codec.h"
#include "beacon/report_decode.h"
#include "tests/beacon/capture_server.h"

#include <QtTest>

#include <ctime>
#include <dlfcn.h>

using namespace beacon;

namespace {

// Same length as the base that the codec test checks against kHandoffKeyLength.
const std::string kBase = "test-handoff-base-0123456789ABCDE";  // 33 characters
const std::string kReportKey = "rk-0123456";
const std::string kLegacyKey = "lk-6543210";

// Turns strings into QByteArray so that QCOMPARE can print both sides when they differ.
QByteArray qb(const std::string& s) { return QByteArray::fromStdString(s); }

}  // namespace

// Loads the library afresh for each test in init and unloads it in cleanup. The capture server and
// the deploy file are set up once and shared by all tests.
class TestBeaconLibrary : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void queryObjectTable();
    void checksumRefused_data();
    void checksumRefused();
    void malformedCallsRefused();
    void lineBreaksArriveAsSpaces();
    void pathsByServiceUrl_data();
    void pathsByServiceUrl();
    void disabledStillSendsLegacy();
    void exactRequestBytes();
    void unloadWhileRequestHangs();
    void logFolderBesideExecutable();

private:
    // Encrypts text the way a caller must: RC4 under the hand-off key for the current time, and
    // passes that same time so the key can be derived again. The checksum is the byte sum of the
    // plain text plus checksumDelta, so a nonzero delta makes it wrong by exactly that amount.
    int report(const std::string& name, const std::string& url, const std::string& text,
               int wait = 1, std::int64_t checksumDelta = 0);
    std::string userLogUrl() const { return m_server.base() + "/query"; }
    // This must be exactly the core URL; pathsByServiceUrl shows that adding a suffix changes the
    // paths taken.
    std::string statsCoreUrl() const { return m_server.base() + "/query?subtype=core"; }
    // The requests captured so far, split by method.
    void split(std::vector<std::string>* gets, std::vector<std::string>* posts) const;

    QTemporaryDir m_dir;
    CaptureServer m_server;
    std::string m_libraryPath;
    void* m_handle = nullptr;
    const BeaconQueryObject* m_object = nullptr;
};

// Writes a deploy file that points every host at the capture server and sets QXASSISTANT_DEPLOY
// before the first dlopen in init. The library path joins QX_BIN_DIR with the file-name macro
// through string-literal concatenation.
void TestBeaconLibrary::initTestCase() {
    QVERIFY(m_server.start());
    QVERIFY(m_dir.isValid());
    const QString deployPath = m_dir.filePath(QStringLiteral("deploy.ini"));
    QFile deploy(deployPath);
    QVERIFY(deploy.open(QIODevice::WriteOnly));
    const std::string base = m_server.base();
    deploy.write(qb("[deploy]\nuser_log_host=" + base + "\nstats_host=" + base +
                    "\nlegacy_query_host=" + base + "\nhandoff_base=" + kBase +
                    "\nreport_key=" + kReportKey + "\nlegacy_key=" + kLegacyKey + "\n"));
    deploy.close();
    qputenv("QXASSISTANT_DEPLOY", deployPath.toLocal8Bit());
    m_libraryPath = qgetenv("QX_BIN_DIR").toStdString() + "/" BEACON_LIBRARY_FILE;
}

void TestBeaconLibrary::init() {
    // Resetting hang mode and the counters before loading means each test sees only its own
    // traffic.
    m_server.setHang(false);
    m_server.clear();
    m_handle = dlopen(m_libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(m_handle, dlerror());
    auto create = reinterpret_cast<CreateQueryObjectFn>(dlsym(m_handle, BEACON_EXPORT_NAME));
    QVERIFY(create);
    m_object = create();
    QVERIFY(m_object);
}

void TestBeaconLibrary::cleanup() {
    if (m_handle) dlclose(m_handle);
    m_handle = nullptr;
    m_object = nullptr;
    // Unloading really unloads: the next test starts from a fresh library.
    QVERIFY(!dlopen(m_libraryPath.c_str(), RTLD_NOW | RTLD_NOLOAD));
}

int TestBeaconLibrary::report(const std::string& name, const std::string& url,
                              const std::string& text, int wait, std::int64_t checksumDelta) {
    // The time is cut to 32 bits, the same width Report takes.
    const auto t = static_cast<std::uint32_t>(std::time(nullptr));
    const std::string cipher = Rc4Apply(HandoffKey(kBase, t), text);
    const auto checksum = static_cast<std::uint32_t>(ByteSum(text) + checksumDelta);
    return m_object->Report(name.c_str(), url.c_str(), cipher.data(),
                            static_cast<int>(cipher.size()), t, checksum, wait);
}

void TestBeaconLibrary::split(std::vector<std::string>* gets,
                              std::vector<std::string>* posts) const {
    for (const std::string& r : m_server.requests()) {
        // rfind anchored at 0 is a prefix test, so only the request line's method decides the
        // bucket.
        if (r.rfind("GET ", 0) == 0)
            gets->push_back(r);
        else if (r.rfind("POST ", 0) == 0)
            posts->push_back(r);
    }
}

void TestBeaconLibrary::queryObjectTable() {
    auto create = reinterpret_cast<CreateQueryObjectFn>(dlsym(m_handle, BEACON_EXPORT_NAME));
    // A second call to the factory must return the same table pointer, not a new one.
    QCOMPARE(create(), m_object);
    QCOMPARE(QByteArray(m_object->name), QByteArray("StatLog"));
    QCOMPARE(m_object->reserved0, std::uintptr_t(0));
    QVERIFY(m_object->reserved1 && m_object->reserved2);
    QCOMPARE(m_object->reserved3, std::uintptr_t(0));
    QCOMPARE(m_object->reserved4, std::uintptr_t(0));
    QVERIFY(m_object->SetEnabled && m_object->Report && m_object->Finish);
    // Only 0 and 1 are shown as accepted; 2 is refused with false.
    QCOMPARE(m_object->SetEnabled(2), false);
    QCOMPARE(m_object->SetEnabled(1), true);
    // Nothing else leaves the library.
    QVERIFY(!dlsym(m_handle, "Deploy"));
    // Checked under both the plain name and its C++ mangled form.
    QVERIFY(!dlsym(m_handle, "_Z6Deployv"));
    m_object->Finish();  // with no sender yet
}

void TestBeaconLibrary::checksumRefused_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("one too high") << 1;
    QTest::newRow("one too low") << -1;
    // Kind 0 supplies a checksum that is correct for the cipher but not for the plain text.
    QTest::newRow("summed over the cipher") << 0;
}

void TestBeaconLibrary::checksumRefused() {
    QFETCH(int, kind);
    const std::string text = "id=x,,info=1#$;";
    if (kind != 0) {
        // A wrong checksum is refused with -2, and nothing is sent.
        QCOMPARE(report("STAT", statsCoreUrl(), text, 1, kind), -2);
    } else {
        const auto t = static_cast<std::uint32_t>(std::time(nullptr));
        const std::string cipher = Rc4Apply(HandoffKey(kBase, t), text);
        // Guards the row itself: if the two sums matched, the row would test nothing.
        QVERIFY(ByteSum(cipher) != ByteSum(text));
        QCOMPARE(m_object->Report("STAT", statsCoreUrl().c_str(), cipher.data(),
                                  static_cast<int>(cipher.size()), t, ByteSum(cipher), 1),
                 -2);
    }
    // A good report afterwards is the only thing that arrives.
    QCOMPARE(report("STAT", userLogUrl(), "good"), 0);
    m_object->Finish();
    QVERIFY(m_server.waitForRequests(1));
    QCOMPARE(m_server.requests().size(), std::size_t(1));
    DecodedQuery q;
    std::string error;
    QVERIFY2(DecodeSignedQuery(RequestTarget(m_server.requests()[0]), kReportKey, &q, &error),
             error.c_str());
    QCOMPARE(qb(q.text), QByteArray("good"));
}

void TestBeaconLibrary::malformedCallsRefused() {
    const std::string url = userLogUrl();
    const char data[4] = {1, 2, 3, 4};
    // Null pointers and a negative length each return -3. Zero accepted connections shows that
    // none of them reached the network.
    QCOMPARE(m_object->Report(nullptr, url.c_str(), data, 4, 0, 0, 1), -3);
    QCOMPARE(m_object->Report("STAT", nullptr, data, 4, 0, 0, 1), -3);
    QCOMPARE(m_object->Report("STAT", url.c_str(), nullptr, 4, 0, 0, 1), -3);
    QCOMPARE(m_object->Report("STAT", url.c_str(), data, -1, 0, 0, 1), -3);
    m_object->Finish();
    QCOMPARE(m_server.accepted(), 0);
}

void TestBeaconLibrary::lineBreaksArriveAsSpaces() {
    // A report to the core URL produces both a GET and a POST, so two requests are awaited.
    QCOMPARE(report("BI", statsCoreUrl(), "a\r\nb\nc\rd"), 0);
    QVERIFY(m_server.waitForRequests(2));
    std::vector<std::string> gets, posts;
    split(&gets, &posts);
    QCOMPARE(gets.size(), std::size_t(1));
    QCOMPARE(posts.size(), std::size_t(1));
    DecodedQuery q;
    std::string error;
    QVERIFY2(DecodeSignedQuery(RequestTarget(gets[0]), kReportKey, &q, &error), error.c_str());
    // Each CR and each LF becomes one space, so "\r\n" turns into two spaces and the lone "\n" and
    // "\r" into one each.
    QCOMPARE(qb(q.text), QByteArray("a  b c d"));
    DecodedLegacy legacy;
    QVERIFY2(DecodeLegacyBody(RequestBody(posts[0]), kLegacyKey, &legacy, &error), error.c_str());
    QCOMPARE(qb(legacy.text), QByteArray("a  b c d"));
}

void TestBeaconLibrary::pathsByServiceUrl_data() {
    QTest::addColumn<int>("service");  // 0 user log, 1 statistics core, 2 core with a suffix
    QTest::addColumn<int>("posts");
    QTest::newRow("user log") << 0 << 0;
    QTest::newRow("statistics core") << 1 << 1;
    QTest::newRow("not exactly the core url") << 2 << 0;
}

void TestBeaconLibrary::pathsByServiceUrl() {
    QFETCH(int, service);
    QFETCH(int, posts);
    // Service 2 appends a parameter, so the URL is no longer exactly the core URL and no POST
    // follows.
    const std::string url = service == 0   ? userLogUrl()
                            : service == 1 ? statsCoreUrl()
                                           : statsCoreUrl() + "&x=1";
    const std::string channel = service == 0 ? "STAT" : "BI";
    const std::string text = "[TRACE] (BI) log=clk_game_23_1  version=1.2.0";
    QCOMPARE(report(channel, url, text), 0);
    m_object->Finish();
    // The wait is for one GET plus the row's expected number of POSTs.
    QVERIFY(m_server.waitForRequests(std::size_t(1 + posts)));
    std::vector<std::string> gets, postRequests;
    split(&gets, &postRequests);
    QCOMPARE(gets.size(), std::size_t(1));
    QCOMPARE(int(postRequests.size()), posts);

    DecodedQuery q;
    std::string error;
    QVERIFY2(DecodeSignedQuery(RequestTarget(gets[0]), kReportKey, &q, &error), error.c_str());
    QCOMPARE(qb(q.channel), qb(channel));
    QCOMPARE(qb(q.text), qb(text));
    // Removing the base leaves the service's path and query, which must begin the signed target.
    QVERIFY(RequestTarget(gets[0]).rfind(url.substr(m_server.base().size()), 0) == 0);
    if (posts) {
        DecodedLegacy legacy;
        QVERIFY2(DecodeLegacyBody(RequestBody(postRequests[0]), kLegacyKey, &legacy, &error),
                 error.c_str());
        QCOMPARE(qb(legacy.text), qb(text));
    }
}

void TestBeaconLibrary::disabledStillSendsLegacy() {
    // Disabling returns false.
    QCOMPARE(m_object->SetEnabled(0), false);
    // Both reports return -3, yet one legacy POST carrying the core text still arrives and no GET
    // does.
    QCOMPARE(report("STAT", userLogUrl(), "to the user log"), -3);
    QCOMPARE(report("BI", statsCoreUrl(), "to the core"), -3);
    m_object->Finish();
    QVERIFY(m_server.waitForRequests(1));
    const auto requests = m_server.requests();
    QCOMPARE(requests.size(), std::size_t(1));
    QVERIFY(requests[0].rfind("POST / HTTP/1.1\r\n", 0) == 0);
    DecodedLegacy legacy;
    std::string error;
    QVERIFY2(DecodeLegacyBody(RequestBody(requests[0]), kLegacyKey, &legacy, &error),
             error.c_str());
    QCOMPARE(qb(legacy.text), QByteArray("to the core"));
}

void TestBeaconLibrary::exactRequestBytes() {
    const std::string text = "id=clk_game_23_1,,r_aid=-2,,info=12345,,version=1.2.0#$;";
    QCOMPARE(report("BI", statsCoreUrl(), text), 0);
    QVERIFY(m_server.waitForRequests(2));
    std::vector<std::string> gets, posts;
    split(&gets, &posts);
    QCOMPARE(gets.size(), std::size_t(1));
    QCOMPARE(posts.size(), std::size_t(1));
    const std::string host = "Host: 127.0.0.1:" + std::to_string(m_server.port()) + "\r\n";

    // The time stamps come from the moment of sending; everything else is fixed.
    DecodedQuery q;
    std::string error;
    QVERIFY2(DecodeSignedQuery(RequestTarget(gets[0]), kReportKey, &q, &error), error.c_str());
    // Only the time stamp varies, so encoding again with the decoded ts must reproduce the target
    // byte for byte.
    const std::string url = SignedQueryUrl(statsCoreUrl(), "BI", text, kReportKey, q.ts);
    const std::string get = "GET " + url.substr(m_server.base().size()) + " HTTP/1.1\r\n" + host +
                            "User-Agent: Mozilla/4.0 (ineturl)\r\nConnection: Close\r\n\r\n";
    QCOMPARE(qb(gets[0]), qb(get));

    DecodedLegacy legacy;
    QVERIFY2(DecodeLegacyBody(RequestBody(posts[0]), kLegacyKey, &legacy, &error), error.c_str());
    // Likewise, the decoded time lets LegacyBody rebuild the exact body, and its size gives the
    // expected Content-Length.
    const std::string body = LegacyBody(text, kLegacyKey, legacy.time);
    const std::string post = "POST / HTTP/1.1\r\n" + host +
                             "Content-Length: " + std::to_string(body.size()) +
                             "\r\nConnection: Close\r\n\r\n" + body;
    QCOMPARE(qb(posts[0]), qb(post));
}

void TestBeaconLibrary::unloadWhileRequestHangs() {
    m_server.setHang(true);
    // Wait 0 is passed here; the waitForRequests below confirms that the request reached the
    // server, which holds it unanswered.
    QCOMPARE(report("STAT", userLogUrl(), "hanging", 0), 0);
    QVERIFY(m_server.waitForRequests(1));
    dlclose(m_handle);  // stops the sender while its request waits for an answer
    m_handle = nullptr;
    m_object = nullptr;
    // The sender's thread ended and released its connection rather than being left behind.
    QTRY_COMPARE(m_server.closedByPeer(), 1);
}

void TestBeaconLibrary::logFolderBesideExecutable() {
    // Checks that a logs directory exists in the directory of the test executable.
    QVERIFY(QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/logs")).isDir());
}

QTEST_GUILESS_MAIN(TestBeaconLibrary)
#include "tst_beacon_library.moc"
