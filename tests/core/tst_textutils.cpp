// Hot-key texts, eliding names and UTF-8 conversion.

#include "core/text_utils.h"

#include <QTest>

class TestTextUtils : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a modifier bit mask, a key code and the expected text. From the rows, 1 is
    // Shift, 2 is Ctrl and 4 is Alt, always printed in the order Ctrl, Shift, Alt, so 7 with 123
    // gives Ctrl+Shift+Alt+F12.
    void hotKeyText_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("vk");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << 0 << QStringLiteral("无");
        QTest::newRow("ctrl alt A") << 6 << 65 << QStringLiteral("Ctrl+Alt+A");
        QTest::newRow("F1 alone") << 0 << 112 << QStringLiteral("F1");
        // A modifier with key code 0 keeps its trailing plus, and so does a key code with no name
        // (200, in the last row).
        QTest::newRow("ctrl alone") << 2 << 0 << QStringLiteral("Ctrl+");
        // Bit 8 is not one of the modifiers and adds nothing, so only the key name is left.
        QTest::newRow("unknown modifier") << 8 << 45 << QStringLiteral("Insert");
        QTest::newRow("all three") << 7 << 123 << QStringLiteral("Ctrl+Shift+Alt+F12");
        QTest::newRow("shift alt") << 5 << 57 << QStringLiteral("Shift+Alt+9");
        // Keypad codes 96 to 105, 106 and 110 get a "Num " prefix, while 109 and 111 come out as a
        // bare "-" and "/".
        QTest::newRow("keypad") << 1 << 96 << QStringLiteral("Shift+Num 0");
        QTest::newRow("keypad 9") << 0 << 105 << QStringLiteral("Num 9");
        QTest::newRow("keypad ops") << 3 << 106 << QStringLiteral("Ctrl+Shift+Num *");
        QTest::newRow("keypad del") << 0 << 110 << QStringLiteral("Num Del");
        QTest::newRow("keypad minus") << 2 << 109 << QStringLiteral("Ctrl+-");
        QTest::newRow("keypad divide") << 2 << 111 << QStringLiteral("Ctrl+/");
        QTest::newRow("enter") << 2 << 13 << QStringLiteral("Ctrl+Enter");
        QTest::newRow("escape") << 0 << 27 << QStringLiteral("ESC");
        QTest::newRow("semicolon") << 4 << 186 << QStringLiteral("Alt+;");
        QTest::newRow("backslash") << 0 << 220 << QStringLiteral("\\");
        QTest::newRow("grave") << 0 << 192 << QStringLiteral("`");
        QTest::newRow("apostrophe") << 0 << 222 << QStringLiteral("'");
        QTest::newRow("no name") << 2 << 200 << QStringLiteral("Ctrl+");
    }
    void hotKeyText() {
        QFETCH(int, modifiers);
        QFETCH(int, vk);
        QFETCH(QString, text);
        QCOMPARE(HotKeyText(modifiers, vk), text);
    }

    // Rows give UTF-8 bytes, a character limit and the result. Text within the limit comes back
    // whole; longer text is cut to max characters plus "...", so eight letters with max 7 give
    // abcdefg... Invalid or empty input gives an empty string.
    void elideText_data() {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("expected");
        QTest::newRow("seven of seven") << QByteArray("abcdefg") << 7 << QStringLiteral("abcdefg");
        QTest::newRow("eight of seven")
            << QByteArray("abcdefgh") << 7 << QStringLiteral("abcdefg...");
        // Eight characters against a limit of 6: the limit counts characters, not the 24 UTF-8
        // bytes.
        QTest::newRow("chinese") << QByteArray("主播的好朋友小明") << 6
                                 << QStringLiteral("主播的好朋友...");
        // A character outside the basic plane counts once and is never cut in half.
        QTest::newRow("emoji") << QByteArray(
                                      "ab\xF0\x9F\x98\x80"
                                      "cd")
                               << 3 << QStringLiteral("ab\U0001F600...");
        QTest::newRow("invalid utf-8") << QByteArray("ab\xFF") << 7 << QString();
        QTest::newRow("empty") << QByteArray() << 7 << QString();
    }
    void elideText() {
        QFETCH(QByteArray, utf8);
        QFETCH(int, max);
        QFETCH(QString, expected);
        QCOMPARE(ElideText(utf8.toStdString(), max), expected);
    }

    void utf8RoundTrip() {
        // Mixes three-byte characters with a character outside the basic plane, so the round trip
        // also covers a surrogate pair in QString.
        const QString text = QStringLiteral("关注：1000w \U0001F600");
        QCOMPARE(Utf8ToWide(WideToUtf8(text)), text);
        // A null pointer, like the truncated sequence below, gives an empty string rather than
        // partial text.
        QCOMPARE(Utf8ToWide(static_cast<const char*>(nullptr)), QString());
        QCOMPARE(Utf8ToWide(std::string("\xC3")), QString());  // cut sequence
    }
};

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestTextUtils)
#include "tst_textutils.moc"
