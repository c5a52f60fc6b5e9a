#include "forms/edge_resize.h"

#include <QHoverEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

bool StartEdgeResize(QWidget* window, const QPoint& pos, int border, bool resizable,
                     EdgeHit* manualEdge) {
    const EdgeHit hit =
        EdgeHitTest(pos.x(), pos.y(), window->width(), window->height(), border, resizable);
    *manualEdge = EdgeHit::Client;
    if (hit == EdgeHit::Client) return false;
    QWindow* handle = window->windowHandle();
    if (handle && handle->startSystemResize(EdgesOf(hit))) return true;
    *manualEdge = hit;
    return true;
}

void ShowEdgeCursor(QWidget* window, const QEvent* event, int border, bool resizable) {
    const bool hasOwn = window->testAttribute(Qt::WA_SetCursor);
    EdgeHit hit = EdgeHit::Client;
    if (event->type() == QEvent::HoverMove) {
        const QPoint pos = static_cast<const QHoverEvent*>(event)->position().toPoint();
        hit = EdgeHitTest(pos.x(), pos.y(), window->width(), window->height(), border, resizable);
    } else if (event->type() != QEvent::HoverLeave) {
        return;
    }
    if (hit == EdgeHit::Client) {
        if (hasOwn) window->unsetCursor();
        return;
    }
    const Qt::CursorShape shape = CursorFor(hit);
    if (!hasOwn || window->cursor().shape() != shape) window->setCursor(shape);
}

QRect ResizedGeometry(const QRect& start, const QPoint& delta, Qt::Edges edges,
                      const QSize& minimum) {
    QRect r = start;
    if (edges & Qt::LeftEdge)
        r.setLeft(std::min(start.left() + delta.x(), start.right() - minimum.width() + 1));
    if (edges & Qt::RightEdge)
        r.setRight(std::max(start.right() + delta.x(), start.left() + minimum.width() - 1));
    if (edges & Qt::TopEdge)
        r.setTop(std::min(start.top() + delta.y(), start.bottom() - minimum.height() + 1));
    if (edges & Qt::BottomEdge)
        r.setBottom(std::max(start.bottom() + delta.y(), start.top() + minimum.height() - 1));
    return r;
}
