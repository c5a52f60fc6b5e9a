/*
 * Filters the mouse events of watched children and resends each press, release, double click and
 * button-held move to the child's top-level window. Each one goes as a fresh event in that
 * window's coordinates, and the original is then eaten.
 */
#include "forms/window_mouse_router.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

WindowMouseRouter::WindowMouseRouter(QObject* parent) : QObject(parent) {}

void WindowMouseRouter::watch(QWidget* child) {
    if (child) child->installEventFilter(this);
}

bool WindowMouseRouter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            break;
        default:
            return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Hover moves keep reaching the child.
    if (event->type() == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) return false;
    if (!watched->isWidgetType()) return false;
    QWidget* window = static_cast<QWidget*>(watched)->window();
    // A watched top-level window is its own window, and resending to it would re-enter this
    // filter.
    if (!window || window == watched) return false;
    const QPointF global = mouse->globalPosition();
    const QPointF local = window->mapFromGlobal(global);
    // The target is a top-level window, so the local position and the window position are the same
    // point.
    QMouseEvent copy(event->type(), local, local, global, mouse->button(), mouse->buttons(),
                     mouse->modifiers(), mouse->pointingDevice());
    QCoreApplication::sendEvent(window, &copy);
    // True keeps the original from the child, so only the window acts on the gesture.
    return true;
}
