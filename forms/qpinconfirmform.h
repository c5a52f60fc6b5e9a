#pragma once
// The question before pinning when nothing could unpin the overlay again: no tray icon to open the
// menu from, and no hot key that grabbed its key. It names the way back (`qxassistant --unpin`
// and the hot-key setting); the overlay pins only when the host confirms. GUI thread only.

#include "xmlui/simple_dialog.h"

class QLabel;

class QPinConfirmForm : public QUI::QSimpleDialog {
    Q_OBJECT

public:
    explicit QPinConfirmForm(QWidget* parent = nullptr);

    QLabel* tipLabel() const { return m_tipLabel; }

signals:
    // The host chose "仍然固定".
    void confirmed();

private:
    QLabel* m_tipLabel = nullptr;
};

// The tip's text.
QString PinWithoutWayBackText();
