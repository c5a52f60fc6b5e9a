/*
 * Builds the browser-source dialog from an XML layout and stylesheet, then looks up its named
 * widgets. Any widget missing from the layout stays null and is skipped everywhere. Every label is
 * rewritten from the PageFeed by refresh, at construction and on each changed signal. Copying and
 * token regeneration go through the feed as well. Because the feed is held by QPointer, a
 * destroyed feed reads as null, and the dialog then shows its not-serving texts.
 */
#include "forms/qbrowsersourceform.h"

#include "forms/forms_log.h"
#include "forms/page_feed.h"
#include "xmlui/xml_ui.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QBrowserSourceForm::QBrowserSourceForm(PageFeed* feed, QWidget* parent)
    : QUI::QSimpleDialog(parent, QStringLiteral("浏览器源")), m_feed(feed) {
    setAttribute(Qt::WA_TranslucentBackground);
    initFrame(QString(), QString());
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    QXmlUI::loadStyleSheetFile(this, QStringLiteral(":/qform/stylesheet/qbrowsersourceform.qss"));
    QXmlUI::createFromFile(QStringLiteral(":/qform/layout/qbrowsersourceform.xml"), clientArea());
    setWindowIcon(QIcon(QStringLiteral(":/common/qx_icon.png")));
    setWindowTitle(QStringLiteral("浏览器源"));
    // The dialog is fixed to the client widget's size plus a margin, so it cannot be resized. When
    // that widget is missing, the size is left alone.
    if (auto* client = findChild<QWidget*>(QStringLiteral("clientWidget")))
        setFixedSize(client->width() + 10, client->height() + 42);

    m_url = findChild<QLineEdit*>(QStringLiteral("pageUrlEdit"));
    m_port = findChild<QLabel*>(QStringLiteral("pagePortLabel"));
    m_pages = findChild<QLabel*>(QStringLiteral("pageCountLabel"));
    m_warning = findChild<QLabel*>(QStringLiteral("pageWarningLabel"));
    if (auto* b = findChild<QPushButton*>(QStringLiteral("copyUrlButton")))
        connect(b, &QPushButton::clicked, this, &QBrowserSourceForm::copyUrl);
    if (auto* b = findChild<QPushButton*>(QStringLiteral("regenerateTokenButton")))
        connect(b, &QPushButton::clicked, this, &QBrowserSourceForm::regenerateToken);
    // Without a feed there is no connection, and refresh alone decides the texts.
    if (m_feed) connect(m_feed, &PageFeed::changed, this, &QBrowserSourceForm::refresh);
    refresh();
}

void QBrowserSourceForm::refresh() {
    // When not serving, every field shows a placeholder and the page count shows 0, even if a feed
    // exists.
    const bool serving = m_feed && m_feed->isServing();
    if (m_url) {
        m_url->setText(serving ? m_feed->url() : QStringLiteral("进入直播间后可用"));
        m_url->setCursorPosition(0);  // the address's start, not its token, in view
    }
    if (m_port)
        m_port->setText(serving ? QStringLiteral("端口：%1").arg(m_feed->port())
                                : QStringLiteral("端口：未开启"));
    if (m_pages)
        m_pages->setText(QStringLiteral("已连接页面：%1").arg(serving ? m_feed->pageCount() : 0));
    // The warning is empty unless the page is served on a LAN address.
    if (m_warning)
        m_warning->setText(
            serving && m_feed->isOnNetwork()
                ? QStringLiteral(
                      "注意：页面对局域网开放，网络上任何拿到地址的人都能看到直播间内容。")
                : QString());
}

// These getters read back what refresh wrote, or return empty when the widget is missing.
QString QBrowserSourceForm::urlText() const { return m_url ? m_url->text() : QString(); }
QString QBrowserSourceForm::portText() const { return m_port ? m_port->text() : QString(); }
QString QBrowserSourceForm::pageCountText() const { return m_pages ? m_pages->text() : QString(); }
QString QBrowserSourceForm::warningText() const {
    return m_warning ? m_warning->text() : QString();
}

void QBrowserSourceForm::copyUrl() {
    // Nothing is copied when not serving, so the placeholder text never lands on the clipboard.
    if (!m_feed || !m_feed->isServing()) return;
    QGuiApplication::clipboard()->setText(m_feed->url());
    qCInfo(lcForms, "browser-source URL copied");
}

void QBrowserSourceForm::regenerateToken() {
    if (m_feed) m_feed->regenerateToken();
    // The refresh runs right after the call, so the fields show the feed's state at once, even
    // without a feed.
    refresh();
}
