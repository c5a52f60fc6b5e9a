// Level pictures shown before a viewer's name: wealth levels 1-51, noble ranks, guard levels 1-15,
// room-role marks, and the fan badge backgrounds 1-30 (the badge name is drawn on them at run time
// in the rectangle 0,0 28x18).

#include "tools/pictures/painting.h"

#include <cmath>

namespace pictures {
namespace {

struct Tier {
    QColor top;
    QColor bottom;
};

// Wealth tiers of ten levels each; level 51 stands alone.
Tier wealthTier(int level) {
    // One colour pair for each ten levels, picked by (level - 1) / 10 and clamped to 0-4.
    static const Tier tiers[] = {
        {QColor(0x74, 0xd6, 0x80), QColor(0x2f, 0xad, 0x4a)},  // 1-10
        {QColor(0x5c, 0xc2, 0xff), QColor(0x1f, 0x86, 0xde)},  // 11-20
        {QColor(0xb8, 0x8a, 0xff), QColor(0x74, 0x42, 0xde)},  // 21-30
        {QColor(0xff, 0xbe, 0x5a), QColor(0xef, 0x79, 0x12)},  // 31-40
        {QColor(0xff, 0x7a, 0x7a), QColor(0xd9, 0x2b, 0x3c)},  // 41-50
    };
    // Every level from 51 up shares this one dark pair; wealthIcon also gives those levels a gold
    // rim, gem and number.
    if (level >= 51) return {QColor(0x4a, 0x36, 0x1a), QColor(0x1c, 0x14, 0x0a)};
    // deeper within a tier as the level rises
    const Tier base = tiers[qBound(0, (level - 1) / 10, 4)];
    const int step = (level - 1) % 10;
    // darker(f) divides the colour's value by f / 100, and the bottom darkens faster than the top.
    // Level 37 is tier 3, step 6, which gives darker(118) at the top and darker(124) at the
    // bottom.
    return {base.top.darker(100 + step * 3), base.bottom.darker(100 + step * 4)};
}

// A cut gem: a flat top narrowed by 22% on each side, the widest line at 34% of the height and a
// point at the bottom centre. A faint stroke marks the widest line.
void drawGem(QPainter& p, const QRectF& r, const QColor& color) {
    QPainterPath gem;
    gem.moveTo(r.left() + r.width() * 0.22, r.top());
    gem.lineTo(r.right() - r.width() * 0.22, r.top());
    gem.lineTo(r.right(), r.top() + r.height() * 0.34);
    gem.lineTo(r.center().x(), r.bottom());
    gem.lineTo(r.left(), r.top() + r.height() * 0.34);
    gem.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(gem);
    p.setPen(QPen(QColor(0, 0, 0, 40), 0.7));
    p.drawLine(QPointF(r.left(), r.top() + r.height() * 0.34),
               QPointF(r.right(), r.top() + r.height() * 0.34));
}

QImage wealthIcon(int level) {
    const int w = 36;
    const int h = 18;
    Canvas c(w, h);
    QPainter& p = c.painter;
    const Tier tier = wealthTier(level);
    // The body spans the width less half a pixel on each side and rows 1 to 17; a radius of 8
    // makes its ends nearly round.
    const QRectF body(0.5, 1, w - 1, h - 2);
    p.setPen(Qt::NoPen);
    p.setBrush(verticalGradient(body, tier.top, tier.bottom));
    p.drawPath(roundedRect(body, 8));
    if (level >= 51) {
        p.setPen(QPen(QColor(0xf6, 0xc8, 0x4c), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(roundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), 7.5));
    }
    // a highlight on the upper half
    QLinearGradient shine(body.topLeft(), QPointF(body.left(), body.center().y()));
    shine.setColorAt(0, QColor(255, 255, 255, 70));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    // The highlight stops at the body's mid-height: adjusted(1, 1, -1, -8) leaves a band 7 rows
    // tall that starts one row in.
    p.drawPath(roundedRect(body.adjusted(1, 1, -1, -body.height() / 2), 6));
    drawGem(p, QRectF(4, 4.5, 9, 9), level >= 51 ? QColor(0xf6, 0xc8, 0x4c) : Qt::white);
    // The number is centred in the area right of the gem, x 13 to 34.
    drawCentredText(p, QRectF(13, 0, w - 15, h), QString::number(level), uiFont(11, true),
                    level >= 51 ? QColor(0xf6, 0xc8, 0x4c) : Qt::white, true);
    p.end();
    return c.image;
}

// A crown with three points, the middle one reaching r's top. It stands above a separate band
// across the lowest 12% of r, with a gap of 8% of r's height between them.
void drawCrown(QPainter& p, const QRectF& r, const QColor& color) {
    QPainterPath crown;
    crown.moveTo(r.left(), r.bottom() - r.height() * 0.2);
    crown.lineTo(r.left(), r.top() + r.height() * 0.25);
    crown.lineTo(r.left() + r.width() * 0.28, r.top() + r.height() * 0.55);
    crown.lineTo(r.center().x(), r.top());
    crown.lineTo(r.right() - r.width() * 0.28, r.top() + r.height() * 0.55);
    crown.lineTo(r.right(), r.top() + r.height() * 0.25);
    crown.lineTo(r.right(), r.bottom() - r.height() * 0.2);
    crown.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(crown);
    p.drawRect(QRectF(r.left(), r.bottom() - r.height() * 0.12, r.width(), r.height() * 0.12));
}

QImage nobleIcon(int rank) {
    struct Look {
        int rank;
        QColor top;
        QColor bottom;
        int stars;
    };
    static const Look looks[] = {
        {25, QColor(0xe0, 0xa8, 0x72), QColor(0xa8, 0x68, 0x34), 1},
        {50, QColor(0xcf, 0xdb, 0xe6), QColor(0x86, 0x9b, 0xb0), 2},
        {100, QColor(0xff, 0xd8, 0x5c), QColor(0xe3, 0x9a, 0x0e), 3},
        {200, QColor(0xc3, 0x8f, 0xff), QColor(0x82, 0x3f, 0xe6), 4},
        {300, QColor(0xff, 0x6e, 0x6e), QColor(0xc4, 0x1f, 0x3a), 5},
    };
    // A rank not in the table keeps the first look; drawLevelPictures passes only the five listed
    // ranks.
    Look look = looks[0];
    for (const Look& l : looks) {
        if (l.rank == rank) look = l;
    }
    const int w = 22;
    const int h = 18;
    Canvas c(w, h);
    QPainter& p = c.painter;
    // a hexagonal plate
    QPainterPath plate;
    plate.moveTo(5, 0.8);
    plate.lineTo(w - 5, 0.8);
    plate.lineTo(w - 0.8, h / 2.0);
    plate.lineTo(w - 5, h - 0.8);
    plate.lineTo(5, h - 0.8);
    plate.lineTo(0.8, h / 2.0);
    plate.closeSubpath();
    p.setPen(QPen(look.bottom.darker(125), 0.8));
    p.setBrush(verticalGradient(QRectF(0, 0, w, h), look.top, look.bottom));
    p.drawPath(plate);
    drawCrown(p, QRectF(6, 3.6, 10, 7.6), Qt::white);
    // one dot per rank step under the crown
    p.setBrush(QColor(255, 255, 255, 230));
    // The dots are 2.6 apart and centred on x 11; five of them span 10.4, so they run from x 5.8
    // to 16.2.
    const qreal span = (look.stars - 1) * 2.6;
    for (int i = 0; i < look.stars; ++i) {
        p.drawEllipse(QPointF(w / 2.0 - span / 2 + i * 2.6, 13.6), 0.9, 0.9);
    }
    p.end();
    return c.image;
}

QImage guardIcon(int level) {
    static const Tier tiers[] = {
        {QColor(0x6c, 0xc6, 0xff), QColor(0x1f, 0x82, 0xd8)},  // 1-5
        {QColor(0xc0, 0x8c, 0xff), QColor(0x7a, 0x3c, 0xde)},  // 6-10
        {QColor(0xff, 0xd0, 0x58), QColor(0xea, 0x8a, 0x0c)},  // 11-15
    };
    // Five levels per tier: level 7 gives (7 - 1) / 5 = 1, the second pair, and the clamp keeps
    // levels above 15 on the last pair.
    const Tier tier = tiers[qBound(0, (level - 1) / 5, 2)];
    const int w = 16;
    const int h = 18;
    Canvas c(w, h);
    QPainter& p = c.painter;
    QPainterPath shield;
    // The shield is symmetric about x 8. It has a peak at the top centre, shoulders out to x 15.2
    // at y 2.4, straight sides down to y 8.4, and curves meeting at the bottom point, y 17.4.
    shield.moveTo(w / 2.0, 0.6);
    shield.cubicTo(w * 0.7, 1.8, w - 2, 2.2, w - 0.8, 2.4);
    shield.lineTo(w - 0.8, 8.4);
    shield.cubicTo(w - 0.8, 12.8, w * 0.72, 15.4, w / 2.0, 17.4);
    shield.cubicTo(w * 0.28, 15.4, 0.8, 12.8, 0.8, 8.4);
    shield.lineTo(0.8, 2.4);
    shield.cubicTo(2, 2.2, w * 0.3, 1.8, w / 2.0, 0.6);
    p.setPen(QPen(tier.bottom.darker(130), 0.8));
    p.setBrush(verticalGradient(QRectF(0, 0, w, h), tier.top, tier.bottom));
    p.drawPath(shield);
    // Two-digit levels use an 8-pixel font so they fit the 16-pixel width; the text box ends at y
    // 15.5, above the narrow tip.
    drawCentredText(p, QRectF(0, 0.5, w, 15), QString::number(level),
                    uiFont(level >= 10 ? 8 : 10, true), Qt::white, true);
    p.end();
    return c.image;
}

QImage roleIcon(int id, int variant) {
    struct Look {
        int id;
        QColor color;
    };
    static const Look looks[] = {
        {300, QColor(0x3c, 0xb3, 0x71)}, {400, QColor(0x2b, 0x8f, 0xe0)},
        {450, QColor(0x14, 0xa5, 0xa5)}, {500, QColor(0x8a, 0x55, 0xe8)},
        {550, QColor(0xf0, 0x86, 0x1c)}, {600, QColor(0xe5, 0x44, 0x4f)},
        {800, QColor(0xd9, 0xa4, 0x16)},
    };
    // Ids outside the table keep the first colour.
    QColor color = looks[0].color;
    for (const Look& l : looks) {
        if (l.id == id) color = l.color;
    }
    const int size = 18;
    Canvas c(size, size);
    QPainter& p = c.painter;
    const QRectF body(1, 1, 16, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(verticalGradient(body, color.lighter(125), color));
    p.drawPath(roundedRect(body, 4));
    // Only variant 1 gets the rim; any other variant value draws the plain mark.
    if (variant == 1) {
        // the distinguished variant carries a gold rim
        p.setPen(QPen(QColor(0xff, 0xd8, 0x5c), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(roundedRect(body.adjusted(0.6, 0.6, -0.6, -0.6), 3.5));
    }
    // a five-pointed star
    QPainterPath star;
    const QPointF centre = body.center() + QPointF(0, 0.4);
    // Ten points, 36 degrees apart, alternate between an outer radius of 6 on even i and an inner
    // radius of 2.6 on odd i. They start straight up at -90 degrees, which gives five points.
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 ? 2.6 : 6.0;
        const qreal a = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(centre.x() + radius * std::cos(a), centre.y() + radius * std::sin(a));
        if (i == 0) {
            star.moveTo(point);
        } else {
            star.lineTo(point);
        }
    }
    star.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    // The dark copy 0.7 lower is drawn first, so it shows only as a shadow under the white star.
    p.drawPath(star.translated(0, 0.7));
    p.setBrush(Qt::white);
    p.drawPath(star);
    p.end();
    return c.image;
}

QColor badgeColor(int level) {
    // Each branch covers three levels and is tested from the top down: level 20 first passes the
    // test level > 18 and gets that colour. Levels 1-3 and 16-18 share one colour.
    if (level > 27) return QColor(0x60, 0x15, 0x00);
    if (level > 24) return QColor(0x66, 0x00, 0x1d);
    if (level > 21) return QColor(0x64, 0x26, 0xa6);
    if (level > 18) return QColor(0x04, 0x68, 0x65);
    if (level > 15) return QColor(0x0f, 0x55, 0x95);
    if (level > 12) return QColor(0x92, 0x38, 0x0d);
    if (level > 9) return QColor(0xa3, 0x25, 0x81);
    if (level > 6) return QColor(0x64, 0x2d, 0x9f);
    if (level > 3) return QColor(0x05, 0x6e, 0x6b);
    return QColor(0x0f, 0x55, 0x95);
}

// 44 x 18: a pale name field (0,0 28x18) in the level's colour family and a solid level field.
QImage fanBadge(int level) {
    const int w = 44;
    const int h = 18;
    Canvas c(w, h);
    QPainter& p = c.painter;
    const QColor color = badgeColor(level);
    // Levels above 15 use lighter(140) and lower levels lighter(160); the name field below is 78%
    // white and 22% this accent.
    const QColor accent = level > 15 ? color.lighter(140) : color.lighter(160);
    const QRectF body(0.5, 0.5, w - 1, h - 1);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(roundedRect(body, 3));
    QPainterPath nameField;
    // The name field starts one pixel inside the body and ends at x 28.5, next to the level field
    // that starts at x 28.
    nameField.addRoundedRect(QRectF(1.5, 1.5, 27, h - 3), 2, 2);
    p.setBrush(mix(Qt::white, accent, 0.22));
    p.drawPath(nameField);
    drawCentredText(p, QRectF(28, 0, w - 28, h), QString::number(level), uiFont(10, true),
                    Qt::white, true);
    p.end();
    return c.image;
}

}  // namespace

// Writes 51 wealth, 5 noble, 15 guard, 14 role (seven ids, two variants each) and 30 badge
// pictures; save runs before ok is read, so one failure does not stop the rest.
bool drawLevelPictures() {
    bool ok = true;
    for (int level = 1; level <= 51; ++level) {
        ok = save(wealthIcon(level), QStringLiteral("assistant/wealth/%1@2x.png").arg(level)) && ok;
    }
    for (int rank : {25, 50, 100, 200, 300}) {
        ok = save(nobleIcon(rank), QStringLiteral("assistant/noble/%1.png").arg(rank)) && ok;
    }
    for (int level = 1; level <= 15; ++level) {
        ok = save(guardIcon(level), QStringLiteral("assistant/guard/lv%1.png").arg(level)) && ok;
    }
    for (int id : {300, 400, 450, 500, 550, 600, 800}) {
        for (int variant : {0, 1}) {
            ok = save(roleIcon(id, variant),
                      QStringLiteral("assistant/horse/%1_%2.png").arg(id).arg(variant)) &&
                 ok;
        }
    }
    for (int level = 1; level <= 30; ++level) {
        // Badges are written as WebP at quality 100; the other pictures pass no quality and keep
        // the writer's default.
        ok = save(fanBadge(level), QStringLiteral("assistant/badge/%1.webp").arg(level), 100) && ok;
    }
    return ok;
}

}  // namespace pictures
