/*
 * Tracks a left-button drag in global coordinates and moves the dialog by each step of cursor
 * travel.
 */
#include "xmlui/frameless_dialog.h"

#include <QMouseEvent>

namespace QUI {

QFramelessDialog::QFramelessDialog(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint) {}

void QFramelessDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Global coordinates, because local ones shift with the dialog as it moves.
        m_dragAnchor = event->globalPosition().toPoint();
        m_dragging = true;
    }
}

void QFramelessDialog::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) return;
    const QPoint now = event->globalPosition().toPoint();
    move(pos() + (now - m_dragAnchor));
    m_dragAnchor = now;
}

// The release of any button ends the drag.
void QFramelessDialog::mouseReleaseEvent(QMouseEvent*) { m_dragging = false; }

}  // namespace QUI
