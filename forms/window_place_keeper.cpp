/*
 * Parents itself to the window and filters its events. Show marks the window as shown, a move or
 * resize while it is visible restarts a one-second single-shot timer, and a hide or close saves at
 * once. save stores the text PlaceSetting gives for the current screens, and restore reads the
 * place back through RememberedPlace.
 */
#include "forms/window_place_keeper.h"

#include "core/settings_store.h"
#include "forms/forms_log.h"
#include "forms/remembered_place.h"

#include <QEvent>
#include <QWidget>

WindowPlaceKeeper::WindowPlaceKeeper(QWidget* window, QString name, std::function<QRect()> place)
    : QObject(window), m_window(window), m_name(std::move(name)), m_place(std::move(place)) {
    m_settle.setSingleShot(true);
    // Each move restarts the timer, so a drag lasting several seconds is saved only once, 1000 ms
    // after its last event.
    m_settle.setInterval(1000);
    connect(&m_settle, &QTimer::timeout, this, &WindowPlaceKeeper::save);
    m_window->installEventFilter(this);
}

bool WindowPlaceKeeper::restore() {
    const auto place = RememberedPlace(m_name, CurrentScreens(),
                                       [](const QString& key) { return ReadSetting(key); });
    if (!place) return false;
    m_window->setGeometry(*place);
    // Placed: a dialog is otherwise centred anew when it is shown.
    m_window->setAttribute(Qt::WA_Moved);
    qCInfo(lcForms, "%s window back in its place", qPrintable(m_name));
    return true;
}

void WindowPlaceKeeper::save() {
    // Stopping first keeps a pending timeout from saving a second time after a hide or close.
    m_settle.stop();
    // Before the first show the geometry is only a default, not a place to remember.
    if (!m_shown) return;
    const auto [key, text] =
        PlaceSetting(m_name, CurrentScreens(), m_place ? m_place() : m_window->geometry());
    // Skipping an equal value avoids rewriting the settings on every hide.
    if (ReadSetting(key) != text) WriteSetting(key, text);
}

bool WindowPlaceKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window) return false;
    switch (event->type()) {
        case QEvent::Show:
            m_shown = true;
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (m_shown && m_window->isVisible()) m_settle.start();
            break;
        case QEvent::Hide:
        case QEvent::Close:
            save();
            break;
        default:
            break;
    }
    // Always false, so the window still handles every event itself.
    return false;
}
