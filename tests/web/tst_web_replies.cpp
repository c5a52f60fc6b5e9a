// The decisions taken on the services' answers, and the two picture operations.
#include "tests/support/nested_text.h"
#include "web/image_ops.h"
#include "web/reconnector.h"
#include "web/web_replies.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

// Table-driven Qt tests of the functions that read the services' answers and decide on them:
// version checks, the walk through the version list to the gift catalogue URL, the gift catalogue
// itself, user and server lookups, host:port splitting and retry back-off. The two picture
// operations, ScaleToPng and CircularPortrait, are tested after them. Each reader is given the raw
// body text and returns an optional, a list or a success flag, so the rows pin down which bodies
// count as answers and what is taken from them. The picture tests write real files into a
// QTemporaryDir and read them back, so they check what actually lands on disk, including that
// nothing is written for an unreadable source.
Q_DECLARE_METATYPE(std::string)

class TestWebReplies : public QObject {
    Q_OBJECT
private slots:
    // Columns: the raw body, whether ParseVersionCheck yields an answer at all, and whether that
    // answer says an update is needed.
    void versionAnswers_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("needed");
        auto row = [](const char* name, const char* body, bool answered, bool needed) {
            QTest::newRow(name) << QString::fromUtf8(body) << answered << needed;
        };
        // The rows expect a plain text comparison with "1.2.0": "1.10.0" differs at its third
        // character, where '1' < '2', so it counts as older, while "1.2.0a" extends "1.2.0" and so
        // counts as newer.
        row("same", R"({"code":0,"version":"1.2.0"})", true, false);
        row("older", R"({"code":0,"version":"1.1.9"})", true, false);
        row("1.10.0 sorts before 1.2.0", R"({"code":0,"version":"1.10.0"})", true, false);
        row("patch", R"({"code":0,"version":"1.2.1"})", true, true);
        row("minor", R"({"code":0,"version":"1.3"})", true, true);
        row("major", R"({"code":0,"version":"2"})", true, true);
        row("longer", R"({"code":0,"version":"1.2.0a"})", true, true);
        // A code other than 0, or a missing code or version, means the body is no answer at all.
        row("code not 0", R"({"code":1,"version":"9"})", false, false);
        row("no code", R"({"version":"9"})", false, false);
        row("no version", R"({"code":0})", false, false);
        row("not json", "<html>", false, false);
        row("an array", R"([{"code":0,"version":"9"}])", false, false);
        // A version that is not a string still yields an answer, but one that asks for no update.
        row("version not a string", R"({"code":0,"version":3})", true, false);
        // An exponent near the int limit once made the reader index past its table.
        row("exponent of ten digits", R"({"code":0,"version":"9","n":1.05555e-2147483639})", false,
            false);
        // Exponents in the usual range, in either letter case and with either sign, must not stop
        // the body being read; only the oversized exponent in the row above makes it unreadable.
        row("ordinary exponents", R"({"code":0,"version":"9","n":[1.5e-10,2E+300,3e5]})", true,
            true);
        // The same exponent text inside a string is only text and does not go through number
        // reading.
        row("exponent text in a string", R"({"code":0,"version":"9","n":"1.5e-2147483639"})", true,
            true);
    }
    // needed is compared only when there is an answer, since a missing answer has no needed field
    // to check.
    void versionAnswers() {
        QFETCH(QString, body);
        QFETCH(bool, answered);
        QFETCH(bool, needed);
        const auto answer = ParseVersionCheck(body.toStdString());
        QCOMPARE(answer.has_value(), answered);
        if (answer) QCOMPARE(answer->needed, needed);
    }

    // Every answer is read by the same bounded reader: nesting past 64 levels is a malformed
    // answer, however deep, and never exhausts the stack.
    void deeplyNestedAnswers_data() {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("arrays");
        // The depths come from the shared nesting helper; each depth is tried once nested in
        // objects and once nested in arrays.
        for (int depth : nested::kDepths) {
            for (bool arrays : {false, true}) {
                const QByteArray name =
                    QByteArray::number(depth) + (arrays ? " arrays" : " objects");
                QTest::newRow(name.constData()) << depth << arrays;
            }
        }
    }
    void deeplyNestedAnswers() {
        QFETCH(int, depth);
        QFETCH(bool, arrays);
        // 64 levels is the deepest nesting still read; one level more makes the whole body
        // malformed.
        const bool readable = depth <= 64;
        const auto version = ParseVersionCheck(
            nested::JsonObjectWithDeepMember(R"("code":0,"version":"9")", depth, arrays));
        QCOMPARE(version.has_value(), readable);
        // The user lookup goes through the same reader, so the same depth limit must hold for it
        // too.
        const auto uid = UidFromUserLookup(
            nested::JsonObjectWithDeepMember(R"("uinfo":{"uid":77})", depth, arrays));
        QCOMPARE(uid.has_value(), readable);
        // The whole answer nested, with nothing readable in it.
        QVERIFY(
            !ParseVersionCheck(arrays ? nested::JsonArrays(depth) : nested::JsonObjects(depth)));
    }

    // Columns: the body and the URL expected from CatalogueUrlFromVersionList, with "-" standing
    // for none.
    void versionListWalk_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("url");  // "-" for none
        auto row = [](const char* name, const char* body, const char* url) {
            QTest::newRow(name) << QString::fromUtf8(body) << QString::fromUtf8(url);
        };
        row("match", R"({"data":[{"name":"x"},{"name":"game_gift_config","url":"http://h/c"}]})",
            "http://h/c");
        // The first element named game_gift_config decides: when it has no url the result is none,
        // even though a later element with that name has one.
        row("match without url stops the walk",
            R"({"data":[{"name":"game_gift_config"},{"name":"game_gift_config","url":"u"}]})", "-");
        // The name must match exactly; a longer name with the same beginning is passed over.
        row("_v2 is no match",
            R"({"data":[{"name":"game_gift_config_v2","url":"a"},)"
            R"({"name":"game_gift_config","url":"b"}]})",
            "b");
        // Elements that are not objects, or have no name, are skipped, which leaves none here.
        row("elements without a name are passed", R"({"data":[3,{"url":"a"}]})", "-");
        row("data not an array", R"({"data":{"name":"game_gift_config"}})", "-");
        row("not json", "{", "-");
    }
    void versionListWalk() {
        QFETCH(QString, body);
        QFETCH(QString, url);
        const auto found = CatalogueUrlFromVersionList(body.toStdString());
        // None is mapped to "-" so both outcomes compare as a single QString.
        QCOMPARE(found ? QString::fromStdString(*found) : QStringLiteral("-"), url);
    }

    void giftCatalogue() {
        GiftCatalogue gifts;
        // An entry already stored under 5 must be replaced by the parsed record, not kept or
        // merged.
        gifts[5] = GiftRecord{5, "old", "", 1, 0};
        const std::string body =
            R"({"conf":[{"saleid":5,"name":"玫瑰","icon":"http://h/5.png","price":10,)"
            R"("goldingot_bag":2},{"name":"first without id","price":3},)"
            R"({"name":"second without id","icon":7},"not an object",)"
            R"({"saleid":"9","name":"id of the wrong type"}]})";
        // The body mixes a full record, two records without saleid, a non-object and a string
        // saleid; the size of 2 shows that the non-object added nothing and that the string id
        // fell under 0 like the missing ones.
        QVERIFY(ParseGiftCatalogue(body, &gifts));
        QCOMPARE(gifts.size(), std::size_t(2));
        QCOMPARE(gifts[5].name, std::string("玫瑰"));
        QCOMPARE(gifts[5].price, 10);
        QCOMPARE(gifts[5].goldIngotBag, 2);
        // Both elements without "saleid" land under 0; the later one wins, fields defaulted.
        QCOMPARE(gifts[0].name, std::string("id of the wrong type"));
        QCOMPARE(gifts[0].price, 0);
        // Text that is not JSON is a failure; the map's content afterwards is not checked.
        QVERIFY(!ParseGiftCatalogue("oops", &gifts));
        GiftCatalogue empty;
        // Valid JSON without a conf list still succeeds and adds nothing.
        QVERIFY(ParseGiftCatalogue(R"({"other":1})", &empty));
        QVERIFY(empty.empty());
    }

    void userLookup_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("uid");  // -1 for none
        QTest::newRow("found") << QStringLiteral(R"({"uinfo":{"uid":123456}})") << 123456;
        // 0 is a real uid, not an absence, which is why the sentinel in the column is -1.
        QTest::newRow("uid 0") << QStringLiteral(R"({"uinfo":{"uid":0}})") << 0;
        QTest::newRow("no uid") << QStringLiteral(R"({"uinfo":{}})") << -1;
        QTest::newRow("no uinfo") << QStringLiteral(R"({"code":404})") << -1;
        QTest::newRow("uinfo not an object") << QStringLiteral(R"({"uinfo":5})") << -1;
        // 4294967297 is 2^32 + 1, more than an int holds, so the lookup must report no uid.
        QTest::newRow("uid too large") << QStringLiteral(R"({"uinfo":{"uid":4294967297}})") << -1;
        QTest::newRow("uid a string") << QStringLiteral(R"({"uinfo":{"uid":"5"}})") << -1;
        // Valid JSON that is not an object is no answer.
        QTest::newRow("not json") << QStringLiteral("null") << -1;
    }
    void userLookup() {
        QFETCH(QString, body);
        QFETCH(int, uid);
        const auto found = UidFromUserLookup(body.toStdString());
        QCOMPARE(found ? *found : -1, uid);
    }

    // The whole answer is kept in its order: the later addresses are where a retry moves on to.
    void serverLookup() {
        using List = std::vector<std::string>;
        struct Case {
            const char* body;
            List servers;
        } cases[] = {
            {R"({"data":["10.0.0.1:8080","10.0.0.2:80"]})", {"10.0.0.1:8080", "10.0.0.2:80"}},
            {R"({"data":["b:2","a:1","c:3"]})", {"b:2", "a:1", "c:3"}},  // not sorted
            {R"({"data":[5,"","a:1",null,"b:2"]})", {"a:1", "b:2"}},     // texts only
            {R"({"data":[5]})", {}},
            {R"({"data":[]})", {}},
            {R"({"data":"10.0.0.1:1"})", {}},
            {R"({"code":0})", {}},
            {"not json", {}},
        };
        // Order is kept as sent, never sorted; entries that are not strings, or are empty, are
        // dropped, and a data member that is not an array gives an empty list. The body is printed
        // when a case fails.
        for (const Case& c : cases) QVERIFY2(ServersFromLookup(c.body) == c.servers, c.body);
    }

    void splitHostPort() {
        struct Case {
            const char* text;
            const char* host;
            int port;
        } cases[] = {
            {"10.0.0.1:8080", "10.0.0.1", 8080},
            {"h:80x", "h", 80},
            {"h:", "h", 0},
            {"h:x", "h", 0},
            {"a:1:2", "a", 1},
            {"host", "host", 0},
            {"443", "443", 443},
            {"h:99999999999", "h", 2147483647},
        };
        for (const Case& c : cases) {
            // The rows expect the port to come from the leading digits after the first colon:
            // "h:80x" gives 80, "a:1:2" gives 1, no digits give 0, and a value past int is held at
            // 2147483647. Text with no colon stays the host and is also read as a port, so "443"
            // gives 443 while "host" gives 0.
            const HostPort hp = SplitHostPort(c.text);
            QCOMPARE(hp.host, std::string(c.host));
            QCOMPARE(hp.port, c.port);
        }
    }

    void backoff() {
        struct Case {
            int attempt;
            double random;
            int delay;
        } cases[] = {
            {0, 0.0, 1000},   {1, 0.0, 2000},     {4, 0.0, 16000}, {5, 0.0, 30000},
            {40, 0.0, 30000}, {0, 0.999999, 800}, {5, 0.5, 27000},
        };
        // The rows expect 1000 ms doubled per attempt, 16000 at attempt 4, and a cap of 30000 from
        // attempt 5 on, where 32000 would follow. The random value then takes off up to a fifth:
        // 1000 × (1 − 0.2 × 0.999999) comes out at 800, and 30000 × (1 − 0.2 × 0.5) is 27000.
        for (const Case& c : cases) QCOMPARE(BackoffDelayMs(c.attempt, c.random), c.delay);
    }

    void scaleToPngSqueezes() {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("wide"));  // no extension, as cached
        QImage wide(40, 20, QImage::Format_ARGB32);
        wide.fill(Qt::red);
        {
            QPainter p(&wide);
            // Left half red, right half blue, so the output shows whether the whole width survived
            // the scaling.
            p.fillRect(20, 0, 20, 20, Qt::blue);
        }
        QVERIFY(wide.save(source, "PNG"));
        const QString target = source + QStringLiteral(".png");
        // 40×20 into 20×20 does not keep the aspect ratio, so each half becomes 10 pixels wide and
        // the samples at x=2 and x=17 fall well inside each colour.
        ScaleToPng(source, target, 20, 20);
        const QImage out(target);
        QCOMPARE(out.size(), QSize(20, 20));
        QCOMPARE(QColor(out.pixel(2, 10)), QColor(Qt::red));  // left half squeezed, not cropped
        QCOMPARE(QColor(out.pixel(17, 10)), QColor(Qt::blue));

        // Unreadable sources leave no file.
        QFile junk(dir.filePath(QStringLiteral("junk")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture");
        junk.close();
        // A source that exists but is no picture, and a source that does not exist, must both
        // leave no target file.
        ScaleToPng(junk.fileName(), junk.fileName() + QStringLiteral(".png"), 20, 20);
        ScaleToPng(dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("m.png")),
                   20, 20);
        QVERIFY(!QFile::exists(junk.fileName() + QStringLiteral(".png")));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("m.png"))));
    }

    // A large down-scale averages: a one-pixel checkerboard turns uniform grey instead of showing
    // whichever squares the sampling hit.
    void scaleToPngAveragesOnDownScale() {
        QTemporaryDir dir;
        // 160 to 20 is a factor of 8 per side, so each output pixel covers an 8×8 block of 32
        // black and 32 white pixels whose mean is 127.5; the check allows 12 either way.
        QImage board(160, 160, QImage::Format_RGB32);
        for (int y = 0; y < board.height(); ++y)
            for (int x = 0; x < board.width(); ++x)
                board.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        const QString source = dir.filePath(QStringLiteral("board"));
        QVERIFY(board.save(source, "PNG"));
        ScaleToPng(source, source + QStringLiteral(".png"), 20, 20);
        const QImage out(source + QStringLiteral(".png"));
        QCOMPARE(out.size(), QSize(20, 20));
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 0; x < out.width(); ++x) {
                const QRgb p = out.pixel(x, y);
                const int channels[] = {qRed(p), qGreen(p), qBlue(p)};
                for (const int c : channels)
                    QVERIFY2(qAbs(c - 128) <= 12,
                             qPrintable(QStringLiteral("(%1,%2) = %3").arg(x).arg(y).arg(c)));
                // An opaque RGB32 source must stay fully opaque after scaling.
                QCOMPARE(qAlpha(p), 255);
            }
        }
    }

    void circularPortraitKeepsCornersTransparent() {
        QTemporaryDir dir;
        // A stale file already sits at the target; reading back a 46×30 picture shows that it was
        // replaced.
        const QString target = dir.filePath(QStringLiteral("10001.png"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older file");
        old.close();

        // The picture is not square, so the test expects the mask to span the whole 46×30
        // rectangle as an ellipse, with all four corners outside it.
        QImage square(46, 30, QImage::Format_RGB32);
        square.fill(QColor(10, 200, 30));
        CircularPortrait(square, target);
        const QImage out(target);
        QCOMPARE(out.size(), QSize(46, 30));
        for (QPoint corner : {QPoint(0, 0), QPoint(45, 0), QPoint(0, 29), QPoint(45, 29)}) {
            QCOMPARE(qAlpha(out.pixel(corner)), 0);
        }
        const QRgb centre = out.pixel(23, 15);
        QCOMPARE(qAlpha(centre), 255);
        QCOMPARE(QColor(centre), QColor(10, 200, 30));
        // The edge of the ellipse is antialiased: some pixel between centre and corner is partial.
        bool partial = false;
        // Row 4 runs from the transparent left edge towards the centre column 23, so it has to
        // cross the ellipse's boundary.
        for (int x = 0; x < 23 && !partial; ++x) {
            const int a = qAlpha(out.pixel(x, 4));
            partial = a > 0 && a < 255;
        }
        QVERIFY(partial);
    }
};

QTEST_GUILESS_MAIN(TestWebReplies)
#include "tst_web_replies.moc"
