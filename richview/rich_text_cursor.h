#pragma once
// The insertion cursor of a rich view: a text cursor that also knows its view and the view's
// animation pool, so that inserting an animated picture registers its source. A value type; get one
// from QRichTextEdit::richCursor() just before inserting.

#include <QString>
#include <QTextCursor>

#include <string>

class QGifPool;
class QRichTextEdit;

class QRichTextCursor : public QTextCursor {
public:
    QRichTextCursor() = default;
    QRichTextCursor(const QTextCursor& cursor, QRichTextEdit* view, QGifPool* pool);

    // The text cursor's own image insertion stays available (a drawn QImage with a name).
    using QTextCursor::insertImage;

    // Inserts with the view's default character format.
    void insertText(const QString& text);
    void insertText(const QString& text, const QTextCharFormat& format);

    // Inserts the picture in filePath under the resource key. Paths ending in ".gif", ".apng" or
    // ".ani" (lower case) are animated through the view's pool.
    void insertImage(const QString& key, const QString& filePath);
    // Inserts an image object exactly as given; its name must already resolve.
    void insertImage(const QTextImageFormat& format);

    // Inserts the picture whose file path is key in the cursor's current font; a non-empty source
    // gives it the hover tip "来自" + source.
    void insertIconWithTip(const QString& key, const std::string& sourceUtf8);
    void insertIconWithTip(const QString& key, const QString& source);

    QRichTextEdit* view() const { return m_view; }
    QGifPool* pool() const { return m_pool; }

private:
    void insertPicture(QTextImageFormat format, const QString& key, const QString& filePath);

    QRichTextEdit* m_view = nullptr;
    QGifPool* m_pool = nullptr;
};
