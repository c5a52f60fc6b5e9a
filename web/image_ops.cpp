#include "web/image_ops.h"

#include <QBrush>
#include <QFile>
#include <QPainter>

void ScaleToPng(const QString& source, const QString& target, int width, int height) {
    const QImage image(source);
    if (image.isNull() || image.width() == 0 || image.height() == 0) return;
    if (width <= 0 || height <= 0) return;
    QImage scaled(width, height, QImage::Format_ARGB32_Premultiplied);
    scaled.fill(Qt::transparent);
    {
        QPainter painter(&scaled);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawImage(QRect(0, 0, width, height), image);
    }
    scaled.save(target, "PNG");
}

void CircularPortrait(const QImage& image, const QString& target) {
    if (image.isNull()) return;
    QImage round(image.size(), QImage::Format_ARGB32_Premultiplied);
    round.fill(Qt::transparent);
    {
        QPainter painter(&round);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(image));  // a texture brush: the image shows through the ellipse
        painter.drawEllipse(QRectF(0, 0, image.width(), image.height()));
    }
    QFile::remove(target);
    round.save(target, "PNG");
}
