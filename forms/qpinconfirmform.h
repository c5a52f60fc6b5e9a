#pragma once
// The question before pinning when nothing could unpin the overlay again: no tray icon to open the
// menu from, and no hot key that grabbed its key (in a Wayland session a grabbed key does not
// count: it fires only while an X11 window has the focus). It names the way back
// (`qxassistant --unpin`, and the hot-key setting or a desktop shortcut); the overlay pins only
// when the host confirms. GUI thread only.

#include "xmlui/simple_dialog.h"

class QLabel;

class QPinConfirmForm : public QUI::QSimpleDialog {
    Q_OBJECT

public:
    explicit QPinConfirmForm(bool waylandSession = false, QWidget* parent = nullptr);

    QLabel* tipLabel() const { return m_tipLabel; }

signals:
    // The host chose "仍然固定".
    void confirmed();

private:
    QLabel* m_tipLabel = nullptr;
};

// The tip's text, in a Wayland session or not.
QString PinWithoutWayBackText(bool waylandSession);
