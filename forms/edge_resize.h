#pragma once
// Resizing a frameless window from its edge band: the pointer over the band, the start of a
// resize, and the steps of a resize the window runs itself when no window manager does it.

#include "forms/edge_hit_test.h"

#include <QPoint>
#include <QRect>
#include <QSize>

class QEvent;
class QWidget;

// Resizes `window` from the edge band: true when the press at `pos` (window coordinates) started
// a resize, which the window system then runs when it can; otherwise *manualEdge says which edge
// the window moves itself (ResizedGeometry on each move).
bool StartEdgeResize(QWidget* window, const QPoint& pos, int border, bool resizable,
                     EdgeHit* manualEdge);

// Called with every event of `window` (which has Qt::WA_Hover): on a hover move, which reaches
// the window over its children too, shows the resize pointer over the edge band and the window's
// own pointer elsewhere; on leaving, the window's own pointer. Other events are ignored.
void ShowEdgeCursor(QWidget* window, const QEvent* event, int border, bool resizable);

// One step of a resize the window runs itself: the geometry after the pointer moved by `delta`
// since the press, the moving edges stopping where the window would get smaller than `minimum`.
QRect ResizedGeometry(const QRect& start, const QPoint& delta, Qt::Edges edges,
                      const QSize& minimum);
