#pragma once
// Remembers a window's place in the settings, per set of screens (see remembered_place.h), and
// puts the window back there when it is built again.

#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>

#include <functional>

class QWidget;

// An event filter on one top-level window, its child; GUI thread only. A move or resize is
// stored a second after the window comes to rest, and at once when it is hidden or closed, so a
// program killed outright loses at most the last second.
class WindowPlaceKeeper : public QObject {
public:
    // `name` is the window's part of the settings key. `place` answers the frame to remember
    // (default: the window's geometry); the overlay answers its size with the gift pane in it.
    WindowPlaceKeeper(QWidget* window, QString name, std::function<QRect()> place = {});

    // Moves and resizes the window to its remembered place for the screens attached now; false
    // when there is none (the window keeps its default placement).
    bool restore();
    // Stores the window's place now (only for a window that has been shown).
    void save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    QString m_name;
    std::function<QRect()> m_place;
    QTimer m_settle;
    bool m_shown = false;
};
