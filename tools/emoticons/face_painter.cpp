#include "tools/emoticons/face_painter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

// Everything is drawn in a 100 x 100 box scaled to the picture's size.
namespace {

const QColor kInk(0x3B2314);
const QColor kMouth(0x8B1A1A);
const QColor kTongue(0xF06F7F);
const QColor kWater(0x58B7F0);
const QColor kPink(0xFF8FA3);
constexpr double kOutline = 4.5;

double Wave(double t, double cycles = 1) { return qSin(2 * M_PI * cycles * t); }

QColor Outline(const QColor& base) { return base.darker(260); }

QPen InkPen(double width = 4.5, const QColor& colour = kInk) {
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void Ball(QPainter& p, QPointF c, double rx, double ry, const QColor& base) {
    QRadialGradient g(c + QPointF(-rx * 0.35, -ry * 0.45), qMax(rx, ry) * 1.35);
    g.setColorAt(0, base.lighter(140));
    g.setColorAt(0.5, base);
    g.setColorAt(1, base.darker(130));
    p.setBrush(g);
    p.setPen(InkPen(kOutline, Outline(base)));
    p.drawEllipse(c, rx, ry);
}

void Ball(QPainter& p, QPointF c, double r, const QColor& base) { Ball(p, c, r, r, base); }

void Shine(QPainter& p, QPointF c, double r) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(c + QPointF(-r * 0.45, -r * 0.55), r * 0.22, r * 0.13);
}

QPainterPath HeartPath(QPointF c, double s) {
    QPainterPath path;
    path.moveTo(c.x(), c.y() + s * 0.9);
    path.cubicTo(c.x() - s * 1.5, c.y() - s * 0.1, c.x() - s * 0.7, c.y() - s * 1.2, c.x(),
                 c.y() - s * 0.45);
    path.cubicTo(c.x() + s * 0.7, c.y() - s * 1.2, c.x() + s * 1.5, c.y() - s * 0.1, c.x(),
                 c.y() + s * 0.9);
    return path;
}

QPainterPath StarPath(QPointF c, double outer, double inner, int points = 5, double turn = 0) {
    QPainterPath path;
    for (int i = 0; i < points * 2; ++i) {
        const double r = i % 2 ? inner : outer;
        const double a = turn + M_PI * i / points - M_PI / 2;
        const QPointF pt(c.x() + r * qCos(a), c.y() + r * qSin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

void FillOutlined(QPainter& p, const QPainterPath& path, const QColor& fill, double width = 4) {
    p.setPen(InkPen(width, Outline(fill)));
    p.setBrush(fill);
    p.drawPath(path);
}

// Text as a shape. Outlined glyphs read at small sizes when they are simple ("?", "Z"); words
// are drawn filled over a soft shadow, since an outline would close up their strokes.
void Glyph(QPainter& p, const QString& text, QPointF centre, double height, const QColor& fill,
           bool outlined = true, double maxWidth = 0) {
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setBold(true);
    font.setPixelSize(qMax(1, qRound(height)));
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF box = path.boundingRect();
    if (maxWidth > 0 && box.width() > maxWidth) {
        QTransform squeeze;
        squeeze.scale(maxWidth / box.width(), 1);
        path = squeeze.map(path);
    }
    path.translate(centre - path.boundingRect().center());
    if (outlined) {
        p.setPen(InkPen(qMax(2.5, height / 9), Outline(fill)));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 90));
        p.drawPath(path.translated(1.5, 2.5));
    }
    p.setBrush(fill);
    p.drawPath(path);
}

void Sparkle(QPainter& p, QPointF c, double s, const QColor& colour = QColor(0xFFF4B0)) {
    if (s <= 0.5) return;
    p.setPen(InkPen(1.5, QColor(0xE0A000)));
    p.setBrush(colour);
    p.drawPath(StarPath(c, s, s * 0.3, 4));
}

// ---- the head -------------------------------------------------------------------------------

struct Geometry {
    QPointF c;
    double r;
};

Geometry HeadGeometry(Head head) {
    switch (head) {
        case Head::Plain:
        case Head::Gold:
            return {{50, 54}, 39};
        case Head::Rabbit:
            return {{50, 63}, 31};
        case Head::Frog:
            return {{50, 58}, 35};
        default:
            return {{50, 57}, 36};
    }
}

void EarsBehind(QPainter& p, Head head, const Geometry& g, const QColor& skin, double t) {
    const QPointF c = g.c;
    const double r = g.r;
    auto pointed = [&](double side, const QColor& outer, const QColor& inner) {
        QPainterPath ear;
        ear.moveTo(c.x() + side * r * 0.25, c.y() - r * 0.8);
        ear.lineTo(c.x() + side * r * 0.95, c.y() - r * 1.35);
        ear.lineTo(c.x() + side * r * 0.92, c.y() - r * 0.35);
        ear.closeSubpath();
        FillOutlined(p, ear, outer);
        QPainterPath in;
        in.moveTo(c.x() + side * r * 0.45, c.y() - r * 0.78);
        in.lineTo(c.x() + side * r * 0.85, c.y() - r * 1.12);
        in.lineTo(c.x() + side * r * 0.82, c.y() - r * 0.55);
        in.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(inner);
        p.drawPath(in);
    };
    switch (head) {
        case Head::Cat:
            pointed(-1, skin, kPink);
            pointed(1, skin, kPink);
            break;
        case Head::Fox:
            pointed(-1, skin, QColor(0x5A2E12));
            pointed(1, skin, QColor(0x5A2E12));
            break;
        case Head::Bear:
        case Head::Panda:
        case Head::Mouse: {
            const bool mouse = head == Head::Mouse;
            const QColor outer = head == Head::Panda ? QColor(0x2B2B2B) : skin.darker(108);
            const double er = mouse ? r * 0.5 : r * 0.33;
            for (double side : {-1.0, 1.0}) {
                const QPointF ec(c.x() + side * r * (mouse ? 0.8 : 0.72),
                                 c.y() - r * (mouse ? 0.75 : 0.78));
                Ball(p, ec, er, outer);
                p.setPen(Qt::NoPen);
                p.setBrush(head == Head::Panda ? QColor(0x555555) : QColor(kPink).lighter(110));
                p.drawEllipse(ec, er * 0.55, er * 0.55);
            }
            break;
        }
        case Head::Rabbit:
            for (double side : {-1.0, 1.0}) {
                p.save();
                // The ears sway a little, one after the other.
                p.translate(c.x() + side * r * 0.42, c.y() - r * 0.8);
                p.rotate(side * (12 + 6 * Wave(t + (side > 0 ? 0.25 : 0))));
                // Long enough to read as a rabbit, short enough to stay inside the picture.
                Ball(p, QPointF(0, -r * 0.55), r * 0.24, r * 0.58, skin);
                p.setPen(Qt::NoPen);
                p.setBrush(kPink);
                p.drawEllipse(QPointF(0, -r * 0.52), r * 0.11, r * 0.4);
                p.restore();
            }
            break;
        case Head::Pig:
            for (double side : {-1.0, 1.0}) {
                QPainterPath ear;
                ear.moveTo(c.x() + side * r * 0.35, c.y() - r * 0.85);
                ear.lineTo(c.x() + side * r * 0.95, c.y() - r * 1.1);
                ear.lineTo(c.x() + side * r * 0.88, c.y() - r * 0.45);
                ear.closeSubpath();
                FillOutlined(p, ear, skin.darker(110));
            }
            break;
        case Head::Frog:
            for (double side : {-1.0, 1.0})
                Ball(p, {c.x() + side * r * 0.5, c.y() - r * 0.78}, r * 0.36, skin);
            break;
        case Head::Chick:
            for (int i = -1; i <= 1; ++i) {
                QPainterPath tuft;
                tuft.moveTo(c.x(), c.y() - r * 0.9);
                tuft.quadTo(c.x() + i * r * 0.35, c.y() - r * 1.5, c.x() + i * r * 0.45,
                            c.y() - r * 1.25);
                p.setPen(InkPen(3.5, Outline(skin)));
                p.setBrush(Qt::NoBrush);
                p.drawPath(tuft);
            }
            break;
        default:
            break;
    }
}

void HeadFront(QPainter& p, Head head, const Geometry& g, const QColor& skin, double t) {
    const QPointF c = g.c;
    const double r = g.r;
    switch (head) {
        case Head::Dog:
            // Floppy ears hang from the top of the head along its sides and flap a little.
            for (double side : {-1.0, 1.0}) {
                p.save();
                p.translate(c.x() + side * r * 0.72, c.y() - r * 0.62);
                p.rotate(-side * (22 + 6 * Wave(t)));
                Ball(p, QPointF(0, r * 0.4), r * 0.24, r * 0.52, skin.darker(150));
                p.restore();
            }
            break;
        case Head::Fox: {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xFFF3E0));
            QPainterPath cheeks;
            cheeks.moveTo(c.x() - r * 0.92, c.y() + r * 0.05);
            cheeks.quadTo(c.x(), c.y() - r * 0.05, c.x() + r * 0.92, c.y() + r * 0.05);
            cheeks.quadTo(c.x() + r * 0.7, c.y() + r * 0.95, c.x(), c.y() + r * 0.96);
            cheeks.quadTo(c.x() - r * 0.7, c.y() + r * 0.95, c.x() - r * 0.92, c.y() + r * 0.05);
            p.drawPath(cheeks);
            break;
        }
        case Head::Panda:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x2B2B2B));
            for (double side : {-1.0, 1.0}) {
                p.save();
                p.translate(c.x() + side * r * 0.38, c.y() - r * 0.05);
                p.rotate(side * -25);
                p.drawEllipse(QPointF(0, 0), r * 0.24, r * 0.3);
                p.restore();
            }
            break;
        case Head::Pig:
            Ball(p, {c.x(), c.y() + r * 0.22}, r * 0.3, r * 0.2, skin.darker(112));
            p.setPen(Qt::NoPen);
            p.setBrush(Outline(skin));
            p.drawEllipse(QPointF(c.x() - r * 0.1, c.y() + r * 0.22), r * 0.05, r * 0.08);
            p.drawEllipse(QPointF(c.x() + r * 0.1, c.y() + r * 0.22), r * 0.05, r * 0.08);
            break;
        case Head::Chick: {
            QPainterPath beak;
            beak.moveTo(c.x() - r * 0.16, c.y() + r * 0.12);
            beak.lineTo(c.x() + r * 0.16, c.y() + r * 0.12);
            beak.lineTo(c.x(), c.y() + r * 0.32);
            beak.closeSubpath();
            FillOutlined(p, beak, QColor(0xFF8A1F), 3);
            break;
        }
        case Head::Gold: {
            // A small crown that glints.
            QPainterPath crown;
            const double y0 = c.y() - r * 0.78, w = r * 0.5;
            crown.moveTo(c.x() - w, y0);
            crown.lineTo(c.x() - w * 1.1, y0 - r * 0.5);
            crown.lineTo(c.x() - w * 0.45, y0 - r * 0.22);
            crown.lineTo(c.x(), y0 - r * 0.6);
            crown.lineTo(c.x() + w * 0.45, y0 - r * 0.22);
            crown.lineTo(c.x() + w * 1.1, y0 - r * 0.5);
            crown.lineTo(c.x() + w, y0);
            crown.closeSubpath();
            FillOutlined(p, crown, QColor(0xFFC21A), 3.5);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xE8384F));
            p.drawEllipse(QPointF(c.x(), y0 - r * 0.12), r * 0.08, r * 0.08);
            Sparkle(p, {c.x() + w * 0.9, y0 - r * 0.45}, 7 * qMax(0.0, Wave(t)));
            break;
        }
        default:
            break;
    }
    if (head == Head::Bear || head == Head::Dog || head == Head::Mouse) {
        p.setPen(Qt::NoPen);
        p.setBrush(skin.lighter(125));
        p.drawEllipse(QPointF(c.x(), c.y() + r * 0.32), r * 0.36, r * 0.26);
        p.setBrush(kInk);
        p.drawEllipse(QPointF(c.x(), c.y() + r * 0.18), r * 0.1, r * 0.07);
    }
}

// ---- features -------------------------------------------------------------------------------

void DotEye(QPainter& p, QPointF e, double s, bool closed, const QColor& ink) {
    if (closed) {
        p.setPen(InkPen(4, ink));
        p.drawLine(QPointF(e.x() - s, e.y()), QPointF(e.x() + s, e.y()));
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(e, s * 0.75, s * 1.05);
    p.setBrush(Qt::white);
    p.drawEllipse(e + QPointF(-s * 0.25, -s * 0.4), s * 0.28, s * 0.28);
}

void ArcEye(QPainter& p, QPointF e, double s, bool up, const QColor& ink) {
    QPainterPath arc;
    arc.moveTo(e.x() - s, e.y() + (up ? s * 0.4 : -s * 0.2));
    arc.quadTo(e.x(), e.y() + (up ? -s * 1.1 : s * 0.9), e.x() + s,
               e.y() + (up ? s * 0.4 : -s * 0.2));
    p.setPen(InkPen(4.2, ink));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
}

void WideEye(QPainter& p, QPointF e, double s, double look, const QColor& ink) {
    p.setPen(InkPen(3, ink));
    p.setBrush(Qt::white);
    p.drawEllipse(e, s * 1.15, s * 1.35);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    const QPointF pupil = e + QPointF(look * s * 0.45, s * 0.15);
    p.drawEllipse(pupil, s * 0.6, s * 0.7);
    p.setBrush(Qt::white);
    p.drawEllipse(pupil + QPointF(-s * 0.2, -s * 0.25), s * 0.2, s * 0.2);
}

void Brow(QPainter& p, QPointF e, double s, double side, double slant, const QColor& ink) {
    // slant > 0: the inner end lower (angry); < 0: the inner end higher (sad).
    const QPointF inner(e.x() - side * s * 1.0, e.y() - s * 1.7 + slant * s * 0.7);
    const QPointF outer(e.x() + side * s * 1.1, e.y() - s * 1.7 - slant * s * 0.7);
    p.setPen(InkPen(4, ink));
    p.drawLine(inner, outer);
}

void DrawEyes(QPainter& p, const FaceLook& f, const Geometry& g, double t, int frame, int frames) {
    const double s = g.r * 0.14;
    const double dy = f.head == Head::Frog ? -g.r * 0.78 : -g.r * 0.1;
    const double dx = f.head == Head::Frog ? g.r * 0.5 : g.r * 0.36;
    const QColor ink = f.head == Head::Panda ? QColor(0xF4F4F4) : kInk;
    const bool closedNow = f.blink && frames > 2 && frame == frames / 2;
    for (double side : {-1.0, 1.0}) {
        const QPointF e(g.c.x() + side * dx, g.c.y() + dy);
        switch (f.eyes) {
            case Eyes::Dot:
                DotEye(p, e, s, closedNow, ink);
                break;
            case Eyes::Happy:
                ArcEye(p, e, s, true, ink);
                break;
            case Eyes::Closed:
                ArcEye(p, e, s, false, ink);
                break;
            case Eyes::Wide:
                if (closedNow) {
                    DotEye(p, e, s * 1.1, true, ink);
                } else {
                    WideEye(p, e, s, 0, kInk);
                }
                break;
            case Eyes::Side:
                WideEye(p, e, s, Wave(t), kInk);
                break;
            case Eyes::Hearts: {
                const double k = 1.15 + 0.25 * qAbs(Wave(t, 2));
                FillOutlined(p, HeartPath(e, s * k), QColor(0xF0304A), 2.5);
                break;
            }
            case Eyes::Stars:
                FillOutlined(p, StarPath(e, s * 1.5, s * 0.65, 5, t * 2 * M_PI / 5),
                             QColor(0xFFD21F), 2.5);
                break;
            case Eyes::Cross:
                p.setPen(InkPen(4, ink));
                p.drawLine(e + QPointF(-s, -s), e + QPointF(s, s));
                p.drawLine(e + QPointF(-s, s), e + QPointF(s, -s));
                break;
            case Eyes::Wink:
                if (side < 0)
                    DotEye(p, e, s, false, ink);
                else
                    ArcEye(p, e, s, true, ink);
                break;
            case Eyes::Spiral: {
                QPainterPath spiral;
                for (int i = 0; i <= 40; ++i) {
                    const double a = i * 0.45 + side * t * 2 * M_PI;
                    const double rr = s * 1.25 * i / 40.0;
                    const QPointF pt = e + QPointF(rr * qCos(a * side), rr * qSin(a * side));
                    if (i == 0)
                        spiral.moveTo(pt);
                    else
                        spiral.lineTo(pt);
                }
                p.setPen(InkPen(2.8, ink));
                p.setBrush(Qt::NoBrush);
                p.drawPath(spiral);
                break;
            }
            case Eyes::Shades:
                if (side < 0) {
                    const QRectF lens(g.c.x() - dx - s * 1.7, e.y() - s * 1.1, s * 3.4, s * 2.3);
                    const QRectF lens2 = lens.translated(2 * dx, 0);
                    p.setPen(InkPen(3, QColor(0x111111)));
                    p.setBrush(QColor(0x1C1C2A));
                    p.drawRoundedRect(lens, s * 0.8, s * 0.8);
                    p.drawRoundedRect(lens2, s * 0.8, s * 0.8);
                    p.drawLine(QPointF(lens.right(), e.y() - s * 0.5),
                               QPointF(lens2.left(), e.y() - s * 0.5));
                    // A glint sweeps across.
                    const double gx = lens.left() + (lens2.right() - lens.left()) * t;
                    p.setPen(InkPen(2.5, QColor(255, 255, 255, 200)));
                    p.setClipRegion(QRegion(lens.toRect()) + QRegion(lens2.toRect()));
                    p.drawLine(QPointF(gx - s, e.y() + s), QPointF(gx + s * 0.3, e.y() - s));
                    p.setClipping(false);
                }
                break;
            case Eyes::Angry:
                DotEye(p, e, s, closedNow, ink);
                Brow(p, e, s, side, 1, ink);
                break;
            case Eyes::Sad:
                DotEye(p, e, s, closedNow, ink);
                Brow(p, e, s, side, -1, ink);
                break;
            case Eyes::Teary:
                p.setPen(Qt::NoPen);
                p.setBrush(kInk);
                p.drawEllipse(e, s * 1.1, s * 1.3);
                p.setBrush(Qt::white);
                p.drawEllipse(e + QPointF(-s * 0.35, -s * 0.45), s * 0.4, s * 0.4);
                p.drawEllipse(e + QPointF(s * 0.35, s * 0.4), s * 0.2, s * 0.2);
                p.setBrush(QColor(88, 183, 240, 160 + int(60 * Wave(t))));
                p.drawChord(QRectF(e.x() - s * 1.1, e.y() - s * 1.3, s * 2.2, s * 2.6), 200 * 16,
                            140 * 16);
                break;
        }
    }
}

void DrawMouth(QPainter& p, const FaceLook& f, const Geometry& g, double t, int frame) {
    const double w = g.r * 0.52;
    const QPointF m(g.c.x(), g.c.y() + g.r * (f.head == Head::Pig ? 0.55 : 0.42));
    Mouth mouth = f.mouth;
    double open = 1.0;
    if (f.talk) open = frame % 2 ? 0.35 : 1.0;
    if (mouth == Mouth::Laugh) open = 0.6 + 0.4 * qAbs(Wave(t, 2));
    p.setBrush(Qt::NoBrush);
    auto openMouth = [&](double width, double depth) {
        QPainterPath path;
        path.moveTo(m.x() - width / 2, m.y() - w * 0.12);
        path.lineTo(m.x() + width / 2, m.y() - w * 0.12);
        path.quadTo(m.x(), m.y() + depth, m.x() - width / 2, m.y() - w * 0.12);
        p.setPen(InkPen(3.5));
        p.setBrush(kMouth);
        p.drawPath(path);
        p.save();
        p.setClipPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(kTongue);
        p.drawEllipse(QPointF(m.x(), m.y() + depth * 0.55), width * 0.28, depth * 0.3);
        p.restore();
    };
    switch (mouth) {
        case Mouth::Smile:
        case Mouth::Tongue:
        case Mouth::Drool: {
            QPainterPath arc;
            arc.moveTo(m.x() - w / 2, m.y() - w * 0.1);
            arc.quadTo(m.x(), m.y() + w * 0.45, m.x() + w / 2, m.y() - w * 0.1);
            p.setPen(InkPen(4.2));
            p.drawPath(arc);
            if (mouth == Mouth::Tongue) {
                p.setPen(InkPen(2.5, kTongue.darker(160)));
                p.setBrush(kTongue);
                p.drawChord(QRectF(m.x() + w * 0.02, m.y() - w * 0.05 + 3 * open * Wave(t),
                                   w * 0.36, w * 0.6),
                            180 * 16, 180 * 16);
            }
            if (mouth == Mouth::Drool) {
                const double len = w * (0.2 + 0.35 * t);
                p.setPen(InkPen(2, kWater.darker(140)));
                p.setBrush(kWater);
                p.drawEllipse(QPointF(m.x() + w * 0.42, m.y() + len), w * 0.09, w * 0.12);
            }
            break;
        }
        case Mouth::Grin:
            openMouth(w * 1.05, w * 0.75 * open);
            break;
        case Mouth::Laugh:
            openMouth(w * 1.25, w * 0.95 * open);
            break;
        case Mouth::Oh: {
            const double k = f.talk ? open : 0.85 + 0.15 * Wave(t);
            p.setPen(InkPen(3.5));
            p.setBrush(kMouth);
            p.drawEllipse(QPointF(m.x(), m.y() + w * 0.1), w * 0.2 * k, w * 0.27 * k);
            break;
        }
        case Mouth::Frown: {
            QPainterPath arc;
            arc.moveTo(m.x() - w / 2, m.y() + w * 0.25);
            arc.quadTo(m.x(), m.y() - w * 0.25, m.x() + w / 2, m.y() + w * 0.25);
            p.setPen(InkPen(4.2));
            p.drawPath(arc);
            break;
        }
        case Mouth::Flat:
            p.setPen(InkPen(4.2));
            p.drawLine(QPointF(m.x() - w * 0.35, m.y() + w * 0.05),
                       QPointF(m.x() + w * 0.35, m.y() + w * 0.05));
            break;
        case Mouth::Teeth: {
            const QRectF box(m.x() - w * 0.55, m.y() - w * 0.2, w * 1.1, w * 0.45);
            p.setPen(InkPen(3.2));
            p.setBrush(Qt::white);
            p.drawRoundedRect(box, w * 0.15, w * 0.15);
            p.setPen(InkPen(1.8));
            p.drawLine(QPointF(box.left(), box.center().y()),
                       QPointF(box.right(), box.center().y()));
            for (int i = 1; i < 4; ++i) {
                const double x = box.left() + box.width() * i / 4;
                p.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
            }
            break;
        }
        case Mouth::Wavy: {
            QPainterPath wave;
            const double phase = 2 * M_PI * t;
            for (int i = 0; i <= 20; ++i) {
                const double x = m.x() - w / 2 + w * i / 20.0;
                const double y = m.y() + w * 0.1 * qSin(i * 0.9 + phase);
                if (i == 0)
                    wave.moveTo(x, y);
                else
                    wave.lineTo(x, y);
            }
            p.setPen(InkPen(3.6));
            p.drawPath(wave);
            break;
        }
        case Mouth::Kiss: {
            QPainterPath lips;
            lips.moveTo(m.x() - w * 0.05, m.y() - w * 0.2);
            lips.quadTo(m.x() + w * 0.25, m.y() - w * 0.12, m.x(), m.y() + w * 0.02);
            lips.quadTo(m.x() + w * 0.25, m.y() + w * 0.12, m.x() - w * 0.05, m.y() + w * 0.24);
            p.setPen(InkPen(3.8));
            p.drawPath(lips);
            break;
        }
        case Mouth::Cat: {
            QPainterPath cat;
            cat.moveTo(m.x() - w * 0.4, m.y());
            cat.quadTo(m.x() - w * 0.2, m.y() + w * 0.3, m.x(), m.y());
            cat.quadTo(m.x() + w * 0.2, m.y() + w * 0.3, m.x() + w * 0.4, m.y());
            p.setPen(InkPen(3.8));
            p.drawPath(cat);
            break;
        }
    }
}

void DrawExtra(QPainter& p, const FaceLook& f, const Geometry& g, double t) {
    const QPointF c = g.c;
    const double r = g.r;
    switch (f.extra) {
        case Extra::None:
        case Extra::Horns:
        case Extra::Halo:
            break;
        case Extra::Blush:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 105, 130, 110 + int(40 * Wave(t))));
            for (double side : {-1.0, 1.0})
                p.drawEllipse(QPointF(c.x() + side * r * 0.58, c.y() + r * 0.2), r * 0.18,
                              r * 0.11);
            break;
        case Extra::Sweat: {
            const QPointF d(c.x() + r * 0.72, c.y() - r * 0.55 + r * 0.45 * t);
            QPainterPath drop;
            drop.moveTo(d + QPointF(0, -r * 0.2));
            drop.quadTo(d + QPointF(r * 0.16, r * 0.05), d + QPointF(0, r * 0.1));
            drop.quadTo(d + QPointF(-r * 0.16, r * 0.05), d + QPointF(0, -r * 0.2));
            FillOutlined(p, drop, kWater, 2.5);
            break;
        }
        case Extra::Tears:
            for (double side : {-1.0, 1.0}) {
                for (int k = 0; k < 2; ++k) {
                    const double phase = std::fmod(t + k * 0.5, 1.0);
                    const QPointF d(c.x() + side * r * 0.42, c.y() + r * (0.05 + 0.8 * phase));
                    p.setPen(InkPen(1.8, kWater.darker(140)));
                    p.setBrush(kWater);
                    p.drawEllipse(d, r * 0.08, r * 0.12);
                }
            }
            break;
        case Extra::Anger: {
            const double k = 1 + 0.25 * qAbs(Wave(t));
            const QPointF a(c.x() + r * 0.62, c.y() - r * 0.62);
            p.setPen(InkPen(4 * k, QColor(0xE02020)));
            for (int q = 0; q < 4; ++q) {
                p.save();
                p.translate(a);
                p.rotate(90 * q);
                QPainterPath vein;
                vein.moveTo(r * 0.06 * k, r * 0.2 * k);
                vein.quadTo(r * 0.06 * k, r * 0.06 * k, r * 0.2 * k, r * 0.06 * k);
                p.setBrush(Qt::NoBrush);
                p.drawPath(vein);
                p.restore();
            }
            break;
        }
        case Extra::Sleep:
            for (int k = 0; k < 3; ++k) {
                const double phase = std::fmod(t + k / 3.0, 1.0);
                Glyph(p, QStringLiteral("Z"),
                      QPointF(c.x() + r * (0.55 + 0.4 * phase), c.y() - r * (0.5 + 0.7 * phase)),
                      8 + 14 * phase, QColor(0x6FA8FF));
            }
            break;
        case Extra::Hearts:
            for (int k = 0; k < 2; ++k) {
                const double phase = std::fmod(t + k * 0.5, 1.0);
                const QPointF h(c.x() + (k ? 1 : -1) * r * 0.75 + 4 * Wave(phase),
                                c.y() - r * (0.3 + 0.9 * phase));
                FillOutlined(p, HeartPath(h, 7 + 3 * phase), QColor(0xF0304A), 2);
            }
            break;
        case Extra::Sparkle:
            Sparkle(p, {c.x() - r * 0.85, c.y() - r * 0.7}, 9 * qMax(0.0, Wave(t)));
            Sparkle(p, {c.x() + r * 0.9, c.y() - r * 0.35}, 9 * qMax(0.0, -Wave(t)));
            Sparkle(p, {c.x() + r * 0.6, c.y() + r * 0.85}, 7 * qMax(0.0, Wave(t + 0.25)));
            break;
        case Extra::Question:
            Glyph(p, QStringLiteral("?"), {c.x() + r * 0.8, c.y() - r * 0.75 + 4 * Wave(t)}, 30,
                  QColor(0x4AA3FF));
            break;
        case Extra::Exclaim:
            Glyph(p, QStringLiteral("!"), {c.x() + r * 0.82, c.y() - r * 0.75 - 4 * qAbs(Wave(t))},
                  30, QColor(0xFF4040));
            break;
        case Extra::Notes: {
            const double phase = t;
            Glyph(p, QString(QChar(0x266A)),
                  {c.x() + r * 0.8 + 3 * Wave(t), c.y() - r * (0.4 + 0.5 * phase)}, 24,
                  QColor(0xB05CFF));
            break;
        }
        case Extra::Fire:
            for (int k = -1; k <= 1; ++k) {
                const double h = r * (0.5 + 0.18 * Wave(t + k * 0.3, 2));
                const QPointF base(c.x() + k * r * 0.45, c.y() - r * 0.8);
                QPainterPath flame;
                flame.moveTo(base + QPointF(-r * 0.22, 0));
                flame.quadTo(base + QPointF(-r * 0.2, -h * 0.7), base + QPointF(0, -h));
                flame.quadTo(base + QPointF(r * 0.2, -h * 0.7), base + QPointF(r * 0.22, 0));
                flame.closeSubpath();
                FillOutlined(p, flame, QColor(0xFF7A1A), 2.5);
            }
            break;
        case Extra::Bubble: {
            const double k = 0.3 + 0.7 * qAbs(Wave(t * 0.5));
            p.setPen(InkPen(2, kWater.darker(130)));
            p.setBrush(QColor(150, 210, 255, 150));
            p.drawEllipse(QPointF(c.x() + r * 0.2, c.y() + r * 0.12), r * 0.25 * k, r * 0.25 * k);
            break;
        }
    }
}

void HornsAndHalo(QPainter& p, const FaceLook& f, const Geometry& g, double t) {
    if (f.extra == Extra::Horns) {
        for (double side : {-1.0, 1.0}) {
            QPainterPath horn;
            horn.moveTo(g.c.x() + side * g.r * 0.3, g.c.y() - g.r * 0.85);
            horn.quadTo(g.c.x() + side * g.r * 0.85, g.c.y() - g.r * 1.05,
                        g.c.x() + side * g.r * 0.75, g.c.y() - g.r * 1.4);
            horn.quadTo(g.c.x() + side * g.r * 0.7, g.c.y() - g.r * 0.95,
                        g.c.x() + side * g.r * 0.7, g.c.y() - g.r * 0.6);
            horn.closeSubpath();
            FillOutlined(p, horn, QColor(0xC0202A), 3);
        }
    }
    if (f.extra == Extra::Halo) {
        p.setPen(InkPen(5, QColor(0xFFD21F)));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(g.c.x(), g.c.y() - g.r * 1.05 + 3 * Wave(t)), g.r * 0.6, g.r * 0.16);
    }
}

void ApplyMotion(QPainter& p, Motion motion, double t, QPointF pivot) {
    switch (motion) {
        case Motion::Still:
            break;
        case Motion::Bounce:
            p.translate(0, -7 * qAbs(Wave(t, 0.5)));
            break;
        case Motion::Shake:
            p.translate(5 * Wave(t, 2), 0);
            break;
        case Motion::Pulse: {
            const double k = 1 + 0.08 * Wave(t);
            p.translate(pivot);
            p.scale(k, k);
            p.translate(-pivot);
            break;
        }
        case Motion::Tilt:
            p.translate(pivot);
            p.rotate(12 * Wave(t));
            p.translate(-pivot);
            break;
        case Motion::Nod:
            p.translate(0, 3 * Wave(t));
            p.translate(pivot);
            p.rotate(4 * Wave(t + 0.25));
            p.translate(-pivot);
            break;
        case Motion::Spin:
            p.translate(pivot);
            p.rotate(360 * t);
            p.translate(-pivot);
            break;
    }
}

QImage Canvas(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

QImage DrawFace(int size, const FaceLook& f, int frame, int frames) {
    const double t = double(frame) / frames;
    QImage image = Canvas(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 100.0, size / 100.0);
    const Geometry g = HeadGeometry(f.head);
    ApplyMotion(p, f.motion, t, g.c);
    const QColor skin = f.head == Head::Gold ? QColor(0xFFC84A) : f.skin;
    EarsBehind(p, f.head, g, skin, t);
    HornsAndHalo(p, f, g, t);
    Ball(p, g.c, g.r, skin);
    Shine(p, g.c, g.r);
    HeadFront(p, f.head, g, skin, t);
    DrawEyes(p, f, g, t, frame, frames);
    DrawMouth(p, f, g, t, frame);
    DrawExtra(p, f, g, t);
    return image;
}

QImage DrawSymbol(int size, const SymbolLook& s, int frame, int frames) {
    const double t = double(frame) / frames;
    QImage image = Canvas(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 100.0, size / 100.0);
    const QPointF c(50, 52);
    ApplyMotion(p, s.motion, t, c);
    const QColor col = s.colour;
    auto shaded = [&](const QPainterPath& path, const QColor& base, double width = 4.5) {
        const QRectF box = path.boundingRect();
        QRadialGradient g(box.center() + QPointF(-box.width() * 0.2, -box.height() * 0.25),
                          qMax(box.width(), box.height()) * 0.8);
        g.setColorAt(0, base.lighter(150));
        g.setColorAt(0.55, base);
        g.setColorAt(1, base.darker(135));
        p.setPen(InkPen(width, Outline(base)));
        p.setBrush(g);
        p.drawPath(path);
    };
    switch (s.symbol) {
        case Symbol::Heart: {
            shaded(HeartPath(c, 34), col);
            Shine(p, c + QPointF(-6, -8), 30);
            break;
        }
        case Symbol::BrokenHeart: {
            const double gap = 6 * qAbs(Wave(t, 0.5));
            QPainterPath heart = HeartPath(c, 34);
            QPainterPath crack;
            crack.moveTo(c.x(), 0);
            crack.lineTo(c.x() - 5, 35);
            crack.lineTo(c.x() + 5, 52);
            crack.lineTo(c.x() - 3, 68);
            crack.lineTo(c.x(), 100);
            QPainterPath left = crack;
            left.lineTo(0, 100);
            left.lineTo(0, 0);
            left.closeSubpath();
            p.save();
            p.translate(-gap, gap * 0.3);
            p.rotate(-gap * 0.6);
            shaded(heart.intersected(left), col);
            p.restore();
            p.save();
            p.translate(gap, gap * 0.3);
            p.rotate(gap * 0.6);
            shaded(heart.subtracted(left), col);
            p.restore();
            break;
        }
        case Symbol::Star:
            shaded(StarPath(c, 42, 18, 5, 0), col);
            Sparkle(p, {82, 18}, 10 * qMax(0.0, Wave(t)));
            Sparkle(p, {16, 80}, 8 * qMax(0.0, -Wave(t)));
            break;
        case Symbol::Rose: {
            p.setPen(InkPen(5, QColor(0x2E7D32)));
            p.drawLine(QPointF(50, 55), QPointF(50, 95));
            QPainterPath leaf;
            leaf.moveTo(50, 78);
            leaf.quadTo(70, 62, 78, 74);
            leaf.quadTo(66, 86, 50, 78);
            shaded(leaf, QColor(0x43A047), 3);
            shaded(QPainterPath([&] {
                       QPainterPath bloom;
                       bloom.addEllipse(QPointF(50, 38), 26, 24);
                       return bloom;
                   }()),
                   col);
            p.setPen(InkPen(3, Outline(col)));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(38, 26, 24, 22), 30 * 16, 250 * 16);
            p.drawArc(QRectF(44, 32, 12, 11), 200 * 16, 250 * 16);
            break;
        }
        case Symbol::Flame: {
            const double h = 80 + 8 * Wave(t, 2), sway = 5 * Wave(t);
            QPainterPath outer;
            outer.moveTo(50, 95);
            outer.cubicTo(15, 90, 18, 50, 40 + sway, 95 - h);
            outer.cubicTo(52, 40, 70, 45, 66, 30);
            outer.cubicTo(88, 50, 88, 90, 50, 95);
            shaded(outer, col);
            QPainterPath inner;
            inner.moveTo(50, 92);
            inner.cubicTo(34, 88, 36, 66, 48 - sway, 50);
            inner.cubicTo(58, 64, 68, 82, 50, 92);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xFFE066));
            p.drawPath(inner);
            break;
        }
        case Symbol::Bolt: {
            QPainterPath bolt;
            bolt.moveTo(58, 4);
            bolt.lineTo(22, 56);
            bolt.lineTo(46, 56);
            bolt.lineTo(36, 96);
            bolt.lineTo(78, 40);
            bolt.lineTo(54, 40);
            bolt.closeSubpath();
            shaded(bolt, Wave(t, 2) > 0.3 ? col.lighter(130) : col);
            break;
        }
        case Symbol::Gift: {
            const double lift = 8 * qMax(0.0, Wave(t));
            shaded(QPainterPath([] {
                       QPainterPath box;
                       box.addRoundedRect(QRectF(18, 46, 64, 48), 5, 5);
                       return box;
                   }()),
                   col);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xFFD21F));
            p.drawRect(QRectF(44, 46, 12, 48));
            p.save();
            p.translate(0, -lift);
            shaded(QPainterPath([] {
                       QPainterPath lid;
                       lid.addRoundedRect(QRectF(12, 32, 76, 16), 4, 4);
                       return lid;
                   }()),
                   col.darker(110));
            p.setPen(InkPen(4, QColor(0xD09A00)));
            p.setBrush(QColor(0xFFD21F));
            p.drawEllipse(QPointF(40, 25), 10, 7);
            p.drawEllipse(QPointF(60, 25), 10, 7);
            p.restore();
            break;
        }
        case Symbol::Cake: {
            shaded(QPainterPath([] {
                       QPainterPath cake;
                       cake.addRoundedRect(QRectF(16, 50, 68, 42), 8, 8);
                       return cake;
                   }()),
                   QColor(0xF6C28B));
            p.setPen(Qt::NoPen);
            p.setBrush(col);
            QPainterPath icing;
            icing.moveTo(16, 58);
            for (int i = 0; i <= 6; ++i)
                icing.quadTo(16 + i * 11.3 + 5.6, 70, 16 + (i + 1) * 11.3, 58);
            icing.lineTo(84, 50);
            icing.lineTo(16, 50);
            p.drawPath(icing);
            p.setPen(InkPen(3, QColor(0x3B82F6).darker(150)));
            p.setBrush(QColor(0x6EA8FF));
            p.drawRect(QRectF(46, 28, 8, 22));
            const double k = 1 + 0.2 * Wave(t, 2);
            QPainterPath flame;
            flame.moveTo(50, 27);
            flame.quadTo(42, 20, 50, 27 - 14 * k);
            flame.quadTo(58, 20, 50, 27);
            shaded(flame, QColor(0xFF9F1A), 2);
            break;
        }
        case Symbol::Sun: {
            p.save();
            p.translate(c);
            p.rotate(45 * t);
            p.setPen(InkPen(6, col.darker(130)));
            for (int i = 0; i < 8; ++i) {
                p.drawLine(QPointF(0, -34), QPointF(0, -46));
                p.rotate(45);
            }
            p.restore();
            Ball(p, c, 27, col);
            Shine(p, c, 27);
            break;
        }
        case Symbol::Moon: {
            QPainterPath moon;
            moon.addEllipse(QPointF(46, 52), 36, 36);
            QPainterPath bite;
            bite.addEllipse(QPointF(66, 40), 30, 30);
            shaded(moon.subtracted(bite), col);
            Sparkle(p, {78, 70}, 9 * qMax(0.0, Wave(t)));
            Sparkle(p, {84, 22}, 7 * qMax(0.0, -Wave(t)));
            break;
        }
        case Symbol::Note: {
            p.translate(0, -6 * qAbs(Wave(t)));
            p.setPen(InkPen(6, Outline(col)));
            p.drawLine(QPointF(40, 74), QPointF(40, 20));
            p.drawLine(QPointF(78, 64), QPointF(78, 12));
            QPainterPath beam;
            beam.moveTo(38, 18);
            beam.lineTo(80, 8);
            beam.lineTo(80, 22);
            beam.lineTo(38, 32);
            beam.closeSubpath();
            shaded(beam, col, 3);
            Ball(p, {30, 76}, 13, 10, col);
            Ball(p, {68, 66}, 13, 10, col);
            break;
        }
        case Symbol::Trophy: {
            p.setPen(InkPen(6, Outline(col)));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(10, 24, 24, 28), 90 * 16, 180 * 16);
            p.drawArc(QRectF(66, 24, 24, 28), -90 * 16, 180 * 16);
            QPainterPath cup;
            cup.moveTo(24, 16);
            cup.lineTo(76, 16);
            cup.quadTo(76, 62, 50, 66);
            cup.quadTo(24, 62, 24, 16);
            shaded(cup, col);
            QPainterPath base;
            base.addRect(QRectF(44, 64, 12, 14));
            base.addRoundedRect(QRectF(28, 78, 44, 14), 4, 4);
            shaded(base, col.darker(115));
            p.save();
            p.setClipPath(cup);
            p.setPen(InkPen(7, QColor(255, 255, 255, 170)));
            const double x = -20 + 140 * t;
            p.drawLine(QPointF(x, 70), QPointF(x + 30, 0));
            p.restore();
            break;
        }
        case Symbol::Crown: {
            QPainterPath crown;
            crown.moveTo(14, 80);
            crown.lineTo(8, 28);
            crown.lineTo(32, 50);
            crown.lineTo(50, 18);
            crown.lineTo(68, 50);
            crown.lineTo(92, 28);
            crown.lineTo(86, 80);
            crown.closeSubpath();
            shaded(crown, col);
            p.setPen(Qt::NoPen);
            for (int i = 0; i < 3; ++i) {
                p.setBrush(i == 1 ? QColor(0xE8384F) : QColor(0x3BA7FF));
                p.drawEllipse(QPointF(30 + i * 20, 66), 6, 6);
            }
            Sparkle(p, {50, 12}, 10 * qMax(0.0, Wave(t)));
            break;
        }
        case Symbol::Diamond: {
            QPainterPath gem;
            gem.moveTo(24, 34);
            gem.lineTo(38, 16);
            gem.lineTo(62, 16);
            gem.lineTo(76, 34);
            gem.lineTo(50, 88);
            gem.closeSubpath();
            shaded(gem, col);
            p.setPen(InkPen(2.5, Outline(col)));
            p.drawLine(QPointF(24, 34), QPointF(76, 34));
            p.drawLine(QPointF(40, 34), QPointF(50, 88));
            p.drawLine(QPointF(60, 34), QPointF(50, 88));
            p.drawLine(QPointF(38, 16), QPointF(44, 34));
            p.drawLine(QPointF(62, 16), QPointF(56, 34));
            Sparkle(p, {74, 20}, 11 * qMax(0.0, Wave(t)));
            Sparkle(p, {28, 62}, 8 * qMax(0.0, -Wave(t)));
            break;
        }
        case Symbol::Rocket: {
            p.translate(2 * Wave(t, 3), -4 * Wave(t));
            const double h = 14 + 8 * qAbs(Wave(t, 2));
            QPainterPath fire;
            fire.moveTo(40, 78);
            fire.quadTo(50, 78 + h * 1.6, 60, 78);
            fire.closeSubpath();
            shaded(fire, QColor(0xFF8A1F), 2.5);
            QPainterPath body;
            body.moveTo(50, 6);
            body.cubicTo(72, 24, 70, 60, 62, 80);
            body.lineTo(38, 80);
            body.cubicTo(30, 60, 28, 24, 50, 6);
            shaded(body, QColor(0xECEFF4));
            for (double side : {-1.0, 1.0}) {
                QPainterPath fin;
                fin.moveTo(50 + side * 14, 58);
                fin.lineTo(50 + side * 28, 84);
                fin.lineTo(50 + side * 12, 80);
                fin.closeSubpath();
                shaded(fin, col, 3);
            }
            Ball(p, {50, 38}, 9, QColor(0x5BC0FF));
            break;
        }
        case Symbol::Clap: {
            const double gap = 10 * qAbs(Wave(t));
            for (double side : {-1.0, 1.0}) {
                p.save();
                p.translate(50 + side * (13 + gap), 54);
                p.rotate(side * 14);
                QPainterPath palm;
                palm.addRoundedRect(QRectF(-12, -34, 24, 64), 12, 12);
                shaded(palm, col);
                p.restore();
            }
            if (gap < 3) {
                Sparkle(p, {20, 18}, 9);
                Sparkle(p, {82, 20}, 8);
            }
            break;
        }
        case Symbol::Bomb: {
            Ball(p, {46, 60}, 32, QColor(0x3A3F4B));
            Shine(p, {46, 60}, 32);
            p.setPen(InkPen(5, QColor(0x8D6E63)));
            p.setBrush(Qt::NoBrush);
            QPainterPath fuse;
            fuse.moveTo(66, 34);
            fuse.quadTo(76, 16, 86, 22);
            p.drawPath(fuse);
            Sparkle(p, {86, 20}, 8 + 6 * qAbs(Wave(t, 2)), QColor(0xFFB300));
            break;
        }
        case Symbol::Coffee: {
            p.setPen(InkPen(5, Outline(col)));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(76, 64), 11, 12);
            QPainterPath cup;
            cup.moveTo(18, 44);
            cup.lineTo(78, 44);
            cup.quadTo(76, 92, 48, 92);
            cup.quadTo(20, 92, 18, 44);
            shaded(cup, col);
            p.setPen(InkPen(4, QColor(120, 120, 120, 170)));
            for (int k = 0; k < 3; ++k) {
                QPainterPath steam;
                const double x = 32 + k * 14, y = 38 - 6 * t;
                steam.moveTo(x, y);
                steam.quadTo(x - 6, y - 8, x, y - 16);
                steam.quadTo(x + 6, y - 24, x, y - 30);
                p.drawPath(steam);
            }
            break;
        }
        case Symbol::Beer: {
            p.setPen(InkPen(5, Outline(col)));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(68, 42, 20, 32), 8, 8);
            shaded(QPainterPath([] {
                       QPainterPath mug;
                       mug.addRoundedRect(QRectF(20, 30, 52, 64), 6, 6);
                       return mug;
                   }()),
                   col);
            Ball(p, {32, 30}, 12, QColor(0xFFFDF5));
            Ball(p, {50, 26}, 14, QColor(0xFFFDF5));
            Ball(p, {66, 30}, 11, QColor(0xFFFDF5));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 180));
            for (int k = 0; k < 3; ++k) {
                const double phase = std::fmod(t + k / 3.0, 1.0);
                p.drawEllipse(QPointF(32 + k * 12, 88 - 44 * phase), 3, 3);
            }
            break;
        }
        case Symbol::Balloon: {
            p.translate(0, -5 * Wave(t));
            p.setPen(InkPen(2.5, QColor(0x555555)));
            p.setBrush(Qt::NoBrush);
            QPainterPath string;
            string.moveTo(50, 74);
            string.quadTo(40 + 8 * Wave(t), 86, 52, 98);
            p.drawPath(string);
            Ball(p, {50, 40}, 30, 35, col);
            Shine(p, {50, 40}, 32);
            break;
        }
        case Symbol::Paw: {
            Ball(p, {50, 64}, 22, 18, col);
            Ball(p, {26, 40}, 9, 11, col);
            Ball(p, {42, 26}, 9, 11, col);
            Ball(p, {58, 26}, 9, 11, col);
            Ball(p, {74, 40}, 9, 11, col);
            break;
        }
        case Symbol::Bone: {
            p.translate(c);
            p.rotate(-30 + 12 * Wave(t));
            p.translate(-c);
            QPainterPath bone;
            bone.addRoundedRect(QRectF(22, 44, 56, 16), 6, 6);
            for (double x : {22.0, 78.0}) {
                bone.addEllipse(QPointF(x, 42), 10, 10);
                bone.addEllipse(QPointF(x, 62), 10, 10);
            }
            shaded(bone.simplified(), col);
            break;
        }
        case Symbol::Text: {
            QPainterPath badge;
            badge.addRoundedRect(QRectF(3, 14, 94, 72), 20, 20);
            shaded(badge, col, 4);
            const bool wide = s.text.size() > 1;
            Glyph(p, s.text, c, wide ? 44 : 60, QColor(0xFFFDF0), false, 84);
            Sparkle(p, {88, 14}, 9 * qMax(0.0, Wave(t)));
            break;
        }
    }
    return image;
}
