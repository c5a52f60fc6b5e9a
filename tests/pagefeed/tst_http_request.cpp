/*
 * Tests how a raw request head becomes an HttpRequest. ParseRequestHead returns Done, Incomplete,
 * Bad or TooLarge, and fills path, query and lastEventId only when it returns Done. QueryValue
 * looks up one key in a query string.
 */
#include "pagefeed/http_request.h"

#include <QTest>

class TstHttpRequest : public QObject {
    Q_OBJECT
private slots:
    // A head counts as complete only after the blank CRLF line. It must use "GET" in upper case,
    // HTTP/1.0 or 1.1, a path starting with '/', no spaces or control bytes, "Name: value" headers
    // and CRLF line ends. The fragment is dropped and Last-Event-ID is trimmed of spaces. The
    // header's "f-9" is taken even though the query also carries last=a-5.
    void heads() {
        struct Case {
            QByteArray text;
            HeadParse result;
            QByteArray path;
            QByteArray query;
            QByteArray lastId;
        } cases[] = {
            {"GET /overlay/abc HTTP/1.1\r\nHost: x\r\n\r\n", HeadParse::Done, "/overlay/abc", "",
             ""},
            {"GET /overlay/abc/events?last=a-5&x=1 HTTP/1.1\r\nLast-Event-ID:  f-9 \r\n\r\n",
             HeadParse::Done, "/overlay/abc/events", "last=a-5&x=1", "f-9"},
            {"GET /a?b#frag HTTP/1.0\r\n\r\n", HeadParse::Done, "/a", "b", ""},
            {"GET /overlay/abc HTTP/1.1\r\nHost: x\r\n", HeadParse::Incomplete, "", "", ""},
            {"", HeadParse::Incomplete, "", "", ""},
            {"GET /a HTTP/2\r\n\r\n", HeadParse::Bad, "", "", ""},
            {"GET a HTTP/1.1\r\n\r\n", HeadParse::Bad, "", "", ""},
            {"get /a HTTP/1.1\r\n\r\n", HeadParse::Bad, "", "", ""},
            {"GET /a b HTTP/1.1\r\n\r\n", HeadParse::Bad, "", "", ""},
            {"GET /a\x01 HTTP/1.1\r\n\r\n", HeadParse::Bad, "", "", ""},
            {"GET /a HTTP/1.1\r\nno colon\r\n\r\n", HeadParse::Bad, "", "", ""},
            {"GET /a HTTP/1.1\r\nBad Name: x\r\n\r\n", HeadParse::Bad, "", "", ""},
            {"GET /a HTTP/1.1\nHost: x\r\n\r\n", HeadParse::Bad, "", "", ""},
        };
        for (const Case& c : cases) {
            HttpRequest r;
            QCOMPARE(ParseRequestHead(c.text, r), c.result);
            // The path and query fields are only compared for Done rows, since the other results
            // make no promise about them.
            if (c.result != HeadParse::Done) continue;
            QCOMPARE(r.path, c.path);
            QCOMPARE(r.query, c.query);
            QCOMPARE(r.lastEventId, c.lastId);
        }
    }

    // A head never grows past the bound: a peer sending header after header is refused.
    void oversizedHeadIsRefused() {
        // The filler grows the head to the bound with no blank line. It must give TooLarge, not
        // Incomplete, both before and after the terminator arrives.
        QByteArray text = "GET /a HTTP/1.1\r\n";
        while (text.size() < kMaxRequestHead) text += "X-Filler: aaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n";
        HttpRequest r;
        QCOMPARE(ParseRequestHead(text, r), HeadParse::TooLarge);
        QCOMPARE(ParseRequestHead(text + "\r\n", r), HeadParse::TooLarge);
    }

    // Values are percent-decoded and '+' becomes a space, so "a%2D7+b" gives "a-7 b". Keys match
    // whole, so "lastx" does not match "last". A missing key gives an empty QByteArray.
    void queryValues() {
        QCOMPARE(QueryValue("a=1&last=x-3", "last"), QByteArray("x-3"));
        QCOMPARE(QueryValue("last=a%2D7+b", "last"), QByteArray("a-7 b"));
        QCOMPARE(QueryValue("lastx=1", "last"), QByteArray());
        QCOMPARE(QueryValue("", "last"), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TstHttpRequest)
#include "tst_http_request.moc"
