/*
 * Appends composed lines to a rich-text view through one cursor kept at the document end. Appends
 * between begin() and end() share a single edit block and a single scroll. A line count drives a
 * full clear at kMaxLines; passOver advances the same count without touching the view and marks it
 * stale, so the next real insert clears it. Pictures are added as document resources once per key
 * since the last clear, and decoded stills and drawn badges and marks are kept in capped caches.
 * restyle reapplies the font and the skin's text colour to what is already shown.
 */
#include "forms/message_view_writer.h"

#include "forms/display_filters.h"
#include "forms/latency_log.h"
#include "richview/image_properties.h"
#include "richview/rich_text_edit.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>
#include <QVector>

#include <algorithm>
#include <malloc.h>

namespace {

const QColor kNameColour(0x53, 0x9d, 0xd2);
const QColor kAccentColour(0xff, 0x8c, 0x00);
// Mid grey: readable on the dark and the light skin alike.
const QColor kMutedColour(0x9a, 0x9a, 0x9a);

// Animation is recognised only by these three suffixes, compared case-sensitively; anything else
// is treated as a still.
bool IsAnimatedPath(const QString& path) {
    return path.endsWith(QLatin1String(".gif")) || path.endsWith(QLatin1String(".ani")) ||
           path.endsWith(QLatin1String(".apng"));
}

// A minimum height lets a taller picture grow its line, but a short line never drops below
// kLineHeight.
QTextBlockFormat LineBlockFormat() {
    QTextBlockFormat block;
    block.setLineHeight(MessageViewWriter::kLineHeight, QTextBlockFormat::MinimumHeight);
    return block;
}

}  // namespace

MessageViewWriter::MessageViewWriter(QRichTextEdit* view)
    : m_view(view), m_latency(LatencyLog::Instance()) {
    m_font.setFamily(QStringLiteral("Microsoft YaHei"));
    m_font.setPixelSize(13);
    rebuildFormats();
    // The cursor's block format sets the first block's line height; clearView repeats this after
    // each clear.
    if (m_view) {
        QTextCursor c = m_view->textCursor();
        c.setBlockFormat(LineBlockFormat());
        m_view->setTextCursor(c);
    }
}

void MessageViewWriter::setFont(const QFont& font) {
    m_font = font;
    rebuildFormats();
}

void MessageViewWriter::setSkin(int skin) {
    m_skin = skin;
    rebuildFormats();
}

void MessageViewWriter::rebuildFormats() {
    // The order matches LinePiece::Colour, so format() indexes by the enum value. The body colour
    // depends on the skin, which is why setSkin rebuilds.
    const QColor colours[4] = {kNameColour, bodyColour(), kAccentColour, kMutedColour};
    for (int i = 0; i < 4; ++i) {
        m_formats[i] = QTextCharFormat();
        m_formats[i].setFont(m_font);
        m_formats[i].setForeground(colours[i]);
    }
}

const QTextCharFormat& MessageViewWriter::format(LinePiece::Colour colour) const {
    return m_formats[colour];
}

void MessageViewWriter::begin() {
    // Calling begin inside an open batch does nothing, so nested callers reuse the open block.
    if (!m_view || m_inBatch) return;
    m_cursor = QTextCursor(m_view->document());
    m_cursor.movePosition(QTextCursor::End);
    m_cursor.beginEditBlock();
    m_inBatch = true;
}

void MessageViewWriter::end() {
    if (!m_view || !m_inBatch) return;
    m_cursor.endEditBlock();
    m_inBatch = false;
    // The view scrolls once here rather than once per line.
    m_view->scrollToBottom();
}

void MessageViewWriter::appendSingleLine(const ComposedLine& line) {
    // A line only closes the batch it opened itself; inside an open batch it just joins that
    // batch.
    const bool own = !m_inBatch;
    if (own) begin();
    appendLine(line);
    if (own) end();
}

void MessageViewWriter::clearView() {
    // The open edit block is closed before the clear and a new one is opened at the new end,
    // because the old cursor points into text that no longer exists.
    const bool wasInBatch = m_inBatch;
    if (wasInBatch) m_cursor.endEditBlock();
    m_inBatch = false;
    m_view->clearAll();
    // The resources go with the cleared document, so every key must be added again, while the
    // still and badge caches survive.
    m_inDocument.clear();
    // This resets the line count that the kMaxLines check reads.
    m_lines = 0;
    m_stale = false;
    // The old lines' memory is free now; hand it back to the system instead of keeping it for
    // the next screenful (the program runs for hours beside a game).
    malloc_trim(0);
    QTextCursor c = m_view->textCursor();
    c.setBlockFormat(LineBlockFormat());
    m_view->setTextCursor(c);
    if (wasInBatch) begin();
}

void MessageViewWriter::appendLine(const ComposedLine& line) {
    if (!m_view) return;
    const bool standalone = !m_inBatch;
    if (standalone) begin();
    // After lines passed over the view holds only lines already cleared in the count; when fewer
    // lines came than announced (the filters changed in between), it is cleared all the same.
    if (m_lines >= kMaxLines || m_stale) clearView();
    // The newline goes only between lines, so the first line after a clear starts with no empty
    // block above it.
    if (m_lines > 0) m_cursor.insertText(QStringLiteral("\n"), m_formats[LinePiece::Body]);
    // m_lines restarts at each clear, while m_written and m_inserted keep counting across clears.
    ++m_lines;
    ++m_written;
    ++m_inserted;
    for (const LinePiece& piece : line.pieces) {
        switch (piece.kind) {
            case LinePiece::Text:
                m_cursor.insertText(piece.text, format(piece.colour));
                break;
            case LinePiece::Image:
                insertPicture(piece.path, piece.path, QString(), false);
                break;
            case LinePiece::IconWithTip:
                insertPicture(piece.path, piece.path, piece.text, true);
                break;
            case LinePiece::Emotion:
                insertPicture(QStringLiteral("d:") + piece.path, piece.path, QString(), false);
                break;
            case LinePiece::Badge:
                insertBadge(piece);
                break;
            case LinePiece::Mark:
                insertMark(piece);
                break;
        }
    }
    // Only lines with plainText reach the latency log, so entry and gift lines are never noted.
    if (m_latency && !line.plainText.isEmpty())
        m_latency->noteLine(line.plainText, m_view->viewport());
    if (standalone) end();
}

void MessageViewWriter::passOver() {
    if (m_lines >= kMaxLines) m_lines = 0;  // the clear this line would have made
    ++m_lines;
    ++m_written;
    m_stale = true;
}

void MessageViewWriter::insertPicture(const QString& key, const QString& path,
                                      const QString& tipSource, bool withTip) {
    // This choice depends only on the file path; an emoticon's "d:" key never changes it.
    if (IsAnimatedPath(path)) {
        // Animated pictures go through the view's pool, which tracks where they are.
        QRichTextCursor rich(m_cursor, m_view, m_view->gifPool());
        rich.setCharFormat(m_formats[LinePiece::Body]);
        if (withTip)
            rich.insertIconWithTip(key, tipSource);
        else
            rich.insertImage(key, path);
        // The rich cursor has moved past the picture, and copying it back keeps m_cursor at the
        // end.
        m_cursor = rich;
    } else {
        QTextDocument* doc = m_view->document();
        // The document is keyed by key and the cache by path, so an emoticon under its "d:" key
        // and the same file as a plain image are decoded once but added twice.
        if (!m_inDocument.contains(key)) {
            auto it = m_stills.find(path);
            if (it == m_stills.end()) {
                // A full cache is dropped whole, not trimmed. A failed decode is cached as a null
                // image and never added as a resource.
                if (m_stills.size() >= kKeptPictures) m_stills.clear();
                it = m_stills.insert(path, QImage(path));
            }
            if (!it->isNull()) doc->addResource(QTextDocument::ImageResource, QUrl(key), *it);
            m_inDocument.insert(key, true);
        }
        QTextImageFormat image;
        image.setName(key);
        image.setProperty(ImageFilePath, path);
        if (withTip) {
            image.setFont(m_font);
            if (!tipSource.isEmpty())
                image.setProperty(HoverTip, QString(QStringLiteral("来自") + tipSource));
        }
        m_cursor.insertImage(image);
    }
    // Every picture is followed by a body-coloured space that separates it from the next piece.
    m_cursor.insertText(QStringLiteral(" "), m_formats[LinePiece::Body]);
}

QImage MessageViewWriter::DrawBadge(int level, const QString& name) {
    QImage image(BadgePath(level));
    if (image.isNull()) return image;
    // The picture is converted so QPainter can draw on it, whatever format it was loaded in.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("SimSun"));
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(BadgeColor(level));
    // The name is centred in a fixed 28×18 box at the top left, whatever the picture's size.
    painter.drawText(QRect(0, 0, 28, 18), Qt::AlignCenter, name);
    return image;
}

void MessageViewWriter::insertBadge(const LinePiece& piece) {
    // The key is the name followed by the level digits, for example "abc" at level 3 gives "abc3".
    const QString key = piece.text + QString::number(piece.level);
    auto it = m_badges.find(key);
    if (it == m_badges.end()) {
        // Badge names are the viewers' own: over a long stream there is no end to them.
        if (m_badges.size() >= kKeptPictures) m_badges.clear();
        it = m_badges.insert(key, DrawBadge(piece.level, piece.text));
    }
    // A badge that failed to load is left out, but its trailing space is still inserted.
    if (!it->isNull()) insertDrawn(key, *it, QTextCharFormat::AlignNormal);
    m_cursor.insertText(QStringLiteral(" "), m_formats[LinePiece::Body]);
}

void MessageViewWriter::insertDrawn(const QString& key, const QImage& drawn,
                                    QTextCharFormat::VerticalAlignment alignment) {
    if (!m_inDocument.contains(key)) {
        m_view->document()->addResource(QTextDocument::ImageResource, QUrl(key), drawn);
        m_inDocument.insert(key, true);
    }
    QTextImageFormat image;
    image.setName(key);
    image.setWidth(drawn.width());
    image.setHeight(drawn.height());
    // For AlignNormal the alignment property is left unset.
    if (alignment != QTextCharFormat::AlignNormal) image.setVerticalAlignment(alignment);
    m_cursor.insertImage(image);
}

QImage MessageViewWriter::DrawMark(const QString& text, int pixelHeight) {
    QFont font(QStringLiteral("Microsoft YaHei"));
    // The text is 5 px shorter than the box, at least 9 px, and the box adds 6 px to the text's
    // width. For example, a height of 15 gives 10 px text.
    font.setPixelSize(std::max(9, pixelHeight - 5));
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text) + 6;
    QImage image(QSize(width, pixelHeight), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Blue for "新", orange for "首次": white text on either reads on the dark and the light skin.
    const QColor box =
        text == QStringLiteral("新") ? QColor(0x27, 0xac, 0xe5) : QColor(0xff, 0x8c, 0x00);
    painter.setPen(Qt::NoPen);
    painter.setBrush(box);
    painter.drawRoundedRect(QRectF(0, 0, width, pixelHeight), 3, 3);
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, width, pixelHeight), Qt::AlignCenter, text);
    return image;
}

// Drawn once per text and font size, then shared by every line.
void MessageViewWriter::insertMark(const LinePiece& piece) {
    // The height follows the view font, at least 13 px, so a 13 px font gives 15. Because the key
    // holds the height, a font change draws new marks rather than reusing old ones.
    const int height = std::max(13, m_font.pixelSize() + 2);
    const QString key = QStringLiteral("mark:%1:%2").arg(piece.text).arg(height);
    auto it = m_badges.find(key);
    // Marks share the badge cache.
    if (it == m_badges.end()) it = m_badges.insert(key, DrawMark(piece.text, height));
    insertDrawn(key, *it, QTextCharFormat::AlignMiddle);
    m_cursor.insertText(QStringLiteral(" "), m_formats[LinePiece::Body]);
}

void MessageViewWriter::restyle() {
    if (!m_view) return;
    rebuildFormats();
    QTextDocument* doc = m_view->document();
    // Gather first: changing a format can merge fragments under a running iterator.
    struct Run {
        int position;
        int length;
        QColor colour;
    };
    QVector<Run> runs;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Image fragments are skipped; only text runs take the new font.
            if (!fragment.isValid() || fragment.charFormat().isImageFormat()) continue;
            runs.append({fragment.position(), fragment.length(),
                         fragment.charFormat().foreground().color()});
        }
    }
    // Only pure white and pure black runs change colour. Name, accent and muted runs keep theirs,
    // because fmt leaves the foreground unset and a merge changes only the properties that are
    // set.
    const bool light = m_skin != 0;
    QTextCursor c(doc);
    c.beginEditBlock();
    for (const Run& run : runs) {
        QTextCharFormat fmt;
        fmt.setFont(m_font);
        if (light && run.colour == QColor(Qt::white)) fmt.setForeground(QColor(Qt::black));
        if (!light && run.colour == QColor(Qt::black)) fmt.setForeground(QColor(Qt::white));
        c.setPosition(run.position);
        c.setPosition(run.position + run.length, QTextCursor::KeepAnchor);
        c.mergeCharFormat(fmt);
    }
    c.endEditBlock();
    // The view's own cursor is moved to the end, so later scrolling follows the newest line.
    QTextCursor endCursor = m_view->textCursor();
    endCursor.movePosition(QTextCursor::End);
    m_view->setTextCursor(endCursor);
    m_view->scrollToBottom();
}
