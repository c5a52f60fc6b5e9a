/*
 * The login window: it builds the room feed, the typed room events read from it, the
 * browser-source page and the history store, then hands the login steps to a LoginFlow and turns
 * the flow's outcomes into pages of a four-page stack. Widgets come from an XML layout and are
 * looked up by object name, so each may be null and every use is guarded. A join accepted by the
 * flow tells every event consumer that a session started, hides this window and shows the overlay,
 * building it on first use. The controller's login-status, menu, update and link signals drive the
 * rest.
 */
#include "forms/qloginform.h"

#include "core/assistant_logic.h"
#include "core/paths.h"
#include "core/setting_keys.h"
#include "core/text_utils.h"
#include "feed/gui_thread.h"
#include "feed/room_events.h"
#include "feed/room_feed.h"
#include "forms/forms_log.h"
#include "forms/link_light.h"
#include "forms/page_feed.h"
#include "forms/qmainform.h"
#include "forms/qrecapform.h"
#include "forms/window_hooks.h"
#include "history/history_settings.h"
#include "history/history_store.h"
#include "link/room_service.h"
#include "log/file_log.h"
#include "web/login_flow.h"
#include "web/network_proxy.h"
#include "xmlui/movie_label.h"
#include "xmlui/xml_ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>

namespace {

// Shown at start-up and again whenever the field is emptied.
const char* const kPlaceholder = "请输入主播QX号";

}  // namespace

// Worked cases: newer and asked gives 1; newer, not asked and not silenced gives 0; newer, not
// asked and silenced gives -1; nothing newer and asked gives 2; nothing newer and not asked gives
// -1.
int UpdatePromptPage(bool newerExists, bool userAsked, bool versionSilenced) {
    if (newerExists) {
        if (userAsked) return 1;
        return versionSilenced ? -1 : 0;
    }
    return userAsked ? 2 : -1;
}

QLoginForm::QLoginForm(QWidget* parent)
    : QUI::QSimpleDialog(parent, QStringLiteral("QX直播弹幕助手")), m_feed(new RoomFeed) {
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    initFrame(QString(), QString());
    QXmlUI::loadStyleSheetFile(this, QStringLiteral(":/qform/stylesheet/qloginform.qss"));
    QXmlUI::createFromFile(QStringLiteral(":/qform/layout/qloginform.xml"), clientArea());

    setWindowIcon(QIcon(QStringLiteral(":/common/qx_icon.png")));
    setWindowTitle(QStringLiteral("QX弹幕助手－登录"));
    AssistantLogic* logic = AssistantLogic::Instance();
    // Reported once for each login window built.
    logic->ReportEvent("clk_game_23_1", "-2", "");

    m_feed->ListenTo(RoomService::instance());
    // Gift packets carry only a sale id; this lookup turns it into the catalogue's name, price and
    // bag for the events.
    m_events = std::make_unique<RoomEvents>(m_feed.get(), [](int saleId) {
        const GiftRecord record = NetworkProxy::Instance()->FindGift(saleId);
        return CatalogueGift{record.saleId, record.name, record.price, record.goldIngotBag};
    });
    m_pageFeed = std::make_unique<PageFeed>(m_events.get());
    // Old sessions are removed as the writer thread opens the file, before any session.
    m_history = std::make_unique<HistoryStore>(HistoryStore::DefaultPath(), nullptr,
                                               HistoryRetentionFromSettings());
    m_history->attach(m_events.get());
    logic->sigMenuAction.connect(this, &QLoginForm::_onMenuAction);
    logic->sigLoginStatus.connect(this, &QLoginForm::_onLoginStatus);
    logic->sigNeedUpdate.connect(this, &QLoginForm::_onNeedUpdate);
    logic->sigConnectServer.connect(this, &QLoginForm::_onConnectServer);

    m_clientWidget = findChild<QWidget*>(QStringLiteral("clientWidget"));
    // The window is fixed to the layout's client area plus a margin of 10 by 42 pixels.
    if (m_clientWidget) setFixedSize(m_clientWidget->size() + QSize(10, 42));
    m_stack = findChild<QStackedWidget*>(QStringLiteral("loginStacedWidget"));
    LogWrite("QLoginForm::construct");

    m_loading = findChild<QUI::QMovieLabel*>(QStringLiteral("loadingMoviveLabel"));
    if (m_loading) {
        m_loading->setPixmapAndMovie(QStringLiteral(":/assistant/loading.png"),
                                     QStringLiteral(":/assistant/loading.gif"));
        m_loading->setAutoPlay(true);
    }
    m_btnOk = findChild<QPushButton*>(QStringLiteral("btnOk"));
    if (m_btnOk) connect(m_btnOk, &QPushButton::clicked, this, &QLoginForm::onLoginClicked);
    m_btnCancel = findChild<QPushButton*>(QStringLiteral("btnCancel"));
    if (m_btnCancel)
        connect(m_btnCancel, &QPushButton::clicked, this, &QLoginForm::onBackBtnClicked);
    m_warningLabel = findChild<QLabel*>(QStringLiteral("warningLabel"));
    if (m_warningLabel)
        m_warningLabel->setPixmap(QPixmap(QStringLiteral(":/assistant/retry_icon.png")));
    m_portraitLabel = findChild<QLabel*>(QStringLiteral("loginPortraitLabel"));
    m_searchResultLabel = findChild<QLabel*>(QStringLiteral("searchResultLabel"));
    m_nickNameLabel = findChild<QLabel*>(QStringLiteral("nickNameLabel"));

    m_inputText = findChild<QLineEdit*>(QStringLiteral("inputText"));
    if (m_inputText) {
        connect(m_inputText, &QLineEdit::textChanged, this, &QLoginForm::onEdChanged);
        // Digits only, and the OK button stays disabled until the field holds text (see
        // onEdChanged).
        m_inputText->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]+$")), m_inputText));
        m_inputText->setPlaceholderText(QString::fromUtf8(kPlaceholder));
        if (m_btnOk) m_btnOk->setEnabled(false);
    }
    m_backBtn = findChild<QPushButton*>(QStringLiteral("backBtn"));
    if (m_backBtn) connect(m_backBtn, &QPushButton::clicked, this, &QLoginForm::onBackBtnClicked);
    m_backBtnTimeout = findChild<QPushButton*>(QStringLiteral("backBtnTimeout"));
    if (m_backBtnTimeout)
        connect(m_backBtnTimeout, &QPushButton::clicked, this, &QLoginForm::onBackBtnClicked);
    m_retryBtnTimeout = findChild<QPushButton*>(QStringLiteral("retryBtnTimeout"));
    if (m_retryBtnTimeout)
        connect(m_retryBtnTimeout, &QPushButton::clicked, this, &QLoginForm::onLoginClicked);
    m_offliveLabel = findChild<QLabel*>(QStringLiteral("offliveLabel"));

    m_inputPage = findChild<QWidget*>(QStringLiteral("loginInputLayout"));
    // Built once and placed at 37,18 inside the input page; it stays hidden until the flow reports
    // that the number is not an account.
    if (m_inputPage && !m_errorTip) {
        m_errorTip = CreateTipForm(m_inputPage);
        if (m_errorTip) {
            m_errorTip->move(37, 18);
            m_errorTip->hide();
        }
    }
    showPage(InputPage);

    NetworkProxy* proxy = NetworkProxy::Instance();
    m_flow = new LoginFlow(proxy, this);
    m_flow->ListenToServices();
    m_flow->ListenToFeed(m_feed.get());
    // Every outcome below arrives on the GUI thread through Qt connections owned by this window.
    connect(m_flow, &LoginFlow::lookupStarted, this, [this] { showPage(WaitingPage); });
    connect(m_flow, &LoginFlow::notAnAccount, this, [this] {
        setErrorTipVisible(true);
        // Disabled until the text changes, which also hides the tip again.
        if (m_btnOk) m_btnOk->setEnabled(false);
        showPage(InputPage);
    });
    connect(m_flow, &LoginFlow::lookupFailed, this, [this] { showPage(TimeoutPage); });
    connect(m_flow, &LoginFlow::timedOut, this, [this] { showPage(TimeoutPage); });
    connect(m_flow, &LoginFlow::notLive, this, [this] {
        // Only the label changes here; the page stays as it is until another outcome arrives.
        if (m_offliveLabel) m_offliveLabel->setText(QStringLiteral("不在麦上"));
    });
    connect(m_flow, &LoginFlow::roomLocked, this, [this] {
        fillResultPage();
        if (m_offliveLabel) m_offliveLabel->setText(QStringLiteral("直播间已加密"));
        showPage(ResultPage);
    });
    connect(m_flow, &LoginFlow::joinAccepted, this, &QLoginForm::onJoinAccepted);
    // The link's health, gaps and the host's return reach every consumer through the events.
    connect(m_flow, &LoginFlow::linkStateChanged, m_events.get(), &RoomEvents::TellLinkState);
    connect(m_flow, &LoginFlow::gap, m_events.get(), &RoomEvents::TellGap);
    connect(m_flow, &LoginFlow::backOnAir, m_events.get(), &RoomEvents::TellBackOnAir);

    // Started last, once every handler above is connected.
    proxy->StartWorker();
    proxy->ConnectChatServer();
}

// Teardown order: signals off, the session closed for every consumer, the overlay (a subscriber of
// the feed) deleted, then the flow. The members follow in reverse declaration order: history, page
// feed, events, and the feed last.
QLoginForm::~QLoginForm() {
    // The link and HTTP threads call into us through the signal facility: stop that first.
    disconnect_all();
    m_events->TellSessionEnded();
    delete m_mainForm.data();
    delete m_flow;  // unsubscribes from the feed, which goes last
    m_flow = nullptr;
}

QMainForm* QLoginForm::overlay() const { return m_mainForm.data(); }

// -1 when the layout has no stack.
int QLoginForm::currentPage() const { return m_stack ? m_stack->currentIndex() : -1; }

void QLoginForm::showPage(int page) {
    if (m_stack) m_stack->setCurrentIndex(page);
    qCInfo(lcForms, "login page %d", page);
}

void QLoginForm::setErrorTipVisible(bool visible) {
    if (m_errorTip) m_errorTip->setVisible(visible);
    if (visible) qCInfo(lcForms, "login error tip shown");
}

void QLoginForm::onLoginClicked() {
    // Also the timeout page's retry button: it restarts the flow with whatever the field now
    // holds.
    if (m_inputText) m_flow->Start(m_inputText->text());
}

void QLoginForm::onBackBtnClicked() {
    // "取消" leaves the request and the timer running: a join that completes later still opens
    // the overlay.
    showPage(InputPage);
}

void QLoginForm::onEdChanged(const QString& text) {
    if (m_inputText && m_btnOk) {
        // Emptying the field puts the placeholder back and disables OK; any edit hides the error
        // tip.
        if (text.isEmpty()) {
            m_inputText->setPlaceholderText(QString::fromUtf8(kPlaceholder));
            m_btnOk->setEnabled(false);
        } else {
            m_btnOk->setEnabled(true);
        }
    }
    setErrorTipVisible(false);
}

void QLoginForm::_onMenuAction(int action) {
    // Only action 0 counts here; the overlay's logout entry fires it just before the logged-out
    // status, so the input page is ready when this window comes back.
    if (action != 0) return;
    showPage(InputPage);
    show();
}

void QLoginForm::_onLoginStatus(int status) {
    switch (status) {
        case kLoginStatusLoggedIn:
            hide();
            break;
        case kLoginStatusNotLive:
            fillResultPage();
            showPage(ResultPage);
            break;
        case kLoginStatusLoggedOut:
            // The session ends before the recap opens, so the recap sees it closed; then this
            // window shows again for the next login.
            m_events->TellSessionEnded();
            QRecapForm::ShowAfterLogout(m_history.get());
            qCInfo(lcForms, "login window back after logout");
            show();
            break;
        default:
            break;
    }
}

void QLoginForm::_onNeedUpdate(bool needUpdate, std::string version) {
    // Stored on the worker thread before the hop, so onVersionChecked reads this version through
    // GetNewestVersion.
    AssistantLogic::Instance()->SetNewestVersion(version);
    PostToGui(this, [this, needUpdate] { onVersionChecked(needUpdate); });
}

void QLoginForm::_onConnectServer(bool) {
    // Nothing to do here: the flow repeats an interrupted lookup once the link has joined again.
}

void QLoginForm::onVersionChecked(bool newerExists) {
    AssistantLogic* logic = AssistantLogic::Instance();
    // One answer per request: a later check the user did not ask for is not shown as asked.
    const bool asked = logic->TakeUpdateCheckRequested();
    // Only an unasked offer of a newer version can be silenced. For example, newer and not asked
    // with the version suppressed gives page -1, and no prompt.
    const bool silenced =
        newerExists && !asked && isVersionSuppressed(Utf8ToWide(logic->GetNewestVersion()));
    const int page = UpdatePromptPage(newerExists, asked, silenced);
    if (page >= 0) ShowUpdatePrompt(page);
}

void QLoginForm::onJoinAccepted() {
    AssistantLogic* logic = AssistantLogic::Instance();
    // The session is filled from the controller's host and room, and every consumer of the events
    // hears of it before the overlay is shown.
    const HostInfo host = logic->GetHostInfo();
    RoomSession session;
    session.hostNumber = host.cuteid;
    session.hostUid = logic->GetUid();
    session.hostNick = host.nickname;
    logic->GetRoom(&session.roomId, &session.channelId);
    m_events->TellSessionStarted(session);
    hide();
    // The overlay deletes itself on close, which clears the QPointer, so after a logout the next
    // join builds a new one.
    if (!m_mainForm) {
        m_mainForm = new QMainForm(m_feed.get());
        m_mainForm->setPageFeed(m_pageFeed.get());
        m_mainForm->setRoomEvents(m_events.get());
        m_mainForm->setHistoryStore(m_history.get());
        watchLink(m_mainForm);
    }
    m_mainForm->show();
    qCInfo(lcForms, "overlay shown");
}

void QLoginForm::watchLink(QMainForm* overlay) {
    // The current state is pushed at once, because changes before this point reached no overlay.
    overlay->showLinkState(static_cast<int>(m_flow->Health().State()));
    // Called whenever the light asks for its details, so each read is of the flow's health at that
    // moment.
    overlay->setLinkInfoSource([this] {
        const LinkHealth& health = m_flow->Health();
        LinkLightInfo info;
        info.attempt = health.Attempt();
        info.nextTryInMs = m_flow->RetryDueInMs();
        const std::vector<std::string> servers = NetworkProxy::Instance()->ServerAddresses();
        if (!servers.empty()) {
            // The index is taken modulo the list size, so an index past the end wraps around
            // instead of reading out of range.
            info.server = QString::fromStdString(
                servers[static_cast<std::size_t>(health.ServerIndex()) % servers.size()]);
        }
        // Kept by the health itself: the first join's state change comes before this overlay.
        const std::int64_t since = health.ConnectedSinceMs();
        if (since >= 0) {
            // The health's times are on the flow's elapsed clock. For example, connected at 30000
            // ms with 90000 ms elapsed gives now minus 60000 ms, one minute ago.
            info.connectedSince =
                QDateTime::currentDateTime().addMSecs(since - m_flow->ElapsedMs());
        }
        // Milliseconds since the last frame, on the same elapsed clock.
        info.lastFrameAgoMs = m_flow->ElapsedMs() - health.LastFrameMs();
        info.reconnects = health.Reconnects();
        return info;
    });
}

void QLoginForm::fillResultPage() {
    const HostInfo host = AssistantLogic::Instance()->GetHostInfo();
    if (m_searchResultLabel)
        m_searchResultLabel->setText(QStringLiteral("QX号%1搜索结果").arg(host.cuteid));
    // The nickname is cut to 6 characters here.
    if (m_nickNameLabel) m_nickNameLabel->setText(ElideText(host.nickname, 6));
    if (m_portraitLabel) {
        const QPixmap picture(CachedImagePath(host.cuteid));
        // No cached portrait gives an empty label; otherwise the picture is scaled into 46 by 46
        // keeping its aspect ratio.
        m_portraitLabel->setPixmap(picture.isNull() ? QPixmap()
                                                    : picture.scaled(46, 46, Qt::KeepAspectRatio,
                                                                     Qt::SmoothTransformation));
    }
}

void QLoginForm::showEvent(QShowEvent* event) {
    QUI::QSimpleDialog::showEvent(event);
    // A show that comes from the window system is repainted at once.
    if (event->spontaneous()) repaint();
}

void QLoginForm::closeEvent(QCloseEvent* event) {
    // The login window's close button ends the program.
    QUI::QSimpleDialog::closeEvent(event);
    // Quits only when the dialog accepted the close; a close that was ignored leaves the program
    // running.
    if (event->isAccepted()) QCoreApplication::quit();
}

void QLoginForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QUI::QSimpleDialog::keyPressEvent(event);
}
