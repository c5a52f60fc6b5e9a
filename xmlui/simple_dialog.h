#pragma once
// QUI::QSimpleDialog: a frameless dialog with a drawn frame: nine-slice background, logo, caption,
// minimise and close buttons, and a client area into which the window loads its layout.
// A deriving window calls initFrame() once from its own set-up, then loads its layout with the
// client area as host.

#include "xmlui/frameless_dialog.h"

#include <QString>

class QLabel;
class QPushButton;

namespace QUI {

class QSimpleDialog : public QFramelessDialog {
    Q_OBJECT

public:
    static constexpr int kClientTop = 37;  // height of the title bar

    QSimpleDialog(QWidget* parent, const QString& title);

    // Gives a push button three border images through a style sheet keyed on its object name.
    static void setButtonImages(QPushButton* button, const QString& normal, const QString& hover,
                                const QString& pressed);

    QWidget* clientArea() const { return m_clientArea; }
    QLabel* captionLabel() const { return m_caption; }
    QString title() const { return m_title; }

public slots:
    // What the close button does; the default closes the window.
    virtual void closeDialog();
    // An empty background style gives the default frame.
    virtual void initFrame(const QString& backgroundStyle, const QString& secondStyle);
    virtual void createBackground(const QString& backgroundStyle, const QString& secondStyle);
    void onClickMini();
    void onClickClose();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void layoutFrame();

    QLabel* m_caption = nullptr;
    QLabel* m_logo = nullptr;
    QPushButton* m_mini = nullptr;
    QPushButton* m_close = nullptr;
    QString m_title;
    QWidget* m_clientArea = nullptr;
    QWidget* m_fill = nullptr;
    QWidget* m_secondBg = nullptr;
    int m_clientTop = kClientTop;
};

}  // namespace QUI
