/*
 * Hooks a frameless window's hover and mouse events. Hover updates the resize pointer from the hit
 * test, and a left press on the band asks the window system to resize. If the system declines,
 * later moves recompute the geometry from the press point until release; ResizedGeometry does that
 * arithmetic without touching widgets.
 */
#include "forms/edge_resize.h"

#include <QHoverEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

EdgeResizer::EdgeResizer(QWidget* window, int border)
    : EdgeResizer(window, [window, border](const QPoint& pos) {
          // The window's current size is read on each call, so the band follows the window as it
          // grows or shrinks.
          return EdgeHitTest(pos.x(), pos.y(), window->width(), window->height(), border, true);
      }) {}

EdgeResizer::EdgeResizer(QWidget* window, HitTest hitTest)
    : QObject(window), m_window(window), m_hitTest(std::move(hitTest)) {
    m_window->setAttribute(Qt::WA_Hover);
    m_window->installEventFilter(this);
}

void EdgeResizer::showCursor(EdgeHit hit) {
    // WA_SetCursor tells whether the window has a cursor of its own. The cursor is unset only
    // then, and set only when the shape differs, so repeated hover moves do not reset it.
    const bool hasOwn = m_window->testAttribute(Qt::WA_SetCursor);
    if (hit == EdgeHit::Client) {
        if (hasOwn) m_window->unsetCursor();
        return;
    }
    const Qt::CursorShape shape = CursorFor(hit);
    if (!hasOwn || m_window->cursor().shape() != shape) m_window->setCursor(shape);
}

bool EdgeResizer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window) return false;
    switch (event->type()) {
        case QEvent::HoverMove:
            // While a manual resize runs the pointer keeps the shape it had at the press.
            if (m_manualEdge == EdgeHit::Client)
                showCursor(hitAt(static_cast<QHoverEvent*>(event)->position().toPoint()));
            return false;
        case QEvent::HoverLeave:
            if (m_manualEdge == EdgeHit::Client) showCursor(EdgeHit::Client);
            return false;
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            const EdgeHit hit = hitAt(mouse->position().toPoint());
            // Any earlier manual edge is cleared first, so every press starts with no manual
            // resize running.
            m_manualEdge = EdgeHit::Client;
            if (hit == EdgeHit::Client) return false;
            mouse->accept();
            QWindow* handle = m_window->windowHandle();
            // When the window system takes the resize, the press is only consumed. Otherwise the
            // start geometry and the global press position are kept for the moves that follow.
            if (handle && handle->startSystemResize(EdgesOf(hit))) return true;
            m_manualEdge = hit;
            m_startGeometry = m_window->geometry();
            m_startPos = mouse->globalPosition().toPoint();
            return true;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A move needs a manual resize running and the left button still held; otherwise it
            // goes on to the window untouched.
            if (m_manualEdge == EdgeHit::Client || !(mouse->buttons() & Qt::LeftButton))
                return false;
            // Each step works from the press geometry and the total pointer offset, not from the
            // previous step, so rounding never builds up.
            m_window->setGeometry(ResizedGeometry(m_startGeometry,
                                                  mouse->globalPosition().toPoint() - m_startPos,
                                                  EdgesOf(m_manualEdge), m_window->minimumSize()));
            mouse->accept();
            return true;
        }
        case QEvent::MouseButtonRelease:
            // The release ends a manual resize but is not consumed.
            m_manualEdge = EdgeHit::Client;
            return false;
        default:
            return false;
    }
}

QRect ResizedGeometry(const QRect& start, const QPoint& delta, Qt::Edges edges,
                      const QSize& minimum) {
    QRect r = start;
    // The ±1 comes from QRect's right edge being left + width − 1. Start left 100, right 399
    // (width 300), minimum 280 and delta.x +50 give left min(150, 120) = 120, so the width becomes
    // 280.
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
