#pragma once
// QUI::QClickedLabel: a label that emits clicked() for a left press released inside it. Leaving
// the label while the button is held cancels the click; coming back restores it.

#include <QLabel>

namespace QUI {

class QClickedLabel : public QLabel {
    Q_OBJECT

public:
    explicit QClickedLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};

}  // namespace QUI
