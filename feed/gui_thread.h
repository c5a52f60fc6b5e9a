#pragma once
// The one way work crosses to the GUI thread (the thread of the application object): a queued
// call on a receiver that lives there. The call is dropped when the receiver is destroyed before
// the event loop reaches it. OnGuiThread / QX_ASSERT_GUI_THREAD guard code that touches widgets.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <utility>

inline bool OnGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Any thread: runs fn on receiver's thread (the GUI thread for every window and the room feed)
// once the event loop gets to it. Never runs it inline, even when called on that thread.
template <class Fn>
void PostToGui(QObject* receiver, Fn&& fn) {
    QMetaObject::invokeMethod(receiver, std::forward<Fn>(fn), Qt::QueuedConnection);
}

#define QX_ASSERT_GUI_THREAD() \
    Q_ASSERT_X(OnGuiThread(), Q_FUNC_INFO, "widgets are touched on the GUI thread only")
