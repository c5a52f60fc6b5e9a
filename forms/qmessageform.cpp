/*
 * Keeps one update prompt per process behind a guarded pointer. showPrompt creates it on the first
 * call, turns its stacked widget to the asked page and shows it, and instance hands back that same
 * object. The constructor builds the window from an XML layout and a style sheet. The download
 * buttons open the deployment's download page and then hide the prompt, while the cancel and OK
 * buttons only hide it. The "do not remind me" box writes a setting named after the newest
 * version, but only when that version text passes IsVersionSettingKey.
 */
#include "forms/qmessageform.h"

#include "core/assistant_logic.h"
#include "core/deploy_config.h"
#include "core/settings_store.h"
#include "core/text_utils.h"
#include "forms/forms_log.h"
#include "forms/window_hooks.h"
#include "xmlui/xml_ui.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QIcon>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>

namespace {

// Cleared by itself when the prompt is destroyed.
QPointer<QMessageForm>& promptPointer() {
    // A function-local static, built on the first call. QPointer turns null once the form is
    // deleted, so showPrompt then builds a new one.
    static QPointer<QMessageForm> prompt;
    return prompt;
}

}  // namespace

bool IsVersionSettingKey(const QString& version) {
    // Every fixed setting key starts with a letter; a version starts with a digit.
    if (version.isEmpty() || version.size() > 32 || !version.at(0).isDigit()) return false;
    // Only ASCII digits, letters, dot, hyphen and underscore pass. "2.0.1-beta" passes and "2.0
    // beta" fails on the space; a 33-character text fails the length test before this loop runs.
    for (QChar c : version) {
        const bool ok = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                        (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                        (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('.') ||
                        c == QLatin1Char('-') || c == QLatin1Char('_');
        if (!ok) return false;
    }
    return true;
}

QMessageForm* QMessageForm::showPrompt(int page, QWidget* parent) {
    QPointer<QMessageForm>& prompt = promptPointer();
    // `parent` takes effect only when the prompt is created; later calls reuse the existing prompt
    // and ignore it.
    if (!prompt) prompt = new QMessageForm(parent);
    prompt->showPage(page);
    prompt->show();
    qCInfo(lcForms, "update prompt page %d", page);
    return prompt;
}

QMessageForm* QMessageForm::instance() { return promptPointer(); }

QMessageForm::QMessageForm(QWidget* parent)
    : QUI::QSimpleDialog(parent, QStringLiteral("QX直播弹幕助手-软件更新")) {
    setAttribute(Qt::WA_TranslucentBackground);
    initFrame(QString(), QString());
    setAttribute(Qt::WA_DeleteOnClose);
    // Stays above ordinary windows so a game running full screen does not hide it.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    QXmlUI::loadStyleSheetFile(this, QStringLiteral(":/qform/stylesheet/qmessageform.qss"));
    QXmlUI::createFromFile(QStringLiteral(":/qform/layout/qmessageform.xml"), clientArea());

    setWindowIcon(QIcon(QStringLiteral(":/common/qx_icon.png")));
    setWindowTitle(QStringLiteral("QX弹幕助手－提示"));
    m_clientWidget = findChild<QWidget*>(QStringLiteral("clientWidget"));
    // The window is the client widget plus 10 pixels of width and 42 of height, so a 400×200
    // client gives 410×242. Without a clientWidget in the layout, the size stays free.
    if (m_clientWidget) setFixedSize(m_clientWidget->width() + 10, m_clientWidget->height() + 42);

    m_messageStacedWidget = findChild<QStackedWidget*>(QStringLiteral("messageStacedWidget"));
    m_notNoticeCheck = findChild<QCheckBox*>(QStringLiteral("notNoticeCheck"));
    if (m_notNoticeCheck)
        connect(m_notNoticeCheck, &QCheckBox::toggled, this, &QMessageForm::onNotNoticeCheck);
    // The download button of each offer page goes to the same slot.
    for (const char* name : {"downloadNewVersionCheck", "downloadNewVersionShow"}) {
        if (auto* button = findChild<QPushButton*>(QLatin1String(name)))
            connect(button, &QPushButton::clicked, this, &QMessageForm::onDownloadClicked);
    }
    for (const char* name : {"cancelBtnCheck", "cancelBtnShow", "btnOk"}) {
        if (auto* button = findChild<QPushButton*>(QLatin1String(name)))
            connect(button, &QPushButton::clicked, this, &QMessageForm::oncacelClicked);
    }
    // Starts on the automatic-offer page; showPrompt turns it to the asked page right after
    // construction.
    showPage(kPageAutomaticOffer);
}

int QMessageForm::currentPage() const {
    // -1 when the layout has no stacked widget, the same value QStackedWidget gives when it is
    // empty.
    return m_messageStacedWidget ? m_messageStacedWidget->currentIndex() : -1;
}

void QMessageForm::showPage(int page) {
    if (m_messageStacedWidget) m_messageStacedWidget->setCurrentIndex(page);
}

void QMessageForm::showEvent(QShowEvent* event) {
    QUI::QSimpleDialog::showEvent(event);
    raise();
}

void QMessageForm::onDownloadClicked() {
    // Whether a browser could be started is not examined: the prompt hides either way.
    QDesktopServices::openUrl(QUrl(QString::fromStdString(Deploy().download_page)));
    hide();
}

void QMessageForm::oncacelClicked() { hide(); }

void QMessageForm::closeDialog() { hide(); }

void QMessageForm::onNotNoticeCheck(bool check) {
    // One key per offered version, so a later version prompts again.
    const QString version = Utf8ToWide(AssistantLogic::Instance()->GetNewestVersion());
    // An empty or malformed version, such as one holding a slash or a space, writes nothing, and
    // the tick is then not remembered.
    if (!IsVersionSettingKey(version)) return;
    WriteSetting(version, check ? QStringLiteral("1") : QStringLiteral("0"));
}

void ShowUpdatePrompt(int page) { QMessageForm::showPrompt(page); }
