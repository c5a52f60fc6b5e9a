// Icons drawn before a viewer's name: where the viewer watches from, and the game VIP mark.

#include "tools/pictures/painting.h"

namespace pictures {
namespace {

// A 16-pixel rounded square inset by half a pixel and filled top to bottom with the two colours.
// The canvas painter is ended, so callers open their own painter on the returned image.
QImage tile(const QColor& top, const QColor& bottom) {
    Canvas c(16, 16);
    c.painter.setPen(Qt::NoPen);
    c.painter.setBrush(verticalGradient(QRectF(0, 0, 16, 16), top, bottom));
    c.painter.drawPath(roundedRect(QRectF(0.5, 0.5, 15, 15), 3.5));
    c.painter.end();
    return c.image;
}

// A phone outline centred on x 8; notch true marks its top with a small bar, and false draws a
// button dot near the bottom.
void drawPhone(QPainter& p, bool notch) {
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(roundedRect(QRectF(5, 2.6, 6, 10.8), 1.4));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    if (notch) {
        p.drawPath(roundedRect(QRectF(6.8, 3.4, 2.4, 0.9), 0.45));
    } else {
        p.drawEllipse(QPointF(8, 11.7), 0.7, 0.7);
    }
}

QImage androidIcon() {
    QImage image = tile(QColor(0x8c, 0xd1, 0x5e), QColor(0x5c, 0xb0, 0x3a));
    // A new painter starts without the canvas's render hints, so antialiasing is set again here
    // and in the icons below.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawPhone(p, false);
    p.end();
    return image;
}

QImage iosIcon() {
    QImage image = tile(QColor(0x5d, 0x6a, 0x78), QColor(0x33, 0x3c, 0x46));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawPhone(p, true);
    p.end();
    return image;
}

QImage webIcon() {
    QImage image = tile(QColor(0x52, 0xa8, 0xf2), QColor(0x23, 0x7d, 0xd8));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.1));
    p.setBrush(Qt::NoBrush);
    const QRectF globe(3, 3, 10, 10);
    p.drawEllipse(globe);
    // The narrower ellipse and the line at y 8 add a meridian and an equator inside the 10-pixel
    // globe.
    p.drawEllipse(QRectF(5.7, 3, 4.6, 10));
    p.drawLine(QPointF(3.2, 8), QPointF(12.8, 8));
    p.end();
    return image;
}

void drawGamepad(QPainter& p, const QColor& body, const QColor& marks) {
    QPainterPath pad;
    pad.addRoundedRect(QRectF(2, 5, 12, 7), 3.5, 3.5);
    pad.addEllipse(QRectF(2, 8, 4.5, 5));
    pad.addEllipse(QRectF(9.5, 8, 4.5, 5));
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    // simplified() merges the body and the two grips into one outline; left as overlapping
    // subpaths, the path's default odd-even fill would leave the overlaps empty.
    p.drawPath(pad.simplified());
    p.setBrush(marks);
    // The two bars cross at (5.6, 8.45) to form the direction pad, and the two dots on the right
    // are the buttons.
    p.drawRect(QRectF(4, 7.9, 3.2, 1.1));
    p.drawRect(QRectF(5.05, 6.85, 1.1, 3.2));
    p.drawEllipse(QPointF(10.6, 7.8), 0.75, 0.75);
    p.drawEllipse(QPointF(12, 9.2), 0.75, 0.75);
}

QImage gameIcon(bool vip) {
    QImage image = vip ? tile(QColor(0xff, 0xd2, 0x4d), QColor(0xf0, 0x9a, 0x12))
                       : tile(QColor(0xa9, 0xb8, 0xc8), QColor(0x80, 0x92, 0xa6));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The marks use the tile's bottom colour so they read as cut out of the white pad.
    drawGamepad(p, Qt::white, vip ? QColor(0xf0, 0x9a, 0x12) : QColor(0x80, 0x92, 0xa6));
    if (vip) {
        // a small crown above the pad
        QPainterPath crown;
        // The crown spans y 1.2 to 4.4, above the pad, which starts at y 5.
        crown.moveTo(5.2, 4.4);
        crown.lineTo(5.6, 1.6);
        crown.lineTo(7, 3);
        crown.lineTo(8, 1.2);
        crown.lineTo(9, 3);
        crown.lineTo(10.4, 1.6);
        crown.lineTo(10.8, 4.4);
        crown.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(crown);
    }
    p.end();
    return image;
}

}  // namespace

bool drawIconPictures() {
    // save runs before ok is read, so every icon is attempted even after an earlier failure.
    bool ok = save(androidIcon(), QStringLiteral("assistant/android.png"));
    ok = save(iosIcon(), QStringLiteral("assistant/ios.png")) && ok;
    ok = save(webIcon(), QStringLiteral("assistant/web.png")) && ok;
    ok = save(gameIcon(true), QStringLiteral("assistant/vip_icon.png")) && ok;
    ok = save(gameIcon(false), QStringLiteral("assistant/no_vip_icon.png")) && ok;
    return ok;
}

}  // namespace pictures
