/*
 * Draws a frame for a frameless dialog out of child widgets: a full-size styled fill with an
 * optional inset second background, a logo, a caption, minimise and close buttons, and a client
 * area below the title bar. initFrame creates them with the fill first, so later siblings stack
 * above it. layoutFrame places everything from the current size and runs again on every resize;
 * before initFrame the pointers are null and it skips them. The close button goes through the
 * virtual closeDialog, so a subclass can change what closing does.
 */
#include "xmlui/simple_dialog.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>

namespace QUI {
namespace {

// A border image sliced 37, 20, 9 and 20 pixels from top, right, bottom and left, with border
// widths to match, so the corners keep their size while the edges stretch.
const char kDefaultFrameStyle[] =
    "\tQWidget{border-image: url(:/common/blue_box_bg.png) 37 20 9 20; border-width: 37 20 9 "
    "20; }";

}  // namespace

QSimpleDialog::QSimpleDialog(QWidget* parent, const QString& title)
    : QFramelessDialog(parent), m_title(title) {}

void QSimpleDialog::setButtonImages(QPushButton* button, const QString& normal,
                                    const QString& hover, const QString& pressed) {
    if (!button) return;
    const QString name = button->objectName();
    // The selector uses the button's object name, so the name must be set before this call, as
    // initFrame does. Hover and pressed each get their own rule after the normal one.
    button->setStyleSheet(
        QStringLiteral("QPushButton#") + name + QStringLiteral("{ border-image: url(") + normal +
        QStringLiteral("); } \r\n") + QStringLiteral("QPushButton#") + name +
        QStringLiteral(":hover") + QStringLiteral("{ border-image: url(") + hover +
        QStringLiteral("); } \r\n") + QStringLiteral("QPushButton#") + name +
        QStringLiteral(":pressed") + QStringLiteral("{ border-image: url(") + pressed +
        QStringLiteral("); } \r\n"));
}

void QSimpleDialog::closeDialog() { close(); }

void QSimpleDialog::initFrame(const QString& backgroundStyle, const QString& secondStyle) {
    if (backgroundStyle.isEmpty()) {
        createBackground(QString::fromLatin1(kDefaultFrameStyle), QString());
    } else {
        createBackground(backgroundStyle, secondStyle);
    }

    m_logo = new QLabel(this);
    // The logo keeps this fixed 16 by 16 place; layoutFrame never moves it.
    m_logo->setGeometry(15, 13, 16, 16);
    m_logo->setPixmap(QPixmap(QStringLiteral(":/common/icon_logo.png")));

    m_caption = new QLabel(this);
    m_caption->setStyleSheet(QStringLiteral("color: #ffffff; font: 12px \"Microsoft YaHei\";"));
    m_caption->setObjectName(QStringLiteral("captionTitle"));
    m_caption->setText(m_title);

    m_mini = new QPushButton(this);
    m_mini->setObjectName(QStringLiteral("pushButtonMini"));
    setButtonImages(m_mini, QStringLiteral(":/common/min_normal.png"),
                    QStringLiteral(":/common/min_hover.png"),
                    QStringLiteral(":/common/min_hover.png"));

    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("pushButtonClose"));
    setButtonImages(m_close, QStringLiteral(":/common/btn_close_normal.png"),
                    QStringLiteral(":/common/btn_close_hover.png"),
                    QStringLiteral(":/common/btn_close_click.png"));

    m_clientArea = new QWidget(this);
    // Places the new children for the current size; resizeEvent repeats this whenever the size
    // changes.
    layoutFrame();

    connect(m_mini, &QPushButton::clicked, this, &QSimpleDialog::onClickMini);
    connect(m_close, &QPushButton::clicked, this, &QSimpleDialog::onClickClose);
}

void QSimpleDialog::createBackground(const QString& backgroundStyle, const QString& secondStyle) {
    m_fill = new QWidget(this);
    m_fill->setObjectName(QStringLiteral("FillWidget"));
    m_fill->setGeometry(0, 0, width(), height());
    m_fill->setStyleSheet(backgroundStyle);
    if (!secondStyle.isEmpty()) {
        m_secondBg = new QWidget(this);
        m_secondBg->setObjectName(QStringLiteral("secondBg"));
        // Inset 5 pixels on each side: a 400 by 300 dialog gives a 390 by 290 widget at 5,5.
        m_secondBg->setGeometry(5, 5, width() - 10, height() - 10);
        m_secondBg->setStyleSheet(secondStyle);
    }
}

void QSimpleDialog::onClickMini() { showMinimized(); }

void QSimpleDialog::onClickClose() { closeDialog(); }

void QSimpleDialog::layoutFrame() {
    const int w = width();
    const int h = height();
    if (m_caption) m_caption->setGeometry(37, 6, w, 30);
    // Both buttons hang from the right edge. At width 400 the minimise button sits at 331 and the
    // close button at 363, ending at 395.
    if (m_mini) m_mini->setGeometry(w - 69, 5, 32, 32);
    if (m_close) m_close->setGeometry(w - 37, 5, 32, 32);
    // The client area starts below the title bar and keeps 5 pixels on the left, right and bottom.
    // A 400 by 300 dialog gives 390 by 258 at 5,37.
    if (m_clientArea) m_clientArea->setGeometry(5, m_clientTop, w - 10, h - 5 - m_clientTop);
    if (m_fill) m_fill->setGeometry(0, 0, w, h);
    if (m_secondBg) m_secondBg->setGeometry(5, 5, w - 10, h - 10);
}

void QSimpleDialog::resizeEvent(QResizeEvent* event) {
    QFramelessDialog::resizeEvent(event);
    // The base handler runs first, then the children are fitted to the new size.
    layoutFrame();
}

void QSimpleDialog::showEvent(QShowEvent* event) {
    QFramelessDialog::showEvent(event);
    // A show that comes from the window system, not from the application, forces an immediate
    // repaint.
    if (event->spontaneous()) repaint();
}

}  // namespace QUI
