/*
 * Tests how a PageLine becomes one HTML element. RenderLineHtml escapes every text and attribute,
 * falls back to the chat kind for unknown kinds, strips unsafe characters from classes, and cuts
 * oversized lines while keeping the element whole. It also tests visibleText, how resource paths
 * map to picture URLs, how LoadPagePicture refuses any other URL, and how an ANI emoticon is
 * served as one PNG strip.
 */
#include "pagefeed/page_line.h"
#include "pagefeed/page_pictures.h"

#include <QTest>

namespace {

// Leaves kind at its default, which renders as a span. Image sets it explicitly.
PagePiece Text(const QString& text, const char* cls) {
    PagePiece p;
    p.text = text;
    p.cls = QString::fromLatin1(cls);
    return p;
}

PagePiece Image(const QString& src, const QString& alt, const char* cls) {
    PagePiece p;
    p.kind = PagePiece::Image;
    p.src = src;
    p.text = alt;
    p.cls = QString::fromLatin1(cls);
    return p;
}

}  // namespace

class TstPageLine : public QObject {
    Q_OBJECT
private slots:
    // Each line becomes a div with "qx-line qx-<kind>", data-kind and data-nick, then a span per
    // text piece and an img per picture. The characters < > & " ' are escaped as entities, and CR
    // and LF become &#13; and &#10;, so no raw line break reaches an event's data. The hostile
    // class "qx-body\" onclick=\"1" keeps its words but loses its quotes and '='.
    void rendering() {
        struct Case {
            const char* name;
            PageLine line;
            QByteArray html;
        } cases[] = {
            {"plain chat",
             {QStringLiteral("chat"),
              QStringLiteral("小明"),
              {Text(QStringLiteral("小明"), "qx-name"), Text(QStringLiteral("："), "qx-name"),
               Text(QStringLiteral("你好"), "qx-body")}},
             "<div class=\"qx-line qx-chat\" data-kind=\"chat\" data-nick=\"小明\">"
             "<span class=\"qx-name\">小明</span><span class=\"qx-name\">：</span>"
             "<span class=\"qx-body\">你好</span></div>"},
            {"script tag is text",
             {QStringLiteral("chat"),
              QStringLiteral("a"),
              {Text(QStringLiteral("<script>alert(1)</script>"), "qx-body")}},
             "<div class=\"qx-line qx-chat\" data-kind=\"chat\" data-nick=\"a\">"
             "<span class=\"qx-body\">&lt;script&gt;alert(1)&lt;/script&gt;</span></div>"},
            {"img with handler is text",
             {QStringLiteral("chat"),
              QStringLiteral("a"),
              {Text(QStringLiteral("<img src=x onerror=alert(1)>"), "qx-body")}},
             "<div class=\"qx-line qx-chat\" data-kind=\"chat\" data-nick=\"a\">"
             "<span class=\"qx-body\">&lt;img src=x onerror=alert(1)&gt;</span></div>"},
            {"quotes in a nickname stay inside the attribute",
             {QStringLiteral("entry"),
              QStringLiteral("\"x' onmouseover=\"alert(1)"),
              {Text(QStringLiteral("\"x'&"), "qx-name")}},
             "<div class=\"qx-line qx-entry\" data-kind=\"entry\" "
             "data-nick=\"&quot;x&#39; onmouseover=&quot;alert(1)\">"
             "<span class=\"qx-name\">&quot;x&#39;&amp;</span></div>"},
            {"line breaks cannot end the event's data",
             {QStringLiteral("chat"),
              QStringLiteral("a\nb"),
              {Text(QStringLiteral("1\r\ndata: x\n\n"), "qx-body")}},
             "<div class=\"qx-line qx-chat\" data-kind=\"chat\" data-nick=\"a&#10;b\">"
             "<span class=\"qx-body\">1&#13;&#10;data: x&#10;&#10;</span></div>"},
            {"unknown kind and hostile class are tamed",
             {QStringLiteral("x\" onclick=\"1"),
              QString(),
              {Text(QStringLiteral("t"), "qx-body\" onclick=\"1")}},
             "<div class=\"qx-line qx-chat\" data-kind=\"chat\" data-nick=\"\">"
             "<span class=\"qx-body onclick1\">t</span></div>"},
            {"pictures with alt texts",
             {QStringLiteral("gift"),
              QStringLiteral("b"),
              {Image(QStringLiteral("pic/c/7.png"), QStringLiteral("<火箭>"), "qx-gift"),
               Image(QStringLiteral("pic/r/x.png\" onerror=\"1"), QStringLiteral("a"), "qx-icon")}},
             "<div class=\"qx-line qx-gift\" data-kind=\"gift\" data-nick=\"b\">"
             "<img class=\"qx-gift\" src=\"pic/c/7.png\" alt=\"&lt;火箭&gt;\">"
             "<img class=\"qx-icon\" src=\"pic/r/x.png&quot; onerror=&quot;1\" alt=\"a\"></div>"},
        };
        // Output must match byte for byte, including attribute order.
        for (const Case& c : cases) QVERIFY2(RenderLineHtml(c.line) == c.html, c.name);
    }

    // A line of thousands of pictures, a huge text run or nickname stays within its bound and
    // still ends as a whole element.
    void hugeLinesAreCut() {
        // Stresses the cut with a 10000-character nickname and 5000 images. longText's 100000 '<'
        // each grow to four bytes once escaped.
        PageLine many{QStringLiteral("chat"), QString(10000, QLatin1Char('n')), {}};
        for (int i = 0; i < 5000; ++i)
            many.pieces.append(Image(QStringLiteral("pic/r/emotions/sys/1.gif"),
                                     QStringLiteral("表情"), "qx-emo"));
        PageLine longText{QStringLiteral("entry"),
                          QStringLiteral("n"),
                          {Text(QStringLiteral("a"), "qx-name"),
                           Text(QString(100000, QLatin1Char('<')), "qx-accent")}};
        // Both lines stay within kMaxLineHtml, end with the ellipsis span and closing div, and
        // hold no newline.
        for (const PageLine& line : {many, longText}) {
            const QByteArray html = RenderLineHtml(line);
            QVERIFY(html.size() <= kMaxLineHtml);
            QVERIFY(html.endsWith("<span class=\"qx-body\">…</span></div>"));
            QVERIFY(!html.contains('\n'));
        }
        // The nickname is cut to kMaxNickChars characters inside data-nick.
        const QByteArray nick = "data-nick=\"" + QByteArray(kMaxNickChars, 'n') + "\">";
        QVERIFY(RenderLineHtml(many).contains(nick));
        // Pieces before the cut survive unchanged.
        QVERIFY(RenderLineHtml(longText).contains("<span class=\"qx-name\">a</span>"));
    }

    void visibleTextIsTheTextRuns() {
        PageLine line{
            QStringLiteral("chat"),
            QStringLiteral("n"),
            {Image(QStringLiteral("pic/r/a.png"), QStringLiteral("alt"), "qx-icon"),
             Text(QStringLiteral("n"), "qx-name"), Text(QStringLiteral("：hi"), "qx-body")}};
        // Only text pieces count. The image's alt text "alt" is left out.
        QCOMPARE(line.visibleText(), QStringLiteral("n：hi"));
    }

    // Only the program's own pictures get a URL, and only those URLs are served.
    void pictureUrls() {
        // Resources under assistant/ and emotions/sys/ map to "pic/r/" plus the rest of the path.
        // A fable .ani maps to "pic/a/<name>.png". Paths with "..", other folders and non-resource
        // paths give an empty URL.
        struct Case {
            QString path;
            QString url;
        } cases[] = {
            {QStringLiteral(":/assistant/wealth/12@2x.png"),
             QStringLiteral("pic/r/assistant/wealth/12@2x.png")},
            {QStringLiteral(":/emotions/sys/3.gif"), QStringLiteral("pic/r/emotions/sys/3.gif")},
            {QStringLiteral(":/emotions/fable/001.ani"), QStringLiteral("pic/a/001.png")},
            {QStringLiteral(":/emotions/fable/../x.ani"), QString()},
            {QStringLiteral(":/assistant/../qform/x.png"), QString()},
            {QStringLiteral(":/qform/login.xml"), QString()},
            {QStringLiteral("/etc/passwd"), QString()},
        };
        for (const Case& c : cases) QCOMPARE(PictureUrl(c.path), c.url);

        // The serving side refuses ".." segments, other folders, a non-numeric name under c/ (as
        // in "12a.png"), unknown names and unknown prefixes.
        const char* refused[] = {"r/../../etc/passwd",
                                 "r/assistant/../qform/x.png",
                                 "r/qform/login.xml",
                                 "c/../x.png",
                                 "c/12a.png",
                                 "a/../x.png",
                                 "a/nosuch.png",
                                 "r/assistant/nosuch.png",
                                 "x"};
        for (const char* r : refused) QVERIFY2(!LoadPagePicture(r), r);
    }

    // An ANI emoticon becomes a PNG strip of all its frames, made once.
    void aniBecomesAStrip() {
        const auto info = AniStripInfo(QStringLiteral(":/emotions/fable/001.ani"));
        QVERIFY(info);
        QVERIFY(info->frames > 1);
        const auto picture = LoadPagePicture("a/001.png");
        QVERIFY(picture);
        QCOMPARE(picture->contentType, QByteArray("image/png"));
        QImage strip;
        QVERIFY(strip.loadFromData(picture->bytes, "PNG"));
        // Frames sit side by side, so the width is frameWidth × frames and the height is one
        // frame.
        QCOMPARE(strip.size(), QSize(info->frameWidth * info->frames, info->frameHeight));
        // Plain resources are served too.
        QVERIFY(LoadPagePicture("r/emotions/sys/1.gif"));
    }
};

QTEST_GUILESS_MAIN(TstPageLine)
#include "tst_page_line.moc"
