#pragma once
// The new-user tip: two pages of pictures laid over the overlay's client area, explaining how to
// move and how to resize the overlay, until the host ticks "不再提示". GUI thread only.

#include "xmlui/layout_widget.h"

class QPushButton;
class QRadioButton;
class QStackedWidget;

class QNewUserTipForm : public QLayoutWidget {
    Q_OBJECT

public:
    explicit QNewUserTipForm(QWidget* parent = nullptr);

    int currentPage() const;

private slots:
    void oncacelClicked();
    void onNextPageClicked();
    void onPrePageClicked();
    void onNotNoticeToggled(bool checked);

private:
    void showPage(int page);

    QWidget* m_clientWidget = nullptr;
    QStackedWidget* m_tipsStacedWidget = nullptr;
    QRadioButton* m_notNoticeCheck = nullptr;
    QRadioButton* m_notNoticeScaleCheck = nullptr;
};
