#pragma once
// Hands the pointer's window gestures from a child that would keep them to the window: over a
// rich-text view's viewport a press, the moves while a button is held, the release and a double
// click go to the top-level window instead (its edge band resizes, a left drag moves it, a right
// click opens its menu). Moves with no button held stay with the view, so its hover tips work.
// The views take no text selection or link click with the mouse, so nothing is lost there.

#include <QObject>

class QWidget;

// An event filter; GUI thread only. The window is the watched child's window at the time of the
// event, so a view that moves into another window (the split gift pane) follows it.
class WindowMouseRouter : public QObject {
public:
    explicit WindowMouseRouter(QObject* parent);

    // Routes `child`'s mouse gestures to its window from now on.
    void watch(QWidget* child);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
