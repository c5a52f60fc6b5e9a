#pragma once
// Resizing a frameless window from its edge band: the resize pointer over the band, the start of
// a resize (run by the window system when it can) and the steps of a resize the window runs
// itself when no window manager does it.

#include "forms/edge_hit_test.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

class QWidget;

// An event filter on one frameless window (GUI thread): it shows the resize pointer over the edge
// band on hover (the window gets Qt::WA_Hover, so the pointer follows over its children too),
// takes a left press on the band and resizes the window from there. Every other event, the
// release included, goes on to the window. A child of the window.
class EdgeResizer : public QObject {
public:
    // Which part of the window a point (window coordinates) is over.
    using HitTest = std::function<EdgeHit(const QPoint& pos)>;

    // The band is `border` pixels wide along every edge.
    EdgeResizer(QWidget* window, int border);
    // The window says itself which part a point is over (for a window with an inner area that is
    // never an edge).
    EdgeResizer(QWidget* window, HitTest hitTest);

    EdgeHit hitAt(const QPoint& pos) const { return m_hitTest(pos); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCursor(EdgeHit hit);

    QWidget* m_window;
    HitTest m_hitTest;
    // The edge of a resize the window runs itself, from the press until the release.
    EdgeHit m_manualEdge = EdgeHit::Client;
    QRect m_startGeometry;
    QPoint m_startPos;
};

// One step of a resize the window runs itself: the geometry after the pointer moved by `delta`
// since the press, the moving edges stopping where the window would get smaller than `minimum`.
QRect ResizedGeometry(const QRect& start, const QPoint& delta, Qt::Edges edges,
                      const QSize& minimum);
