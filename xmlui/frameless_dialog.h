#pragma once
// QUI::QFramelessDialog: a dialog without a window-system frame that the user drags by its
// background with the left button. Presses accepted by child widgets (buttons, editors, lists)
// never reach it, so a drag starts only on the background, labels and similar areas.

#include <QDialog>
#include <QPoint>

namespace QUI {

class QFramelessDialog : public QDialog {
    Q_OBJECT

public:
    explicit QFramelessDialog(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint m_dragAnchor;
    bool m_dragging = false;
};

}  // namespace QUI
