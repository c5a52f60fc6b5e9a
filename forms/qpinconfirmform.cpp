/*
 * Asks the host before the overlay is pinned in a state where no tray icon or hot key could unpin
 * it. The tip label spells out the command-line ways back, with different wording in a Wayland
 * session, and the text can be selected for copying. The confirm button emits confirmed and then
 * closes; cancel only closes, so the caller pins only on the signal. The dialog deletes itself on
 * close.
 */
#include "forms/qpinconfirmform.h"

#include "forms/forms_log.h"
#include "xmlui/xml_ui.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

QString PinWithoutWayBackText(bool waylandSession) {
    // The Wayland text offers a desktop shortcut running --toggle-pin, while the other text points
    // to the hot-key setting instead.
    if (waylandSession)
        return QStringLiteral(
            "固定后窗口不再响应鼠标。没有托盘图标，Wayland 会话中快捷键只在 X11 "
            "窗口有焦点时才有效。取消固定只能：\n"
            "· 在终端运行 qxassistant --unpin\n"
            "· 用桌面快捷键运行 qxassistant --toggle-pin");
    return QStringLiteral(
        "固定后窗口不再响应鼠标。当前没有托盘图标，快捷键也不可用，"
        "取消固定只能通过以下方式：\n"
        "· 在终端运行 qxassistant --unpin\n"
        "· 在设置中设置“固定/取消弹幕窗口快捷键”");
}

QPinConfirmForm::QPinConfirmForm(bool waylandSession, QWidget* parent)
    : QUI::QSimpleDialog(parent, QStringLiteral("QX弹幕助手－固定窗口")) {
    setAttribute(Qt::WA_TranslucentBackground);
    initFrame(QString(), QString());
    setAttribute(Qt::WA_DeleteOnClose);
    // Above the overlay, which stays on top itself.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    QXmlUI::loadStyleSheetFile(this, QStringLiteral(":/qform/stylesheet/qpinconfirmform.qss"));
    QXmlUI::createFromFile(QStringLiteral(":/qform/layout/qpinconfirmform.xml"), clientArea());
    setWindowIcon(QIcon(QStringLiteral(":/common/qx_icon.png")));
    setWindowTitle(QStringLiteral("QX弹幕助手－固定窗口"));
    // Sized to the layout's client widget plus 10 by 42 pixels, as the other dialogs are.
    if (auto* client = findChild<QWidget*>(QStringLiteral("clientWidget")))
        setFixedSize(client->width() + 10, client->height() + 42);

    m_tipLabel = findChild<QLabel*>(QStringLiteral("pinTipLabel"));
    if (m_tipLabel) {
        m_tipLabel->setText(PinWithoutWayBackText(waylandSession));
        m_tipLabel->setWordWrap(true);
        // The command can be copied from here.
        m_tipLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    if (auto* ok = findChild<QPushButton*>(QStringLiteral("pinConfirmBtn")))
        connect(ok, &QPushButton::clicked, this, [this] {
            // Emitted before close(), while the dialog is still whole; because of
            // WA_DeleteOnClose, close() leads to its deletion.
            emit confirmed();
            close();
        });
    if (auto* cancel = findChild<QPushButton*>(QStringLiteral("pinCancelBtn")))
        connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}
