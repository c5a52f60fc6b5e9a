/*
 * Checks the token helpers: fresh tokens must be well formed and unlike one another, a given token
 * must match the expected one byte for byte, and only certain strings count as well formed.
 */
#include "pagefeed/page_token.h"

#include <QSet>
#include <QTest>

class TstPageToken : public QObject {
    Q_OBJECT
private slots:
    void newTokensAreWellFormedAndDistinct() {
        QSet<QByteArray> seen;
        // Each of 200 new tokens is checked against all earlier ones, so a repeat anywhere in the
        // run fails.
        for (int i = 0; i < 200; ++i) {
            const QByteArray t = NewPageToken();
            QVERIFY2(IsWellFormedToken(t), t.constData());
            QVERIFY(!seen.contains(t));
            seen.insert(t);
        }
    }

    void matchesOnlyTheSameToken() {
        const QByteArray expected = "0123456789abcdef0123456789abcdef";
        struct Case {
            QByteArray given;
            QByteArray expected;
            bool match;
        } cases[] = {
            {expected, expected, true},
            {"0123456789abcdef0123456789abcdee", expected, false},  // last byte differs
            {"1123456789abcdef0123456789abcdef", expected, false},  // first byte differs
            {"0123456789abcdef0123456789abcde", expected, false},   // one short
            {expected + "0", expected, false},                      // one long
            {"", expected, false},
            {"0123456789ABCDEF0123456789ABCDEF", expected, false},  // case matters
            {"", "", false},  // no token set: nothing is let in
        };
        // The failing token is printed; the last case shows that two empty tokens still do not
        // match.
        for (const Case& c : cases)
            QVERIFY2(TokenMatches(c.given, c.expected) == c.match, c.given.constData());
    }

    void wellFormedness() {
        // A non-hex letter ('g'), half the length, or path characters each make a string ill
        // formed.
        QVERIFY(IsWellFormedToken("0123456789abcdef0123456789abcdef"));
        QVERIFY(!IsWellFormedToken("0123456789abcdef0123456789abcdeg"));
        QVERIFY(!IsWellFormedToken("0123456789abcdef"));
        QVERIFY(!IsWellFormedToken("../../../etc/passwd/../../../../.."));
    }
};

QTEST_GUILESS_MAIN(TstPageToken)
#include "tst_page_token.moc"
