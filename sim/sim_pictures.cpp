/*
 * Draws gift icons and portraits into QImages with antialiased shapes, deriving hues from the
 * integer argument, then encodes each as PNG bytes through toPng(). starPath() and heartPath()
 * supply two of the icon outlines.
 */
#include "sim/sim_pictures.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace {

std::string toPng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Alternates outer and inner radii over 2*points vertices, starting straight up at -pi/2 and
// stepping pi/points: 5 points give 10 vertices 36 degrees apart.
QPainterPath starPath(const QPointF& c, qreal outer, qreal inner, int points) {
    QPainterPath path;
    for (int i = 0; i < points * 2; ++i) {
        const qreal r = (i % 2) ? inner : outer;
        const qreal a = -M_PI / 2 + i * M_PI / points;
        const QPointF p(c.x() + r * qCos(a), c.y() + r * qSin(a));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

// Two cubic curves run from the bottom tip at 90% of the height to the notch at 28%. Their control
// points reach past the rect's sides and top to round the lobes.
QPainterPath heartPath(const QRectF& r) {
    QPainterPath path;
    const qreal w = r.width(), h = r.height(), x = r.x(), y = r.y();
    path.moveTo(x + w / 2, y + h * 0.9);
    path.cubicTo(x - w * 0.1, y + h * 0.5, x + w * 0.15, y - h * 0.05, x + w / 2, y + h * 0.28);
    path.cubicTo(x + w * 0.85, y - h * 0.05, x + w * 1.1, y + h * 0.5, x + w / 2, y + h * 0.9);
    return path;
}

}  // namespace

std::string DrawGiftIcon(int index) {
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The hue steps 47 degrees per index and the shape cycles every 5: index 7 gets hue 329 and
    // shape 2, the present.
    const QColor base = QColor::fromHsv((index * 47) % 360, 200, 235);
    QRadialGradient fill(QPointF(18, 16), 30);
    fill.setColorAt(0, base.lighter(160));
    fill.setColorAt(1, base.darker(130));
    p.setBrush(fill);
    p.setPen(QPen(base.darker(170), 2));
    switch (index % 5) {
        case 0:
            p.drawPath(heartPath(QRectF(4, 6, 40, 38)));
            break;
        case 1:
            p.drawPath(starPath(QPointF(24, 25), 21, 9, 5));
            break;
        case 2: {  // a wrapped present
            p.drawRoundedRect(QRectF(6, 16, 36, 28), 4, 4);
            p.setBrush(base.darker(160));
            p.drawRect(QRectF(21, 16, 6, 28));
            p.drawEllipse(QRectF(12, 6, 12, 10));
            p.drawEllipse(QRectF(24, 6, 12, 10));
            break;
        }
        case 3: {  // a diamond
            QPainterPath d;
            d.moveTo(24, 44);
            d.lineTo(4, 18);
            d.lineTo(13, 6);
            d.lineTo(35, 6);
            d.lineTo(44, 18);
            d.closeSubpath();
            p.drawPath(d);
            break;
        }
        default:
            p.drawEllipse(QRectF(5, 5, 38, 38));
            p.setBrush(Qt::white);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(14, 12, 9, 9));
            break;
    }
    // The painter is ended before encoding so that every stroke is in the saved image.
    p.end();
    return toPng(image);
}

std::string DrawPortrait(int seed) {
    QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
    // The clothing hue sits 180 degrees from the ground hue: seed 2 gives ground 166 and cloth
    // 346.
    const QColor ground = QColor::fromHsv((seed * 83) % 360, 90, 230);
    image.fill(ground);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor cloth = QColor::fromHsv((seed * 83 + 180) % 360, 170, 170);
    p.setBrush(cloth);
    p.drawEllipse(QRectF(14, 62, 68, 60));
    p.setBrush(QColor(250, 221, 196));
    p.drawEllipse(QRectF(28, 18, 40, 46));
    p.setBrush(QColor(60, 40, 30));
    // Qt angles are in sixteenths of a degree. 0 to 180 degrees is the top half of the ellipse,
    // drawn as hair over the head.
    p.drawChord(QRectF(26, 12, 44, 34), 0, 180 * 16);
    p.drawEllipse(QRectF(38, 38, 5, 5));
    p.drawEllipse(QRectF(53, 38, 5, 5));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(200, 80, 80), 2));
    // A 140-degree arc starting at 200 degrees covers the lower part of the ellipse: a smile.
    p.drawArc(QRectF(40, 44, 16, 10), 200 * 16, 140 * 16);
    p.end();
    return toPng(image);
}
