/*
 * Draws the activity history as a small filled line picture, then turns it into tooltip HTML: the
 * picture is PNG-encoded in memory and embedded as a base64 data URL beside the peak's text.
 */
#include "forms/activity_sparkline.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

QImage DrawSparkline(const QList<int>& points, QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (points.isEmpty() || size.isEmpty()) return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Values scale to the highest point, which is at least 1, so an all-zero history divides
    // safely and lies on the base line.
    const int top = std::max(1, *std::max_element(points.begin(), points.end()));
    const qreal w = size.width() - 2;
    // There is a 1-pixel inset: at 180×40, x runs from 1 to 179, a point equal to top sits at y 1
    // and a zero sits at y 38.
    const qreal h = size.height() - 3;
    const qreal step = points.size() > 1 ? w / (points.size() - 1) : 0;
    QPainterPath line;
    for (int i = 0; i < points.size(); ++i) {
        const QPointF at(1 + i * step, 1 + h - h * points[i] / top);
        if (i == 0)
            line.moveTo(at);
        else
            line.lineTo(at);
    }
    // The area is the line closed down to the base line and filled faintly; the line is stroked
    // over it afterwards.
    QPainterPath area = line;
    area.lineTo(1 + (points.size() - 1) * step, 1 + h);
    area.lineTo(1, 1 + h);
    area.closeSubpath();
    QColor fill = colour;
    fill.setAlpha(70);
    p.fillPath(area, fill);
    p.setPen(QPen(colour, 1.5));
    p.drawPath(line);
    return image;
}

QString ActivityTooltipHtml(const QList<int>& points, int peak) {
    const QImage image = DrawSparkline(points, QSize(180, 40), QColor(0x27, 0xac, 0xe5));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The img width and height attributes match the 180×40 size drawn here.
    image.save(&buffer, "PNG");
    return QStringLiteral(
               "<div>最近10分钟</div><img src=\"data:image/png;base64,%1\" width=\"180\" "
               "height=\"40\"><div>本场峰值：%2</div>")
        .arg(QString::fromLatin1(png.toBase64()), ActivityText(peak));
}

QString ActivityText(int perMinute) { return QStringLiteral("%1条/分").arg(perMinute); }
