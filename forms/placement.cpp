/*
 * Computes where the overlay's companion windows go from plain rectangles, then moves real widgets
 * using those rules.
 */
#include "forms/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// Returns a pointer into `screens`, which is valid only while that list lives. With overlapping
// screens the first one in list order wins.
const QRect* ScreenHolding(const QPoint& p, const QList<QRect>& screens) {
    for (const QRect& s : screens)
        if (s.contains(p)) return &s;
    return nullptr;
}

}  // namespace

std::optional<QPoint> BesideOverlayPosition(const QRect& overlay, int windowWidth,
                                            const QList<QRect>& screens) {
    // For an overlay at (100,50) that is 300 wide, the probe is (410,50). With a window 400 wide,
    // the far edge is (810,50). If the probe's screen holds that far edge the answer is (410,50),
    // otherwise it is (-310,50).
    const QPoint probe(overlay.x() + overlay.width() + 10, overlay.y());
    const QRect* screen = ScreenHolding(probe, screens);
    if (!screen) return std::nullopt;
    const QPoint farEdge(overlay.x() + overlay.width() + 10 + windowWidth, overlay.y());
    if (screen->contains(farEdge)) return probe;
    // The left-hand position is not checked against any screen.
    return QPoint(overlay.x() - 10 - windowWidth, overlay.y());
}

std::optional<QPoint> GiftWindowOffset(const QRect& overlay, int giftPaneHeight,
                                       const QList<QRect>& screens) {
    const int h = overlay.height();
    for (const QRect& s : screens) {
        // Each screen tries below before above, in list order. For H=200 and G=150 the answers are
        // (0,60) or (0,-140).
        if (s.contains(QPoint(overlay.x(), overlay.y() + h + 20)))
            return QPoint(0, h + 10 - giftPaneHeight);
        if (s.contains(QPoint(overlay.x(), overlay.y() - 20)))
            return QPoint(0, 10 - giftPaneHeight);
    }
    return std::nullopt;
}

QList<QRect> ScreenRects() {
    QList<QRect> rects;
    for (QScreen* s : QGuiApplication::screens()) rects.append(s->geometry());
    return rects;
}

void PlaceBesideOverlay(QWidget* overlay, QWidget* window) {
    if (!overlay || !window) return;
    // The frame is mapped to global coordinates so it compares with the screens' geometry.
    const QRect frame(overlay->mapToGlobal(QPoint(0, 0)), overlay->size());
    const auto pos = BesideOverlayPosition(frame, window->width(), ScreenRects());
    if (!pos) return;
    // A child widget's move takes parent coordinates, so the global point is mapped into its
    // parent first.
    window->move(window->isWindow() || !window->parentWidget()
                     ? *pos
                     : window->parentWidget()->mapFromGlobal(*pos));
}
