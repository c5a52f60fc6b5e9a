// Indicators, slider, busy spinner, small glyphs of the windows and the error bubble.

#include "tools/pictures/gif_writer.h"
#include "tools/pictures/painting.h"

#include <cmath>

namespace pictures {
namespace {

const QColor kBorderGrey(0xb8, 0xb8, 0xb8);
const QColor kDisabledFill(0xf0, 0xf0, 0xf0);
const QColor kDisabledLine(0xd2, 0xd2, 0xd2);

// Draws a 12 px rounded box. An invalid mark colour, like the default QColor used as none, leaves
// out the tick.
QImage checkBox(const QColor& fill, const QColor& border, const QColor& mark) {
    Canvas c(12, 12);
    QPainter& p = c.painter;
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    // The half-pixel inset keeps the 1 px border inside the 12 px canvas.
    p.drawPath(roundedRect(QRectF(0.5, 0.5, 11, 11), 2));
    if (mark.isValid()) {
        p.setPen(QPen(mark, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3, 6.2), QPointF(5.1, 8.3), QPointF(9, 3.9)}));
    }
    p.end();
    return c.image;
}

// The same scheme as checkBox, for round buttons: an invalid dot colour draws only the ring.
QImage radio(const QColor& fill, const QColor& ring, const QColor& dot) {
    Canvas c(12, 12);
    QPainter& p = c.painter;
    p.setPen(QPen(ring, 1.1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(0.6, 0.6, 10.8, 10.8));
    if (dot.isValid()) {
        p.setPen(Qt::NoPen);
        p.setBrush(dot);
        p.drawEllipse(QRectF(3.3, 3.3, 5.4, 5.4));
    }
    p.end();
    return c.image;
}

QImage sliderTrack() {
    Canvas c(210, 6);
    c.painter.setPen(Qt::NoPen);
    c.painter.setBrush(QColor(0xdd, 0xe3, 0xe8));
    // A corner radius of 2.5 is half the 5 px height, so both ends of the 210 px bar are fully
    // round.
    c.painter.drawPath(roundedRect(QRectF(0, 0.5, 210, 5), 2.5));
    c.painter.end();
    return c.image;
}

// A faint shadow disc is drawn first, slightly lower, then the ringed body on top. pressed swaps
// the body and the centre dot between white and blue.
QImage sliderHandle(bool pressed) {
    Canvas c(13, 13);
    QPainter& p = c.painter;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 30));
    p.drawEllipse(QRectF(0.5, 1.2, 12, 12));
    p.setBrush(pressed ? kBlue : Qt::white);
    p.setPen(QPen(kBlue, 1.4));
    p.drawEllipse(QRectF(1.2, 0.8, 10.6, 10.6));
    p.setPen(Qt::NoPen);
    p.setBrush(pressed ? Qt::white : kBlue);
    p.drawEllipse(QRectF(4.5, 4.1, 4, 4));
    p.end();
    return c.image;
}

// One frame of the busy spinner: a pale ring with a blue arc whose tail fades out.
QImage spinnerFrame(qreal angle) {
    const int size = 38;
    Canvas c(size, size);
    QPainter& p = c.painter;
    const QRectF ring(5, 5, 28, 28);
    p.setPen(QPen(QColor(0xe4, 0xee, 0xf3), 4));
    p.drawEllipse(ring);
    // The 270° arc is split into 24 segments of 11.25°, each drawn 0.6° longer so no seams show.
    // Alpha rises from 0.08 at the tail to about 0.96 at the head, and only the head segment gets
    // a round cap.
    const int steps = 24;
    for (int i = 0; i < steps; ++i) {
        const qreal t = qreal(i) / steps;
        QColor color = kBlue;
        color.setAlphaF(0.08 + 0.92 * t);
        p.setPen(QPen(color, 4, Qt::SolidLine, i == steps - 1 ? Qt::RoundCap : Qt::FlatCap));
        // Qt measures arcs in sixteenths of a degree, counter-clockwise, so negating start and
        // span makes them run clockwise. With angle 0 the tail starts at 6 o'clock and the arc
        // runs through 9 and 12 to end just past 3 o'clock; a larger angle turns the whole arc
        // clockwise.
        const qreal start = angle - 270 + t * 270;
        p.drawArc(ring, int(-start * 16), int(-(270.0 / steps + 0.6) * 16));
    }
    p.end();
    return c.image;
}

QImage retryIcon() {
    Canvas c(36, 36);
    QPainter& p = c.painter;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xf2, 0xe5));
    p.drawEllipse(QRectF(0, 0, 36, 36));
    p.setBrush(QColor(0xff, 0x9a, 0x2e));
    p.drawEllipse(QRectF(5, 5, 26, 26));
    // a circular arrow
    const QRectF arc(11, 11, 14, 14);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The arc starts at 60° and sweeps 280° counter-clockwise, leaving an 80° gap where the arrow
    // head sits.
    p.drawArc(arc, 60 * 16, 280 * 16);
    const qreal a = qDegreesToRadians(60.0);
    // The tip is the arc's start point on its 7 px radius. y is subtracted because screen y grows
    // downwards.
    const QPointF tip(arc.center().x() + 7 * std::cos(a), arc.center().y() - 7 * std::sin(a));
    QPainterPath head;
    head.moveTo(tip + QPointF(4.2, -0.6));
    head.lineTo(tip + QPointF(-1.2, -3.8));
    head.lineTo(tip + QPointF(-0.2, 2.6));
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(head);
    p.end();
    return c.image;
}

const QColor kTipColor(0xf2, 0x6b, 0x4f);

QImage tipIcon() {
    Canvas c(16, 16);
    QPainter& p = c.painter;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setBrush(kTipColor);
    p.drawPath(roundedRect(QRectF(7, 3.6, 2, 6.4), 1));
    p.drawEllipse(QRectF(6.9, 11, 2.2, 2.2));
    p.end();
    return c.image;
}

// The error bubble behind "请输入有效QX号": 165 x 46, body on top, tail pointing down at the
// number field below it. Its nine-slice borders are 30 14 11 26.
QImage errorBubble() {
    Canvas c(165, 46);
    QPainter& p = c.painter;
    QPainterPath path;
    const QRectF body(1, 1, 163, 35);
    path.addRoundedRect(body, 5, 5);
    QPainterPath tail;
    tail.moveTo(13, 35);
    tail.lineTo(17, 44);
    tail.lineTo(24, 35);
    tail.closeSubpath();
    // Uniting the tail with the rounded body gives one outline, so the shadow and the fill cover
    // both with no seam.
    path = path.united(tail);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    // The shadow is the same shape one pixel lower at alpha 40. It is painted before the body, so
    // only its lower edge shows.
    p.drawPath(path.translated(0, 1));
    p.setBrush(verticalGradient(body, QColor(0xf5, 0x7a, 0x5f), kTipColor));
    p.drawPath(path);
    p.end();
    return c.image;
}

QImage spritLine() {
    Canvas c(280, 1);
    // Alpha rises from 0 at both ends to 110 in the middle, so the 280 px line fades out towards
    // each side.
    QLinearGradient g(0, 0, 280, 0);
    g.setColorAt(0, QColor(255, 255, 255, 0));
    g.setColorAt(0.5, QColor(255, 255, 255, 110));
    g.setColorAt(1, QColor(255, 255, 255, 0));
    c.painter.fillRect(QRect(0, 0, 280, 1), g);
    c.painter.end();
    return c.image;
}

QImage backArrow(const QColor& color) {
    Canvas c(8, 12);
    c.painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A left-pointing chevron, inset from the 8 by 12 canvas so its round caps stay inside.
    c.painter.drawPolyline(QPolygonF({QPointF(6.5, 1.2), QPointF(1.6, 6), QPointF(6.5, 10.8)}));
    c.painter.end();
    return c.image;
}

QImage splitBar(const QColor& color) {
    Canvas c(2, 20);
    // A 1 px wide, 12 px tall line in a 20 px tall canvas, leaving 4 px above and below.
    c.painter.fillRect(QRectF(0.5, 4, 1, 12), color);
    c.painter.end();
    return c.image;
}

// The count mark of a keyword row: a little speech bubble with three dots.
QImage topicIcon(const QColor& color) {
    Canvas c(14, 13);
    QPainter& p = c.painter;
    QPainterPath path;
    path.addRoundedRect(QRectF(0.8, 0.8, 12.4, 9), 2.5, 2.5);
    QPainterPath tail;
    tail.moveTo(3, 9.5);
    tail.lineTo(2.6, 12.4);
    tail.lineTo(6.2, 9.5);
    // The tail is united into the bubble so the stroke draws a single outline, with no line across
    // the tail's joint.
    path = path.united(tail);
    p.setPen(QPen(color, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // Three dots of radius 0.85 at x 4.2, 7.0 and 9.8, along the bubble's middle.
    for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(4.2 + i * 2.8, 5.3), 0.85, 0.85);
    p.end();
    return c.image;
}

}  // namespace

bool drawControlPictures() {
    struct Named {
        QImage image;
        const char* path;
    };
    // Default-constructed and therefore invalid; it tells checkBox and radio to leave out the
    // mark.
    const QColor none;
    const QColor blueHover(0x45, 0xbb, 0xec);
    const QColor bluePressed(0x1a, 0x93, 0xc8);
    // Each picture is paired with its path for save. loading.png holds the angle-0 spinner frame,
    // which is also the first frame of loading.gif.
    const Named named[] = {
        {checkBox(Qt::white, kBorderGrey, none), "assistant/btn_choose_blue_normal.png"},
        {checkBox(QColor(0xe8, 0xf6, 0xfc), kBlue, none), "assistant/btn_choose_click.b.png"},
        {checkBox(kBlue, kBlue, Qt::white), "assistant/btn_nowchoose_normal.png"},
        {checkBox(blueHover, blueHover, Qt::white), "assistant/btn_nowchoose_hover.png"},
        {checkBox(bluePressed, bluePressed, Qt::white), "assistant/btn_nowchoose_click.png"},
        {checkBox(kDisabledFill, kDisabledLine, none), "assistant/btn_choose_disable.png"},
        {checkBox(kDisabledFill, kDisabledLine, QColor(0xb4, 0xb4, 0xb4)),
         "assistant/btn_choosen_disable.png"},
        {radio(Qt::white, QColor(0xa8, 0xa8, 0xa8), none), "assistant/btn_choose2_normal.png"},
        {radio(Qt::white, kBlue, kBlue), "assistant/btn_choose2n_click.png"},
        {radio(kDisabledFill, kDisabledLine, none), "assistant/btn_choose2_disabled.png"},
        {radio(kDisabledFill, kDisabledLine, QColor(0xbe, 0xbe, 0xbe)),
         "assistant/btn_choose2n_disabled.png"},
        {sliderTrack(), "assistant/toolbar_back.png"},
        {sliderHandle(false), "assistant/thumbimage_normal.png"},
        {sliderHandle(true), "assistant/thumbimage_press.png"},
        {spinnerFrame(0), "assistant/loading.png"},
        {retryIcon(), "assistant/retry_icon.png"},
        {tipIcon(), "assistant/tip_icon.png"},
        {errorBubble(), "assistant/2.png"},
        {spritLine(), "assistant/sprit_line.png"},
        // "black" pictures sit on the dark skin, "white" ones on the light skin
        {backArrow(QColor(0xe6, 0xe6, 0xe6)), "assistant/back_black.png"},
        {backArrow(QColor(0x4c, 0x4c, 0x4c)), "assistant/back_white.png"},
        {splitBar(QColor(255, 255, 255, 110)), "assistant/count_split_black.png"},
        {splitBar(QColor(0, 0, 0, 90)), "assistant/count_split_white.png"},
        {topicIcon(QColor(0xd8, 0xd8, 0xd8)), "assistant/topic_black.png"},
        {topicIcon(QColor(0x4c, 0x4c, 0x4c)), "assistant/topic_white.png"},
        {topicIcon(kBlue), "assistant/topic_hover.png"},
    };
    bool ok = true;
    // save is called before && is evaluated, so every picture is attempted even after an earlier
    // failure; ok ends false if any save fails.
    for (const Named& n : named) ok = save(n.image, QString::fromLatin1(n.path)) && ok;

    QList<QImage> frames;
    const int frameCount = 18;
    // Eighteen frames 20° apart; a nineteenth would equal frame 0, so the loop turns evenly. At 50
    // ms a frame, one turn takes 900 ms.
    for (int i = 0; i < frameCount; ++i) frames.append(spinnerFrame(360.0 * i / frameCount));
    // the login page is white, so the spinner is flattened on white
    ok = writeAnimatedGif(outputPath(QStringLiteral("assistant/loading.gif")), frames, 50,
                          Qt::white) &&
         ok;
    return ok;
}

}  // namespace pictures
