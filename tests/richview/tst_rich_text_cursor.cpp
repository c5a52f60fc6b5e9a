/*
 * Tests QRichTextCursor's insertion of pictures and text into a QRichTextEdit. An animated file
 * becomes a picture whose format carries ImageFilePath, Animated and the frame size, with an entry
 * in the view's gif pool and HasAnimation on its block. Still pictures and drawn images go in as
 * document resources and are read back with ResolveDocumentImage. The tests also check that sizes
 * are laid out from what an earlier decode learnt, how wide pictures are scaled to the column by
 * the image object's intrinsicSize, icons with hover tips, and text formats.
 */
#include "richview/frame_cache.h"
#include "richview/gif_pool.h"
#include "richview/image_properties.h"
#include "richview/rich_text_edit.h"
#include "richview/text_image_object.h"
#include "tests/richview/ani_fixture.h"

#include <QAbstractTextDocumentLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

namespace {

// The image formats of the document's pictures, in order.
QList<QTextImageFormat> Pictures(QTextDocument* doc) {
    // Each picture is one character, so a fragment of several identical pictures has a length
    // above 1 and adds one format per picture.
    QList<QTextImageFormat> out;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat()) continue;
            // Two adjacent copies of the same picture share one fragment of length 2 and give two
            // entries.
            for (int i = 0; i < fragment.length(); ++i)
                out.append(fragment.charFormat().toImageFormat());
        }
    return out;
}

// Returns an empty string when the image cannot be saved, so later lookups find nothing.
QString WritePng(const QString& dir, const QString& name, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString path = QDir(dir).filePath(name);
    // The format is given because a ".GIF" name must still hold a picture Qt reads.
    return image.save(path, "PNG") ? path : QString();
}

}  // namespace

class TestRichTextCursor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void sameAnimatedFileTwiceSharesOneEntry();
    void missingAnimationShowsThePlaceholder();
    void decodedOnceLaidOutWithoutDecoding();
    void stillPictures_data();
    void stillPictures();
    void iconWithTip_data();
    void iconWithTip();
    void textFormats();
    void formatIsInsertedAsGiven();

private:
    QTemporaryDir m_dir;
};

void TestRichTextCursor::sameAnimatedFileTwiceSharesOneEntry() {
    AniRecipe recipe;
    recipe.frames = 3;
    recipe.frameWidth = 30;
    recipe.frameHeight = 26;
    recipe.delays = {100, 100, 100};
    const QString file = WriteFile(m_dir.path(), QStringLiteral("twice.ani"), MakeAni(recipe));
    // The key differs from the file path, which shows that the format's name and its ImageFilePath
    // are stored separately.
    const QString key = QStringLiteral("d:") + file;
    QRichTextEdit view;
    view.richCursor().insertImage(key, file);
    view.richCursor().insertText(QStringLiteral(" and "));
    view.richCursor().insertImage(key, file);

    // Inserting the same key twice adds one pool entry, not two.
    QCOMPARE(view.gifPool()->count(), 1);
    const QList<QTextImageFormat> pictures = Pictures(view.document());
    QCOMPARE(pictures.size(), 2);
    for (const QTextImageFormat& format : pictures) {
        QCOMPARE(format.name(), key);
        QCOMPARE(format.property(ImageFilePath).toString(), file);
        QVERIFY(format.property(Animated).toBool());
        // The size comes from the 30 x 26 frames, not from any size the caller gave.
        QCOMPARE(QSizeF(format.width(), format.height()), QSizeF(30, 26));
    }
    QVERIFY(view.document()->firstBlock().blockFormat().hasProperty(HasAnimation));
    // Drawn from the pool's current frame, not from a copy in the document.
    QCOMPARE(view.gifPool()->currentPixmap(key).size(), QSize(30, 26));
}

void TestRichTextCursor::missingAnimationShowsThePlaceholder() {
    QRichTextEdit view;
    const QString missing = m_dir.filePath(QStringLiteral("missing.gif"));
    view.richCursor().insertImage(QStringLiteral("k"), missing);
    // A missing file adds no pool entry, but the document still gets an animated picture in its
    // place.
    QCOMPARE(view.gifPool()->count(), 0);
    const QList<QTextImageFormat> pictures = Pictures(view.document());
    QCOMPARE(pictures.size(), 1);
    QVERIFY(pictures.first().property(Animated).toBool());
    // The placeholder is registered as the (empty) picture: the document asks nobody else.
    const QVariant resource =
        view.document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("k")));
    // The resource is a QImage, though a null one.
    QCOMPARE(resource.metaType().id(), int(QMetaType::QImage));
    QVERIFY(resource.value<QImage>().isNull());
}

// A line's animations are laid out from what was learnt when they were first decoded: after their
// frames left the cache, inserting them again reads nothing (here the source is even gone);
// drawing decodes the frames again.
void TestRichTextCursor::decodedOnceLaidOutWithoutDecoding() {
    AniRecipe recipe;
    recipe.frames = 2;
    recipe.frameWidth = 24;
    recipe.frameHeight = 28;
    recipe.delays = {100, 100};
    const QByteArray bytes = MakeAni(recipe);
    const QString file = WriteFile(m_dir.path(), QStringLiteral("once.ani"), bytes);
    const QString key = QStringLiteral("d:") + file;
    {
        // The first view decodes the file once; it is destroyed at the end of this scope.
        QRichTextEdit first;
        first.richCursor().insertImage(key, file);
        QCOMPARE(first.gifPool()->count(), 1);
    }
    // With the frames gone from the cache and the file deleted, the second insertion can rely only
    // on what the first decode recorded.
    GlobalFrameCache().clear();
    QVERIFY(QFile::remove(file));

    QRichTextEdit view;
    view.resize(200, 100);
    view.richCursor().insertImage(key, file);
    QCOMPARE(view.gifPool()->count(), 1);
    const QTextImageFormat format = Pictures(view.document()).value(0);
    QCOMPARE(QSizeF(format.width(), format.height()), QSizeF(24, 28));
    // The cache is still empty, so the insertion decoded nothing.
    QVERIFY(!GlobalFrameCache().contains(file));

    // The file is written back so that painting can decode it.
    WriteFile(m_dir.path(), QStringLiteral("once.ani"), bytes);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // repaint paints at once, which decodes the frames into the cache again.
    view.repaint();
    QVERIFY(GlobalFrameCache().contains(file));
    QCOMPARE(view.gifPool()->currentPixmap(key).size(), QSize(24, 28));
}

void TestRichTextCursor::stillPictures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("natural");
    QTest::addColumn<bool>("scaled");
    QTest::newRow("narrow picture at its natural size") << "narrow.png" << QSize(40, 20) << false;
    QTest::newRow("wide picture scaled to the column") << "wide.png" << QSize(900, 60) << true;
    // The file holds a PNG under a ".GIF" name; the test expects it to be treated as a still
    // picture, with no pool entry.
    QTest::newRow("upper-case .GIF is a still picture") << "still.GIF" << QSize(20, 20) << false;
}

void TestRichTextCursor::stillPictures() {
    QFETCH(QString, name);
    QFETCH(QSize, natural);
    QFETCH(bool, scaled);
    const QString file = WritePng(m_dir.path(), name, natural);
    QRichTextEdit view;
    view.resize(300, 200);
    view.richCursor().insertImage(file, file);
    QCOMPARE(view.gifPool()->count(), 0);
    const QTextImageFormat format = Pictures(view.document()).value(0);
    QVERIFY(!format.property(Animated).toBool());
    // The resolved image keeps its natural size whatever size the layout draws it at.
    QCOMPARE(ResolveDocumentImage(view.document(), file).size(), natural);

    const QSizeF size = view.imageObject()->intrinsicSize(view.document(), 0, format);
    // The column is the view's width less the document margin on both sides.
    const qreal column = 300 - 2 * view.document()->documentMargin();
    if (scaled) {
        QVERIFY(size.width() <= column);
        QVERIFY(size.width() > column - 20);  // the scroll bar may take its share
        // The height keeps the aspect ratio: a 900 x 60 picture drawn 280 wide is 280 x 60 / 900 ≈
        // 18.7 high, which rounds to 19.
        QCOMPARE(qRound(size.height()), qRound(size.width() * natural.height() / natural.width()));
    } else {
        QCOMPARE(size, QSizeF(natural));
    }
}

void TestRichTextCursor::iconWithTip_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("tip");
    QTest::newRow("source") << QStringLiteral("手机VIP") << QStringLiteral("来自手机VIP");
    // An empty source adds no HoverTip property at all, rather than an empty tip.
    QTest::newRow("empty source: no tip") << QString() << QString();
}

void TestRichTextCursor::iconWithTip() {
    QFETCH(QString, source);
    QFETCH(QString, tip);
    const QString icon = WritePng(m_dir.path(), QStringLiteral("icon.png"), QSize(16, 16));
    QRichTextEdit view;
    QRichTextCursor cursor = view.richCursor();
    QTextCharFormat big;
    big.setFontPointSize(21);
    // The icon takes the cursor's 21-point format, so it is sized like the text around it.
    cursor.setCharFormat(big);
    cursor.insertIconWithTip(icon, source.toStdString());
    const QTextImageFormat format = Pictures(view.document()).value(0);
    QCOMPARE(format.name(), icon);
    QCOMPARE(format.hasProperty(HoverTip), !tip.isEmpty());
    QCOMPARE(format.property(HoverTip).toString(), tip);
    QCOMPARE(format.fontPointSize(), 21.0);
}

void TestRichTextCursor::textFormats() {
    QRichTextEdit view;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // Text inserted without a format takes the view's default, here bold.
    view.setDefaultCharFormat(bold);
    QTextCharFormat red;
    red.setForeground(Qt::red);
    QRichTextCursor cursor = view.richCursor();
    cursor.insertText(QStringLiteral("plain"));
    cursor.insertText(QStringLiteral("red"), red);
    QCOMPARE(view.toPlainText(), QStringLiteral("plainred"));
    QTextCursor probe(view.document());
    // Position 2 reads the character before it, the "l" of "plain"; position 7 reads the "e" of
    // "red", index 6.
    probe.setPosition(2);
    QCOMPARE(probe.charFormat().fontWeight(), int(QFont::Bold));
    probe.setPosition(7);
    QCOMPARE(probe.charFormat().foreground().color(), QColor(Qt::red));
    QCOMPARE(cursor.view(), &view);
    QCOMPARE(cursor.pool(), view.gifPool());
}

void TestRichTextCursor::formatIsInsertedAsGiven() {
    QRichTextEdit view;
    QTextImageFormat format;
    format.setName(QStringLiteral("drawn"));
    format.setWidth(28);
    format.setHeight(18);
    view.richCursor().insertImage(format);
    // The format is inserted unchanged, and without a file it adds nothing to the pool.
    QCOMPARE(Pictures(view.document()).value(0), format);
    QCOMPARE(view.gifPool()->count(), 0);
    // A drawn picture goes in through the text cursor's own image insertion.
    QImage badge(28, 18, QImage::Format_ARGB32);
    badge.fill(Qt::blue);
    // The image is registered under "badge7", which the document then resolves to a 28 x 18
    // picture.
    view.richCursor().insertImage(badge, QStringLiteral("badge7"));
    QCOMPARE(ResolveDocumentImage(view.document(), QStringLiteral("badge7")).size(), QSize(28, 18));
}

QTEST_MAIN(TestRichTextCursor)
#include "tst_rich_text_cursor.moc"
