#include "web/image_ops.h"

#include <QBrush>
#include <QFile>
#include <QPainter>

void ScaleToPng(const QString& source, const QString& target, int width, int height) {
    const QImage image(source);
    if (image.isNull() || image.width() == 0 || image.height() == 0) return;
    if (width <= 0 || height <= 0) return;
    // QImage's smooth scaling averages every source pixel on a down-scale (an area filter), where
    // a painter's smooth transform samples a few of them and lets fine detail alias. Premultiplied
    // pixels, so transparent pixels lend no colour to the average.
    const QImage scaled =
        image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
            .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.convertToFormat(QImage::Format_ARGB32).save(target, "PNG");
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
