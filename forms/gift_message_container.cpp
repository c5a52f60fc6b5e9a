/*
 * A frameless, translucent, always-on-top dialog that holds the gift pane's root widget, with an
 * edge resizer and a link light laid over it. Right-button releases become menuRequested, and
 * Escape is swallowed.
 */
#include "forms/gift_message_container.h"

#include "forms/edge_resize.h"
#include "forms/link_light.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

GiftMessageContainer::GiftMessageContainer(QWidget* parent) : QUI::QFramelessDialog(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Like the overlay: a frameless tool window kept above others.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setMinimumSize(280, 105);
    // The resizer is parented to the dialog, which owns and deletes it.
    new EdgeResizer(this, kResizeBorder);
    setWindowTitle(QStringLiteral("QX直播弹幕助手－礼物"));
    m_mainWidget = new QWidget(this);
    m_mainWidget->setObjectName(QStringLiteral("mainWidget"));
    m_mainWidget->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(m_mainWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_linkLight = new LinkLight(this);
}

void GiftMessageContainer::resizeEvent(QResizeEvent* event) {
    QUI::QFramelessDialog::resizeEvent(event);
    // The root widget is pinned to the window's size on every resize, so its layout always fills
    // the window.
    m_mainWidget->setFixedSize(size());
    // Over the pane, clear of the resize band.
    m_linkLight->move(width() - LinkLight::kSize - 6, 6);
    // It is raised each time so it stays above the pane's widgets.
    m_linkLight->raise();
}

void GiftMessageContainer::mouseReleaseEvent(QMouseEvent* event) {
    // Right-button releases are consumed here and never reach the dialog base.
    if (event->button() == Qt::RightButton) {
        event->accept();
        emit menuRequested();
        return;
    }
    QUI::QFramelessDialog::mouseReleaseEvent(event);
}

void GiftMessageContainer::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QUI::QFramelessDialog::keyPressEvent(event);
}
