#pragma once
// The gift window: the overlay's gift pane moved into a floating window of its own. A child of
// the overlay, created at the first split and kept (hidden while merged) until the overlay goes.

#include "core/sigslot.h"
#include "xmlui/frameless_dialog.h"

class LinkLight;

class GiftMessageContainer : public QUI::QFramelessDialog, public sigslot::has_slots {
    Q_OBJECT

public:
    static constexpr int kResizeBorder = 3;

    explicit GiftMessageContainer(QWidget* parent);

    QWidget* mainWidget() const { return m_mainWidget; }
    // The link light, in the top right corner over the gift pane.
    LinkLight* linkLight() const { return m_linkLight; }

signals:
    // A right click anywhere on the window: the overlay opens its menu.
    void menuRequested();

protected:
    // Escape would reject the dialog, which hides it; these windows stay until closed.
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* m_mainWidget = nullptr;
    LinkLight* m_linkLight = nullptr;
};
