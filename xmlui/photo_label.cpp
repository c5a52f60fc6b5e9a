/*
 * Registers the label under QPhotoLabel and keeps a caption child that covers it exactly and is
 * resized with it, so caption text and alignment are drawn over the picture. setPhoto scales the
 * picture only when loading, against the size at that moment, so a later resize does not rescale
 * it.
 */
#include "xmlui/photo_label.h"

#include "xmlui/factory_registry.h"

#include <QMouseEvent>
#include <QPixmap>

QX_XMLUI_REGISTER_WIDGET(QPhotoLabel, QUI::QPhotoLabel)

namespace QUI {

QPhotoLabel::QPhotoLabel(QWidget* parent) : QLabel(parent), m_caption(new QLabel(this)) {
    m_caption->setGeometry(0, 0, width(), height());
}

void QPhotoLabel::setPhoto(const QString& path) {
    QPixmap picture(path);
    if (picture.isNull()) {
        // A missing or unreadable file sets the null pixmap, which clears any previous picture.
        setPixmap(picture);
        return;
    }
    if (m_stretch) {
        picture = picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else if (picture.width() > width() || picture.height() > height()) {
        picture = picture.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    setPixmap(picture);
}

void QPhotoLabel::setCaption(const QString& text) { m_caption->setText(text); }

void QPhotoLabel::setCaptionColor(const QString& color) {
    m_caption->setStyleSheet(QStringLiteral("color:%1").arg(color));
}

void QPhotoLabel::setCaptionAlignment(Qt::Alignment alignment) {
    m_caption->setAlignment(alignment);
}

void QPhotoLabel::setCaptionMargins(int left, int top, int right, int bottom) {
    m_caption->setContentsMargins(left, top, right, bottom);
}

void QPhotoLabel::setClickable(bool on) {
    m_clickable = on;
    setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void QPhotoLabel::OnDownLoadPhotoFinish(int error_code, QString url, QString path) {
    // Downloads for other URLs are ignored. On failure the old picture stays, but pixmapReady
    // still fires, so listeners learn that the download has ended either way.
    if (url != m_photoUrl) return;
    if (error_code == 0) setPhoto(path);
    emit pixmapReady();
}

void QPhotoLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    m_caption->setGeometry(0, 0, width(), height());
}

void QPhotoLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (m_clickable && event->button() == Qt::LeftButton) emit clicked();
    QLabel::mouseReleaseEvent(event);
}

}  // namespace QUI
