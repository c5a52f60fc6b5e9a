/*
 * Wraps QTextCursor so that every picture insertion also registers its source. All picture inserts
 * pass through insertPicture, which picks one of three routes. Animated file types go to the
 * view's pool, take their size from its frames and mark their paragraph with HasAnimation so the
 * view's refresh looks at it. Still pictures are cached by the view when the cursor writes into
 * the view's own document, and are otherwise loaded straight into the cursor's document.
 */
#include "richview/rich_text_cursor.h"

#include "richview/gif_pool.h"
#include "richview/image_properties.h"
#include "richview/rich_text_edit.h"

#include <QImage>
#include <QTextDocument>
#include <QUrl>

namespace {

bool IsAnimatedPath(const QString& path) {
    // Case-sensitive on purpose: ".GIF" is drawn as a still picture.
    return path.endsWith(QLatin1String(".gif")) || path.endsWith(QLatin1String(".apng")) ||
           path.endsWith(QLatin1String(".ani"));
}

}  // namespace

QRichTextCursor::QRichTextCursor(const QTextCursor& cursor, QRichTextEdit* view, QGifPool* pool)
    : QTextCursor(cursor), m_view(view), m_pool(pool) {}

void QRichTextCursor::insertText(const QString& text) {
    // Without a view the text gets an empty QTextCharFormat, not the format under the cursor.
    QTextCursor::insertText(text, m_view ? m_view->defaultCharFormat() : QTextCharFormat());
}

void QRichTextCursor::insertText(const QString& text, const QTextCharFormat& format) {
    QTextCursor::insertText(text, format);
}

void QRichTextCursor::insertImage(const QString& key, const QString& filePath) {
    insertPicture(QTextImageFormat(), key, filePath);
}

void QRichTextCursor::insertImage(const QTextImageFormat& format) {
    QTextCursor::insertImage(format);
}

// The byte string is decoded as UTF-8 using its explicit length, so embedded zero bytes are kept.
void QRichTextCursor::insertIconWithTip(const QString& key, const std::string& sourceUtf8) {
    insertIconWithTip(key, QString::fromUtf8(sourceUtf8.data(), qsizetype(sourceUtf8.size())));
}

void QRichTextCursor::insertIconWithTip(const QString& key, const QString& source) {
    QTextImageFormat format;
    // Copying the font lets the icon's inline object sit in the text it is inserted into.
    format.setFont(charFormat().font());
    if (!source.isEmpty()) format.setProperty(HoverTip, QString(QStringLiteral("来自") + source));
    // The key doubles as the file path, so icons are looked up and loaded by their path.
    insertPicture(format, key, key);
}

void QRichTextCursor::insertPicture(QTextImageFormat format, const QString& key,
                                    const QString& filePath) {
    QTextDocument* doc = document();
    if (!doc) return;
    // format is a copy taken by value, so setting the name and the path never touches the caller's
    // format.
    format.setName(key);
    format.setProperty(ImageFilePath, filePath);

    if (IsAnimatedPath(filePath) && m_pool) {
        m_pool->addFile(key, filePath);
        // Checked after addFile because addFile silently refuses an invalid source and keeps an
        // existing entry.
        if (m_pool->contains(key)) {
            // Drawn from the pool's current frame; laid out by its size, which is remembered, so
            // a line whose pictures were decoded before costs no decoding until it is drawn.
            const QSize size = m_pool->frameSize(key);
            // Setting both width and height lets QTextImageObject::intrinsicSize use them directly
            // without resolving the image.
            format.setWidth(size.width());
            format.setHeight(size.height());
        } else {
            // A missing or broken source leaves the pool's placeholder, an empty picture.
            const QImage frame = m_pool->frameImage(key);
            format.setWidth(frame.width());
            format.setHeight(frame.height());
            // The placeholder is stored as a document resource, and drawObject falls back to it
            // when the pool has no frame for the key.
            doc->addResource(QTextDocument::ImageResource, QUrl(key), frame);
        }
        format.setProperty(Animated, true);
        QTextBlockFormat block = blockFormat();
        // The block format is written only once per paragraph, not again for each further animated
        // picture.
        if (!block.hasProperty(HasAnimation)) {
            block.setProperty(HasAnimation, 1);
            setBlockFormat(block);
        }
    } else if (m_view && m_view->document() == doc) {
        m_view->registerStillImage(key, filePath);
    } else {
        const QImage still(filePath);
        // When the file does not load, no resource is added, but the picture object is still
        // inserted below.
        if (!still.isNull()) doc->addResource(QTextDocument::ImageResource, QUrl(key), still);
    }
    QTextCursor::insertImage(format);
}
