/*
 * Sizes and draws the inline picture objects of a QRichTextEdit's document and remembers where
 * each one was drawn. intrinsicSize takes a size from the image format, or from the image resolved
 * from the document, and scales it down to fit the text width. drawObject takes an animation's
 * current frame from the view's pool, falls back to the document's resource and records the
 * rectangle for its position. updateHoverTip stores a scroll offset with setTipOffset, then calls
 * showTipAt, which places the tip window above the recorded rectangle.
 */
#include "richview/text_image_object.h"

#include "richview/gif_pool.h"
#include "richview/image_properties.h"
#include "richview/rich_text_edit.h"

#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

// Document resources may be stored as an image, a pixmap or encoded bytes. Bytes are decoded on
// every call, and any other type yields a null image.
QImage ResolveDocumentImage(QTextDocument* doc, const QString& name) {
    const QVariant data = doc->resource(QTextDocument::ImageResource, QUrl(name));
    if (data.metaType().id() == QMetaType::QImage) return data.value<QImage>();
    if (data.metaType().id() == QMetaType::QPixmap) return data.value<QPixmap>().toImage();
    if (data.metaType().id() == QMetaType::QByteArray) return QImage::fromData(data.toByteArray());
    return {};
}

QTextImageObject::QTextImageObject(QRichTextEdit* view, QWidget* tipWindow)
    : QObject(view), m_view(view), m_tipWindow(tipWindow) {}

qreal QTextImageObject::availableWidth(QTextDocument* doc, int posInDocument) const {
    // Twice the margin for the left and right sides. The result can go negative in a narrow view;
    // intrinsicSize clamps it to 0.
    qreal width = m_view->width() - 2 * doc->documentMargin();
    const QScrollBar* bar = m_view->verticalScrollBar();
    if (bar && bar->isVisible()) width -= bar->width();
    const QTextBlock block = doc->findBlock(posInDocument);
    width -= block.blockFormat().leftMargin();

    // Looked up without a text cursor: placing one lays the line out, which asks for this size.
    if (auto* table = qobject_cast<QTextTable*>(doc->frameAt(posInDocument))) {
        const QTextTableCellFormat cell = table->cellAt(posInDocument).format().toTableCellFormat();
        width -= cell.leftPadding() + 40 + cell.rightPadding() + 1;
        width -= table->format().leftMargin() + table->format().rightMargin();
    }
    return width;
}

QSizeF QTextImageObject::intrinsicSize(QTextDocument* doc, int posInDocument,
                                       const QTextFormat& format) {
    const QTextImageFormat image = format.toImageFormat();
    QSizeF natural;
    // Animated pictures are given both dimensions on insertion, so they take this branch and avoid
    // any decoding.
    if (image.hasProperty(QTextFormat::ImageWidth) && image.hasProperty(QTextFormat::ImageHeight)) {
        natural = QSizeF(image.width(), image.height());
    } else {
        const QImage resolved = ResolveDocumentImage(doc, image.name());
        natural = QSizeF(resolved.size());
        // One set dimension overrides the decoded size on its own, with no aspect correction at
        // this point.
        if (image.hasProperty(QTextFormat::ImageWidth)) natural.setWidth(image.width());
        if (image.hasProperty(QTextFormat::ImageHeight)) natural.setHeight(image.height());
    }
    const qreal available = availableWidth(doc, posInDocument);
    // A zero or negative width is returned unchanged, which also keeps the division below from
    // dividing by zero.
    if (natural.width() <= available || natural.width() <= 0) return natural;
    const qreal scale = qMax<qreal>(available, 0) / natural.width();
    // Scaling keeps the aspect ratio. Example: 400 x 200 with 300 available gives a scale of 0.75
    // and 300 x 150; a negative available width gives 0 x 0.
    return QSizeF(natural.width() * scale, natural.height() * scale);
}

void QTextImageObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc,
                                  int posInDocument, const QTextFormat& format) {
    const QString name = format.toImageFormat().name();
    // An animation is drawn from its view's pool (its current frame, decoded when its frames are
    // not at hand); other pictures, and an animation whose source failed, from the document.
    QPixmap pixmap;
    // currentPixmap does not advance the animation; frames move on only through the view's
    // refresh.
    if (format.property(Animated).toBool()) pixmap = m_view->gifPool()->currentPixmap(name);
    if (pixmap.isNull()) pixmap = QPixmap::fromImage(ResolveDocumentImage(doc, name));
    if (!pixmap.isNull()) {
        if (pixmap.size() != rect.size().toSize()) {
            // scaledToWidth keeps the aspect ratio, and the width never drops below 1 px.
            painter->drawPixmap(rect.topLeft(), pixmap.scaledToWidth(qMax(1, qRound(rect.width())),
                                                                     Qt::SmoothTransformation));
        } else {
            painter->drawPixmap(rect.topLeft(), pixmap);
        }
    }
    // Recorded even when nothing was drawn; the rectangle is in document coordinates, keyed by the
    // object's document position.
    m_drawnRects.insert(posInDocument, rect);
}

void QTextImageObject::setTipOffset(int position, int scrollPosition) {
    m_tipOffsets.insert(position, scrollPosition);
}

void QTextImageObject::showTipAt(int position) {
    if (!m_tipWindow) return;
    const QRectF rect = m_drawnRects.value(position);
    const auto offset = m_tipOffsets.constFind(position);
    // The tip shows only for a position that has both been drawn and been hovered with a recorded
    // scroll offset.
    if (rect.isEmpty() || offset == m_tipOffsets.cend()) return;
    // The tip goes 25 px above the picture's top edge, with y converted to viewport coordinates by
    // subtracting the stored scroll offset.
    const QPoint onView(qRound(rect.left()), qRound(rect.top()) - offset.value() - 25);
    m_tipWindow->move(m_view->viewport()->mapToGlobal(onView));
    m_tipWindow->show();
}

void QTextImageObject::clearPositions() {
    m_drawnRects.clear();
    m_tipOffsets.clear();
}
