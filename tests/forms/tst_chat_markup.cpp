// Picture references, emoticon runs and the resources emoticons resolve to.
#include "forms/chat_markup.h"

#include <QTest>

using Seg = MarkupSegment;

class TestChatMarkup : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the input to StripPictureRefs and what must remain: every complete
    // [img]…[/img] pair goes, while an opener without a closer, or a closer without an opener, is
    // left as text.
    void stripsPictureReferences_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("middle") << QByteArray("hi[img]pic[/img]there") << QByteArray("hithere");
        QTest::newRow("only a picture") << QByteArray("[img]a.png[/img]") << QByteArray("");
        QTest::newRow("two") << QByteArray("[img]1[/img]a[img]2[/img]b") << QByteArray("ab");
        QTest::newRow("unclosed stays") << QByteArray("a[img]b") << QByteArray("a[img]b");
        QTest::newRow("stray close stays") << QByteArray("a[/img]b") << QByteArray("a[/img]b");
        // Removing the inner "[img]x[/img]" joins "[im" and "g]y[/img]z" into "[img]y[/img]z",
        // which is again a whole reference. The expected "z" means stripping carries on until no
        // reference is left, not just one left-to-right pass.
        QTest::newRow("joined halves form a new reference")
            << QByteArray("[im[img]x[/img]g]y[/img]z") << QByteArray("z");
    }
    void stripsPictureReferences() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        // StripPictureRefs takes and returns std::string, so the row's bytes go through
        // toStdString and back before the byte-for-byte compare.
        QCOMPARE(QByteArray::fromStdString(StripPictureRefs(input.toStdString())), expected);
    }

    void splitsEmoticonRuns() {
        struct Case {
            const char* text;
            std::vector<Seg> expected;
        };
        // A run is an Emotion segment only when both [emts] and [/emts] close around it. Two
        // emoticons side by side give two segments with no empty Text between them, an unclosed
        // opener stays inside the Text around it, and empty input gives no segments at all.
        const Case cases[] = {
            {"plain", {{Seg::Text, "plain"}}},
            {"[emts]_sys_12[/emts]ok", {{Seg::Emotion, "[emts]_sys_12[/emts]"}, {Seg::Text, "ok"}}},
            {"a[emts]_sys_1", {{Seg::Text, "a[emts]_sys_1"}}},
            {"x[emts]_qx_3[/emts][emts]_fable_#007[/emts]y",
             {{Seg::Text, "x"},
              {Seg::Emotion, "[emts]_qx_3[/emts]"},
              {Seg::Emotion, "[emts]_fable_#007[/emts]"},
              {Seg::Text, "y"}}},
            {"[emts]_sys_2[/emts]tail[emts]open",
             {{Seg::Emotion, "[emts]_sys_2[/emts]"}, {Seg::Text, "tail[emts]open"}}},
            {"", {}},
        };
        // The whole vector is compared, so the count, order and kind of the segments all count.
        for (const Case& c : cases) QCOMPARE(SplitEmotionText(c.text), c.expected);
    }

    void resolvesEmoticonResources_data() {
        QTest::addColumn<QByteArray>("segment");
        QTest::addColumn<QByteArray>("path");
        // The set after the first underscore picks the folder: _sys_ maps to sys and _qx_ to vip,
        // both as .gif, and _fable_# maps to fable as .ani.
        QTest::newRow("system") << QByteArray("[emts]_sys_12[/emts]")
                                << QByteArray(":/emotions/sys/12.gif");
        QTest::newRow("member") << QByteArray("[emts]_qx_48[/emts]")
                                << QByteArray(":/emotions/vip/48.gif");
        // Only the first four digits are kept: 123456 resolves to 1234.gif.
        QTest::newRow("four digits at most")
            << QByteArray("[emts]_sys_123456[/emts]") << QByteArray(":/emotions/sys/1234.gif");
        QTest::newRow("fable") << QByteArray("[emts]_fable_#012[/emts]")
                               << QByteArray(":/emotions/fable/012.ani");
        QTest::newRow("unknown set") << QByteArray("[emts]_abc_1[/emts]") << QByteArray("");
        // A fable name with "..", a slash, or no name at all resolves to nothing, so the name can
        // never point outside the fable folder.
        QTest::newRow("fable climbing out")
            << QByteArray("[emts]_fable_#../../etc/x[/emts]") << QByteArray("");
        QTest::newRow("fable with a slash")
            << QByteArray("[emts]_fable_#a/b[/emts]") << QByteArray("");
        QTest::newRow("fable without a name")
            << QByteArray("[emts]_fable_#[/emts]") << QByteArray("");
    }
    void resolvesEmoticonResources() {
        QFETCH(QByteArray, segment);
        QFETCH(QByteArray, path);
        // An empty path column becomes an empty QString, which is how an unresolved emoticon shows
        // up.
        QCOMPARE(EmotionPath(segment.toStdString()), QString::fromLatin1(path));
    }
};

QTEST_GUILESS_MAIN(TestChatMarkup)
#include "tst_chat_markup.moc"
