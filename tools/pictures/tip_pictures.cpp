// The two 280 x 480 pages of the new-user tip: how to move the overlay, and how to resize it.
// The lower part of each page stays free for the page's buttons.

#include "tools/pictures/painting.h"

#include <cmath>

namespace pictures {
namespace {

const int kWidth = 280;
const int kHeight = 480;

// Near-opaque black fill (alpha 215 of 255) across the whole page.
void drawBackground(QPainter& p) { p.fillRect(QRect(0, 0, kWidth, kHeight), QColor(0, 0, 0, 215)); }

// An arrow along the line a-b with a filled head at b.
void drawArrow(QPainter& p, QPointF a, QPointF b, const QColor& color, qreal width, bool dashed,
               qreal head = 7) {
    // Saving and restoring the painter keeps this pen and brush from leaking into the caller's
    // later drawing.
    p.save();
    QPen pen(color, width, dashed ? Qt::DashLine : Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QLineF line(a, b);
    const QPointF unit = (b - a) / line.length();
    p.setPen(pen);
    // The shaft stops 0.8 × head short of b, which is inside the triangle, so the round cap is
    // hidden under the filled head. With head 9 the shaft ends 7.2 px before b.
    p.drawLine(a, b - unit * head * 0.8);
    // The perpendicular sets the head's width: the base is 2 × 0.6 × head wide and head deep, so
    // head 9 gives a triangle 10.8 wide and 9 deep.
    const QPointF normal(-unit.y(), unit.x());
    QPainterPath tip;
    tip.moveTo(b);
    tip.lineTo(b - unit * head + normal * head * 0.6);
    tip.lineTo(b - unit * head - normal * head * 0.6);
    tip.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(tip);
    p.restore();
}

// A small sketch of the overlay: frame, name bar, chat lines.
void drawWindowSketch(QPainter& p, const QRectF& r, const QColor& accent, qreal emphasis) {
    p.save();
    // emphasis scales the alpha of every part, so 0.55 gives a frame pen of alpha 110 and a fill
    // of alpha 14 for the fainter sketch.
    p.setPen(QPen(QColor(255, 255, 255, int(200 * emphasis)), 1.4));
    p.setBrush(QColor(255, 255, 255, int(26 * emphasis)));
    p.drawPath(roundedRect(r, 4));
    // The bar is 12% of the sketch height, but never under 8 px; a 104-high sketch gets 12.48.
    const qreal bar = qMax<qreal>(8, r.height() * 0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, int(60 * emphasis)));
    p.drawPath(roundedRect(QRectF(r.left() + 5, r.top() + 5, r.width() * 0.38, bar * 0.5), 2));
    p.setBrush(accent);
    p.drawPath(roundedRect(
        QRectF(r.right() - 5 - r.width() * 0.2, r.top() + 5, r.width() * 0.2, bar * 0.5), 2));
    // For a 104-high sketch at top 214, lines are 3.64 tall and 9.88 apart, starting at y 236.48;
    // all six end above the 312 limit.
    const qreal lineHeight = qMax<qreal>(3, r.height() * 0.035);
    const qreal widths[] = {0.72, 0.55, 0.8, 0.6, 0.68, 0.45};
    qreal y = r.top() + bar + 10;
    for (qreal w : widths) {
        // Lines that would run into the 6 px bottom margin are dropped, so a short sketch shows
        // fewer of them.
        if (y + lineHeight > r.bottom() - 6) break;
        p.setBrush(QColor(255, 255, 255, int(70 * emphasis)));
        p.drawPath(roundedRect(QRectF(r.left() + 6, y, (r.width() - 12) * w, lineHeight), 1.5));
        y += lineHeight + r.height() * 0.06;
    }
    p.restore();
}

// Each caption line gets a full-width band 24 px high, so two lines from top 136 fill 136 to 184.
void drawCaption(QPainter& p, int top, const QStringList& lines) {
    const QFont font = uiFont(14);
    for (int i = 0; i < lines.size(); ++i) {
        drawCentredText(p, QRectF(0, top + i * 24, kWidth, 24), lines.at(i), font, Qt::white);
    }
}

void drawLabel(QPainter& p, const QRectF& r, const QString& text) {
    drawCentredText(p, r, text, uiFont(12), QColor(255, 255, 255, 200));
}

// Four arrows from a centre dot: the sign for moving.
void drawMoveSign(QPainter& p, QPointF c, qreal radius) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x27, 0xac, 0xe5, 60));
    // The halo reaches 10 px beyond the arrow tips.
    p.drawEllipse(c, radius + 10, radius + 10);
    for (int i = 0; i < 4; ++i) {
        // Steps of π/2 point right, down, left, up, since y grows downward; each arrow starts 6 px
        // out, clear of the centre dot drawn afterwards on top.
        const qreal a = i * M_PI / 2;
        const QPointF d(std::cos(a), std::sin(a));
        drawArrow(p, c + d * 6, c + d * radius, Qt::white, 3, false, 9);
    }
    p.setBrush(kBlue);
    p.drawEllipse(c, 5, 5);
    p.restore();
}

// A double-headed arrow along a-b.
void drawDoubleArrow(QPainter& p, QPointF a, QPointF b, const QColor& color) {
    // Both arrows start at the midpoint, so the heads sit at a and b.
    const QPointF mid = (a + b) / 2;
    drawArrow(p, mid, a, color, 3, false, 9);
    drawArrow(p, mid, b, color, 3, false, 9);
}

QImage movePage() {
    Canvas c(kWidth, kHeight);
    QPainter& p = c.painter;
    drawBackground(p);
    // x 140 is kWidth / 2, centring the sign above the caption.
    drawMoveSign(p, QPointF(140, 78), 30);
    drawCaption(
        p, 136,
        {QStringLiteral("按住鼠标左键拖动窗口，"), QStringLiteral("可以把它放到屏幕上任意位置")});
    // The second sketch sits 32 px lower so the dashed arrow between them slopes downward.
    const QRectF first(28, 214, 84, 104);
    const QRectF second(168, 246, 84, 104);
    drawWindowSketch(p, first, QColor(0x27, 0xac, 0xe5, 120), 0.55);
    drawWindowSketch(p, second, kBlue, 1.0);
    drawLabel(p, QRectF(first.left(), first.top() - 24, first.width(), 20),
              QStringLiteral("位置1"));
    drawLabel(p, QRectF(second.left(), second.bottom() + 4, second.width(), 20),
              QStringLiteral("位置2"));
    // The arrow leaves a 6 px gap at each sketch and runs 6 px above their centre lines.
    drawArrow(p, QPointF(first.right() + 6, first.center().y() - 6),
              QPointF(second.left() - 6, second.center().y() - 6), kBlue, 2, true, 9);
    // The painter is ended before the image is returned, so all drawing is finished.
    p.end();
    return c.image;
}

QImage scalePage() {
    Canvas c(kWidth, kHeight);
    QPainter& p = c.painter;
    drawBackground(p);
    // diagonal, vertical and horizontal resizing
    const QColor arrow = Qt::white;
    drawDoubleArrow(p, QPointF(48, 100), QPointF(92, 56), arrow);
    drawDoubleArrow(p, QPointF(140, 50), QPointF(140, 106), arrow);
    drawDoubleArrow(p, QPointF(184, 78), QPointF(240, 78), arrow);
    drawCaption(p, 136,
                {QStringLiteral("把鼠标移到窗口边缘拖动，"),
                 QStringLiteral("可以等比例或单方向放大缩小窗口")});
    const QRectF small(30, 252, 66, 82);
    const QRectF large(128, 212, 112, 140);
    drawWindowSketch(p, small, QColor(0x27, 0xac, 0xe5, 120), 0.55);
    drawWindowSketch(p, large, kBlue, 1.0);
    // the corner the pointer pulls
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawEllipse(large.bottomRight(), 4, 4);
    drawArrow(p, QPointF(small.right() + 6, small.bottom() - 4),
              QPointF(large.left() - 6, large.bottom() - 10), kBlue, 2, true, 9);
    // The label is widened by 10 px on each side to 86 px for the longer text.
    drawLabel(p, QRectF(small.left() - 10, small.bottom() + 6, small.width() + 20, 20),
              QStringLiteral("原始大小"));
    drawLabel(p, QRectF(large.left(), large.bottom() + 6, large.width(), 20),
              QStringLiteral("等比例放大"));
    p.end();
    return c.image;
}

}  // namespace

bool drawTipPictures() {
    bool ok = save(movePage(), QStringLiteral("assistant/new_tip_move.png"));
    // save runs before && ok, so the second picture is written even when the first failed; the
    // result is true only when both saves succeed.
    ok = save(scalePage(), QStringLiteral("assistant/new_tip_scale.png")) && ok;
    return ok;
}

}  // namespace pictures
