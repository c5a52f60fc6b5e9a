#include "xmlui/clicked_label.h"

#include "xmlui/factory_registry.h"

#include <QMouseEvent>

QX_XMLUI_REGISTER_WIDGET(QClickedLabel, QUI::QClickedLabel)

namespace QUI {

QClickedLabel::QClickedLabel(QWidget* parent) : QLabel(parent) { setFocusPolicy(Qt::ClickFocus); }

void QClickedLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_pressed = true;
    QLabel::mousePressEvent(event);
    // The label is a button of sorts: its press must not start a drag of the window below it.
    event->accept();
}

void QClickedLabel::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        m_pressed = QRect(0, 0, width(), height()).contains(event->position().toPoint());
    }
    QLabel::mouseMoveEvent(event);
}

void QClickedLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (m_pressed) {
        m_pressed = false;
        emit clicked();
    }
    QLabel::mouseReleaseEvent(event);
    event->accept();
}

}  // namespace QUI
