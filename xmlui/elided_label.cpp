/*
 * Keeps two texts: m_fullText, given by setFullText, and QLabel's own text, which elide() sets to
 * the part that fits the contents width. The whole text becomes the tooltip only when something
 * was cut. A new text, a resize and a font or style change each rerun elide(); those that change
 * the wanted width also call updateGeometry, so the layout asks sizeHint again. A null m_fullText
 * turns all of this off.
 */
#include "xmlui/elided_label.h"

#include "xmlui/factory_registry.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>

QX_XMLUI_REGISTER_WIDGET(QElidedLabel, QUI::QElidedLabel)

namespace QUI {

QElidedLabel::QElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void QElidedLabel::setFullText(const QString& text) {
    if (text == m_fullText) return;
    m_fullText = text;
    updateGeometry();
    elide();
}

QSize QElidedLabel::sizeHint() const {
    if (m_fullText.isNull()) return QLabel::sizeHint();  // a plain label until given a text
    const QMargins m = contentsMargins();
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(m_fullText) + m.left() + m.right() + 2 * margin(),
            QLabel::sizeHint().height()};
}

QSize QElidedLabel::minimumSizeHint() const {
    if (m_fullText.isNull()) return QLabel::minimumSizeHint();
    // One character and the ellipsis: the row may squeeze the text, never away.
    const QMargins m = contentsMargins();
    const QFontMetrics fm(font());
    // Example: for "Host" the least width is that of "H…" plus the margins; the min keeps it no
    // wider than the whole text's own hint.
    const QString least = m_fullText.left(1) + QChar(0x2026);
    return {std::min(sizeHint().width(),
                     fm.horizontalAdvance(least) + m.left() + m.right() + 2 * margin()),
            QLabel::minimumSizeHint().height()};
}

void QElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void QElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        elide();
    }
}

void QElidedLabel::elide() {
    if (m_fullText.isNull()) return;
    // contentsRect already leaves out the contents margins; margin() is QLabel's inner margin,
    // taken on both sides just as sizeHint adds it.
    const QString shown = QFontMetrics(font()).elidedText(m_fullText, Qt::ElideRight,
                                                          contentsRect().width() - 2 * margin());
    if (shown != text()) setText(shown);
    setToolTip(shown == m_fullText ? QString() : m_fullText);
}

}  // namespace QUI
