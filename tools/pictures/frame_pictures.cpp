// The dialog frame, the program's logo and icons, and the title bar buttons.

#include "tools/pictures/painting.h"

namespace pictures {
namespace {

// A speech bubble with a play mark: the program's sign.
void drawLogoGlyph(QPainter& p, const QRectF& r, const QColor& bubble, const QColor& mark) {
    // Saves the painter state so the pen and brush changed below are restored for the caller, who
    // keeps drawing on the same painter.
    p.save();
    const qreal w = r.width();
    const qreal h = r.height();
    QPainterPath path;
    // The bubble body takes the top 80% of r and leaves the lower fifth for the tail; the corner
    // radius scales with the width, so at w 14 it is about 3.6.
    const QRectF body(r.left(), r.top(), w, h * 0.80);
    path.addRoundedRect(body, w * 0.26, w * 0.26);
    QPainterPath tail;
    // The tail starts slightly above the body's bottom edge so the two shapes overlap, and
    // united() below merges them into one outline that fills without a seam.
    tail.moveTo(r.left() + w * 0.22, body.bottom() - h * 0.06);
    tail.lineTo(r.left() + w * 0.18, r.bottom());
    tail.lineTo(r.left() + w * 0.48, body.bottom() - h * 0.06);
    tail.closeSubpath();
    path = path.united(tail);
    p.setPen(Qt::NoPen);
    p.setBrush(bubble);
    p.drawPath(path);
    QPainterPath triangle;
    const QPointF c = body.center();
    // s is the play mark's half height; the triangle spans 1.8 s across and leans 0.15 s right of
    // the centre. For w 14, s is 2.66.
    const qreal s = w * 0.19;
    triangle.moveTo(c.x() - s * 0.75, c.y() - s);
    triangle.lineTo(c.x() + s * 1.05, c.y());
    triangle.lineTo(c.x() - s * 0.75, c.y() + s);
    triangle.closeSubpath();
    p.setBrush(mark);
    // Stroking the triangle with a round pen 5% of the width wide rounds its corners and grows it
    // by half the pen width on each side.
    QPen round(mark, w * 0.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(round);
    p.drawPath(triangle);
    p.restore();
}

// A rounded square in the accent gradient with the sign in white.
QImage appIcon(int size) {
    Canvas c(size, size);
    // The tile is inset 4% on each side; for size 64 it starts at 2.56 and is 58.88 wide, with a
    // corner radius of 14.08.
    const QRectF tile(size * 0.04, size * 0.04, size * 0.92, size * 0.92);
    c.painter.setPen(Qt::NoPen);
    c.painter.setBrush(verticalGradient(tile, QColor(0x3c, 0xc4, 0xf5), QColor(0x14, 0x8b, 0xd9)));
    c.painter.drawPath(roundedRect(tile, size * 0.22));
    // a soft highlight across the top half
    QLinearGradient shine(tile.topLeft(), QPointF(tile.left(), tile.center().y()));
    // The gradient runs from the tile's top to its vertical centre, so everything below gets the
    // fully transparent end.
    shine.setColorAt(0, QColor(255, 255, 255, 60));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    c.painter.setBrush(shine);
    c.painter.drawPath(roundedRect(tile, size * 0.22));
    const qreal m = size * 0.22;
    // The sign gets a margin of 22% of the size and is moved down by a further 5% of that margin;
    // at size 64 its box is 35.84 square, starting at x 14.08, y 14.78.
    drawLogoGlyph(c.painter, QRectF(m, m * 1.05, size - 2 * m, size - 2 * m), Qt::white,
                  QColor(0x1e, 0x9b, 0xd7));
    c.painter.end();
    return c.image;
}

QImage frameBackground() {
    const int size = 80;
    Canvas c(size, size);
    QPainter& p = c.painter;
    // a soft shadow in the outer five pixels
    for (int i = 0; i < 5; ++i) {
        // Ring i is drawn i pixels in. Its alpha rises from 6 at the outer edge to 30 at i 4, and
        // its radius shrinks from 8 to 4. The half-pixel offset puts each 1-pixel stroke on pixel
        // centres.
        p.setPen(QPen(QColor(0, 0, 0, 6 + i * 6), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(
            roundedRect(QRectF(i + 0.5, i + 0.5, size - 2 * i - 1, size - 2 * i - 1), 8 - i));
    }
    const QRectF body(5, 5, size - 10, size - 10);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(roundedRect(body, 4));
    // the title bar, down to y 37
    QPainterPath title;
    // The shape is 40 high but is cut by a 32-high rect, so only its top corners are rounded and
    // its lower edge is square.
    title.addRoundedRect(QRectF(5, 5, size - 10, 40), 4, 4);
    QPainterPath clip;
    clip.addRect(QRectF(5, 5, size - 10, 32));
    p.setBrush(verticalGradient(QRectF(5, 5, size - 10, 32), QColor(0x35, 0xb9, 0xef),
                                QColor(0x1f, 0xa2, 0xdc)));
    p.drawPath(title.intersected(clip));
    p.setPen(QPen(QColor(0, 0, 0, 28), 1));
    p.setBrush(Qt::NoBrush);
    // The outline is inset by half a pixel so the 1-pixel stroke falls inside the body instead of
    // straddling its edge.
    p.drawPath(roundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), 4));
    p.end();
    return c.image;
}

enum class ButtonState { Normal, Hover, Pressed };

QImage titleButton(bool close, ButtonState state) {
    Canvas c(32, 32);
    QPainter& p = c.painter;
    // Normal buttons get no background, only the white mark; hover and pressed draw a 22-pixel
    // circle centred at 16, darker or more opaque when pressed.
    if (state != ButtonState::Normal) {
        QColor back = close ? QColor(0xf0, 0x5a, 0x4a) : QColor(255, 255, 255, 56);
        if (state == ButtonState::Pressed)
            back = close ? QColor(0xd0, 0x43, 0x35) : QColor(255, 255, 255, 90);
        p.setPen(Qt::NoPen);
        p.setBrush(back);
        p.drawEllipse(QRectF(5, 5, 22, 22));
    }
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    if (close) {
        // Both cross arms run from 11.5 to 20.5 on each axis, so they meet at the canvas centre,
        // 16.
        p.drawLine(QPointF(11.5, 11.5), QPointF(20.5, 20.5));
        p.drawLine(QPointF(20.5, 11.5), QPointF(11.5, 20.5));
    } else {
        p.drawLine(QPointF(11, 16.5), QPointF(21, 16.5));
    }
    p.end();
    return c.image;
}

QImage talkIcon() {
    const int size = 32;
    Canvas c(size, size);
    drawLogoGlyph(c.painter, QRectF(2, 3, 28, 27), kBlue, Qt::white);
    c.painter.end();
    return c.image;
}

QImage menuArrow() {
    Canvas c(8, 8);
    c.painter.setPen(
        QPen(QColor(0x66, 0x66, 0x66), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A chevron pointing right, 3 pixels wide and 5 tall.
    c.painter.drawPolyline(QPolygonF({QPointF(2.5, 1.5), QPointF(5.5, 4), QPointF(2.5, 6.5)}));
    c.painter.end();
    return c.image;
}

}  // namespace

bool drawFramePictures() {
    // Each later line calls save before it reads ok, so one failed file does not stop the rest
    // from being written; ok ends false if any save failed.
    bool ok = save(frameBackground(), QStringLiteral("common/blue_box_bg.png"));
    {
        // The block ends the logo canvas's painter and frees it before the next picture is drawn.
        Canvas logo(16, 16);
        drawLogoGlyph(logo.painter, QRectF(1, 1.5, 14, 13.5), Qt::white, QColor(0x1f, 0xa2, 0xdc));
        logo.painter.end();
        ok = save(logo.image, QStringLiteral("common/icon_logo.png")) && ok;
    }
    ok = save(appIcon(64), QStringLiteral("common/qx_icon.png")) && ok;
    ok = save(talkIcon(), QStringLiteral("common/talk.png")) && ok;
    ok = save(titleButton(false, ButtonState::Normal), QStringLiteral("common/min_normal.png")) &&
         ok;
    ok = save(titleButton(false, ButtonState::Hover), QStringLiteral("common/min_hover.png")) && ok;
    ok = save(titleButton(true, ButtonState::Normal),
              QStringLiteral("common/btn_close_normal.png")) &&
         ok;
    ok =
        save(titleButton(true, ButtonState::Hover), QStringLiteral("common/btn_close_hover.png")) &&
        ok;
    ok = save(titleButton(true, ButtonState::Pressed),
              QStringLiteral("common/btn_close_click.png")) &&
         ok;
    ok = save(menuArrow(), QStringLiteral("common/menu_icon_arrow.png")) && ok;
    return ok;
}

}  // namespace pictures
