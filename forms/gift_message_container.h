#pragma once
// The gift window: the overlay's gift pane moved into a floating window of its own. A child of
// the overlay, created at the first split and kept (hidden while merged) until the overlay goes.

#include "core/sigslot.h"
#include "xmlui/frameless_dialog.h"

class LinkLight;
class QLayoutWidget;

class GiftMessageContainer : public QUI::QFramelessDialog, public sigslot::has_slots {
    Q_OBJECT

public:
    static constexpr int kResizeBorder = 3;

    GiftMessageContainer(QWidget* parent, QLayoutWidget* giftCover);

    QWidget* mainWidget() const { return m_mainWidget; }
    // The link light, in the top right corner over the gift pane.
    LinkLight* linkLight() const { return m_linkLight; }

protected:
    // Escape would reject the dialog, which hides it; these windows stay until closed.
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_mainWidget = nullptr;
    QLayoutWidget* m_giftCover = nullptr;
    LinkLight* m_linkLight = nullptr;
};
