/*
 * The overlay: it shows the room's chat and entry lines in a chat view and the gifts in a gift
 * pane, which can move into a window of its own (split) and come back (merge). It subscribes to
 * the room feed as the last step of its constructor; each batch of packets then arrives as begin,
 * queued events, events and end, and the chat lines of one batch go into one edit block. Settings
 * changes restyle it, the menu and a global hot key pin it click-through, and a one-second timer
 * refreshes the activity meter while it is shown. Its own place and its companion windows' places
 * are restored when created and saved in the destructor.
 */
#include "forms/qmainform.h"

#include "core/assistant_logic.h"
#include "core/setting_keys.h"
#include "core/settings_store.h"
#include "core/text_utils.h"
#include "feed/gui_thread.h"
#include "feed/room_events.h"
#include "forms/activity_sparkline.h"
#include "forms/edge_resize.h"
#include "forms/forms_log.h"
#include "forms/gift_message_container.h"
#include "forms/gift_pane.h"
#include "forms/global_hotkey.h"
#include "forms/line_composer.h"
#include "forms/link_light.h"
#include "forms/message_view_writer.h"
#include "forms/page_feed.h"
#include "forms/placement.h"
#include "forms/qbrowsersourceform.h"
#include "forms/qinterationform.h"
#include "forms/qpinconfirmform.h"
#include "forms/qrecapform.h"
#include "forms/wayland_session.h"
#include "forms/window_hooks.h"
#include "forms/window_mouse_router.h"
#include "forms/window_place_keeper.h"
#include "history/history_store.h"
#include "log/file_log.h"
#include "richview/rich_text_edit.h"
#include "web/link_health.h"
#include "web/network_proxy.h"
#include "xmlui/elided_label.h"
#include "xmlui/factory_registry.h"
#include "xmlui/layout_widget.h"
#include "xmlui/xml_menu_ex.h"
#include "xmlui/xml_ui.h"

QX_XMLUI_USE(QRichTextEdit)
QX_XMLUI_USE(QElidedLabel)

#include <QBoxLayout>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolTip>
#include <QWindow>

#include <chrono>
#include <cstdio>

namespace {

// The rgb part of an rgba rule: white for any skin other than 0, black for 0.
QString SkinColour(int skin) {
    return skin != 0 ? QStringLiteral("255,255,255") : QStringLiteral("0,0,0");
}

}  // namespace

QMainForm::QMainForm(RoomFeed* feed, QWidget* parent)
    : QUI::QFramelessDialog(parent), m_feed(feed) {
    setAttribute(Qt::WA_TranslucentBackground);
    setMinimumSize(280, 280);
    setObjectName(QStringLiteral("clientMainForm"));
    setWindowTitle(QStringLiteral("QX直播弹幕助手"));
    // A close deletes the overlay; the login window's QPointer to it clears.
    setAttribute(Qt::WA_DeleteOnClose);
    // A frameless tool window that stays on top: no task-bar button, and a type window managers
    // and compositors keep above other windows (a splash window stays in the normal layer on
    // some of them).
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    new EdgeResizer(this, kResizeBorder);
    QXmlUI::loadStyleSheetFile(this, QStringLiteral(":/qform/stylesheet/qmainform.qss"));
    QXmlUI::createFromFile(QStringLiteral(":/qform/layout/qmainform.xml"), this);

    // Connected before the widgets are looked up; the settings handlers guard each widget they
    // touch.
    connectController();

    m_clientWidget = findChild<QWidget*>(QStringLiteral("clientWidget"));
    if (m_clientWidget) {
        m_clientWidget->setStyleSheet(
            QStringLiteral("QLayoutWidget#clientWidget { background-color: rgba(0,0,0,100);}"));
        resize(m_clientWidget->size());
        if (!readSettingFlag(Setting::NotShowNewTip))
            m_newUserTip = CreateNewUserTipForm(m_clientWidget);
    }
    m_nickNameLabel = findChild<QLabel*>(QStringLiteral("nickNameLabel"));
    m_userAmountLabel = findChild<QLabel*>(QStringLiteral("userAmountLabel"));
    if (m_nickNameLabel && m_nickNameLabel->parentWidget()) {
        // The light goes right after the nickname, and the spacing is inserted at the same index
        // after it, so the row reads nickname, 6 px gap, light.
        if (auto* row = qobject_cast<QBoxLayout*>(m_nickNameLabel->parentWidget()->layout())) {
            m_linkLight = new LinkLight(m_nickNameLabel->parentWidget());
            row->insertWidget(row->indexOf(m_nickNameLabel) + 1, m_linkLight);
            row->insertSpacing(row->indexOf(m_nickNameLabel) + 1, 6);
        }
    }
    if (m_userAmountLabel) m_userAmountLabel->hide();
    // Milliseconds of the steady clock, so the meter is not moved by wall-clock changes;
    // setActivityClock can replace it.
    m_activityClock = [] {
        return std::int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
    };
    m_activity.reset(m_activityClock());
    m_activityLabel = findChild<QLabel*>(QStringLiteral("activityLabel"));
    // The overlay is never the active window (it sits above a game): its tooltips must show all
    // the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    if (m_activityLabel) {
        m_activityLabel->setText(ActivityText(0));
        m_activityLabel->installEventFilter(this);  // the tooltip is drawn when asked for
        // It moves with its column too (the counts' widths move the column).
        if (QWidget* column = m_activityLabel->parentWidget()) column->installEventFilter(this);
    }
    // Created stopped: updateActivityTimer starts it only while the meter is shown and the overlay
    // visible.
    m_activityTimer.setInterval(1000);
    connect(&m_activityTimer, &QTimer::timeout, this, &QMainForm::updateActivity);
    setActivityMeterShown(readSettingFlag(Setting::ShowActivityMeter));
    m_viewerMarks.setMarkNew(readSettingFlag(Setting::MarkNewViewer));
    m_viewerMarks.setMarkFirstVisit(readSettingFlag(Setting::MarkFirstVisit));
    m_tipTextLabel = findChild<QLabel*>(QStringLiteral("tipTextLabel"));
    if (m_tipTextLabel) {
        m_tipTextLabel->setAlignment(Qt::AlignCenter);
        m_tipTextLabel->setWordWrap(true);
        m_tipTextLabel->setText(QStringLiteral("大家都在很用心地看直播\n暂无聊天内容噢"));
    }
    m_giftSplit = findChild<QLabel*>(QStringLiteral("giftSplit"));
    if (m_giftSplit) {
        m_giftSplit->setAlignment(Qt::AlignCenter);
        m_giftSplit->setPixmap(QPixmap(QStringLiteral(":/assistant/sprit_line.png")));
    }

    m_chatView = findChild<QRichTextEdit*>(QStringLiteral("richEidtUi"));
    m_giftView = findChild<QRichTextEdit*>(QStringLiteral("giftRichEdit"));
    m_chatStack = findChild<QStackedWidget*>(QStringLiteral("publicChatStacedWidget"));
    m_giftStack = findChild<QStackedWidget*>(QStringLiteral("giftStacedWidget"));
    m_contentWidget = findChild<QWidget*>(QStringLiteral("contentWidget"));
    m_userInfoWidget = findChild<QWidget*>(QStringLiteral("userInfoWidget"));
    m_publicChatWidget = findChild<QWidget*>(QStringLiteral("publicChatWidget"));
    m_hUserInfoWidget = findChild<QWidget*>(QStringLiteral("hUserInfoWidget"));

    m_mouseRouter = new WindowMouseRouter(this);
    if (m_giftView) {
        // The pane and its cover exist only when the layout has a gift view; every gift call below
        // checks m_giftPane.
        m_giftPane = std::make_unique<GiftPane>(m_feed, m_giftView, m_giftStack, m_filters);
        m_giftView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_giftView->setFocusPolicy(Qt::NoFocus);
        m_giftCover = new QLayoutWidget(m_giftView);
        m_giftCover->setFixedSize(m_giftView->size());
        // The cover follows the view's size, in the overlay and in the gift window alike.
        m_giftView->installEventFilter(this);
        m_mouseRouter->watch(m_giftView->viewport());
    }
    if (m_chatView) {
        m_chatView->installEventFilter(this);
        m_chatWriter = std::make_unique<MessageViewWriter>(m_chatView);
        m_chatView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_chatView->setFocusPolicy(Qt::NoFocus);
        // The cover starts 18 px from the left, so an 18 px strip of the view stays uncovered;
        // resizeEvent keeps that offset.
        m_chatCover = new QLayoutWidget(m_chatView);
        m_chatCover->installEventFilter(this);
        m_chatCover->resize(m_chatView->width() - 18, m_chatView->height());
        m_chatCover->move(18, 0);
        // The strip left of the cover keeps the hover tips of the line's badges; its presses
        // still move, resize and open the menu.
        m_mouseRouter->watch(m_chatView->viewport());
    }

    m_btnInteraction = findChild<QPushButton*>(QStringLiteral("btnInteraction"));
    if (m_btnInteraction)
        connect(m_btnInteraction, &QPushButton::clicked, this, &QMainForm::onBtnInterationClicked);
    // Page 0 of the chat stack shows until the first line; switchChatPane turns to page 1 once.
    if (m_chatStack) m_chatStack->setCurrentIndex(0);
    if (m_giftStack) m_giftStack->setCurrentIndex(0);

    m_hotKey = new GlobalHotKey(this);
    connect(m_hotKey, &GlobalHotKey::activated, this, [this] { setFixed(!m_fixed); });
    // After the hot key exists, since loadSettings registers the stored key on it.
    loadSettings();

    m_tray = new QSystemTrayIcon(this);
    m_tray->setIcon(QIcon(QStringLiteral(":/common/talk.png")));
    m_tray->setToolTip(QStringLiteral("QX直播弹幕助手"));
    connect(m_tray, &QSystemTrayIcon::activated, this, &QMainForm::onSystemTrayIconClicked);
    // Remembered with the gift pane in it: a split at start-up takes the pane off again.
    m_place = new WindowPlaceKeeper(this, QStringLiteral("overlay"), [this] {
        QRect frame = geometry();
        // While split, the gift pane's height is added back, so the stored frame is the merged
        // overlay's.
        if (m_split && m_giftWindow && m_giftPaneHeight > 0)
            frame.setHeight(frame.height() + m_giftPaneHeight);
        return frame;
    });
    m_place->restore();
    logSessionLimits();
    // Last, so no packet reaches a window half built.
    if (m_feed) m_feed->Subscribe(this);
}

void QMainForm::logSessionLimits() {
    // Static, so only the first overlay of the run writes the line; later overlays built after a
    // relogin skip it.
    static bool logged = false;
    if (logged) return;
    logged = true;
    const QString platform = QGuiApplication::platformName();
    const QString line = SessionLimitsLine(
        platform, CapabilitiesOf(platform, QSystemTrayIcon::isSystemTrayAvailable()));
    // An empty line means there is nothing to report for this platform.
    if (line.isEmpty()) return;
    qCWarning(lcForms, "%s", qPrintable(line));
    LogWrite("%s", line.toUtf8().constData());
}

QMainForm::~QMainForm() {
    // A program ended by a signal closes no window: the places are stored here too.
    for (WindowPlaceKeeper* keeper : {m_place, m_giftPlace.data(), m_interactionPlace.data()})
        if (keeper) keeper->save();
    // The dialog hides itself once this object is gone; the keeper's filter would then ask a
    // half-destroyed overlay for its frame.
    delete m_place;
    m_place = nullptr;
    disconnect_all();
    // The feed outlives the overlay (the login window deletes the overlay before the flow and the
    // feed), so this unsubscribe reaches a live feed.
    if (m_feed) m_feed->Unsubscribe(this);
    // The pane holds the feed and the gift view: it goes before the widgets do.
    m_giftPane.reset();
    if (m_tray) m_tray->hide();
    if (m_pinQuestion) m_pinQuestion->close();
    AssistantLogic::Instance()->SetOverlayPinned(false);
    // EXIT_APP sets the flag and closes; the delete that follows the close ends the program here.
    if (m_exitRequested) QCoreApplication::exit(0);
}

void QMainForm::connectController() {
    AssistantLogic* l = AssistantLogic::Instance();
    l->sigLoginStatus.connect(this, &QMainForm::_onLoginStatus);
    // The display filters are the settings object's own; the rest follows here.
    connect(&Settings::instance(), &Settings::changed, this, &QMainForm::onSettingChanged);
}

void QMainForm::onSettingChanged(Setting id) {
    switch (id) {
        case Setting::BkColor:
            _onBkColorChange(readSettingInt(Setting::BkColor));
            break;
        case Setting::BkTrans:
            _onOpacityChange(readOpacity(kOverlayOpacity));
            break;
        case Setting::FontSize:
            _onFontSizeChange(readFontPixelSize());
            break;
        case Setting::FixedKeyModifier:
        case Setting::FixedKeyVkey:
            // Either key setting re-reads both values, so a change of one keeps the other.
            _setHotKey(static_cast<std::uint16_t>(readSettingInt(Setting::FixedKeyModifier)),
                       static_cast<std::uint16_t>(readSettingInt(Setting::FixedKeyVkey)));
            break;
        case Setting::SplitGiftMessage:
            _onSplitGiftMessageChecked(readSettingFlag(Setting::SplitGiftMessage));
            break;
        case Setting::ShowActivityMeter:
            setActivityMeterShown(readSettingFlag(Setting::ShowActivityMeter));
            break;
        case Setting::MarkNewViewer:
            m_viewerMarks.setMarkNew(readSettingFlag(Setting::MarkNewViewer));
            break;
        case Setting::MarkFirstVisit:
            m_viewerMarks.setMarkFirstVisit(readSettingFlag(Setting::MarkFirstVisit));
            break;
        default:
            break;
    }
}

void QMainForm::loadSettings() {
    m_skin = readSettingInt(Setting::BkColor);
    m_fontPixelSize = readFontPixelSize();
    m_alpha = readOpacity(kOverlayOpacity);
    // The split waits 100 ms, but m_split is set now, so a split setting arriving meanwhile is
    // seen as no change.
    if (readSettingFlag(Setting::SplitGiftMessage)) {
        QTimer::singleShot(100, this, &QMainForm::_splitChatAndGiftMessage);
        m_split = true;
    }
    _setHotKey(static_cast<std::uint16_t>(readSettingInt(Setting::FixedKeyModifier)),
               static_cast<std::uint16_t>(readSettingInt(Setting::FixedKeyVkey)));
    // The face is set before _onFontSizeChange gives it the stored pixel size.
    m_viewFont = QFont(QStringLiteral("Microsoft YaHei"));
    _onBkColorChange(m_skin);
    _onFontSizeChange(m_fontPixelSize);
}

GiftMessageContainer* QMainForm::giftWindow() const { return m_giftWindow.data(); }

// These counts read 0 when the layout has no chat view or gift view.
int QMainForm::chatLineCount() const { return m_chatWriter ? m_chatWriter->lineCount() : 0; }

int QMainForm::chatLinesWritten() const { return m_chatWriter ? m_chatWriter->linesWritten() : 0; }

int QMainForm::chatLinesInserted() const {
    return m_chatWriter ? m_chatWriter->linesInserted() : 0;
}

int QMainForm::giftLinesInserted() const {
    return m_giftPane ? m_giftPane->writer().linesInserted() : 0;
}

// ---- room packets ----------------------------------------------------------------------------

void QMainForm::onRoomBatchBegin() {
    // The edit block opens lazily, on the batch's first room-traffic event, so a batch with no
    // traffic opens none.
    m_batchOpen = false;
    // Counted from here: the gift pane may write before this window sees the batch's first line.
    m_chatBefore = m_chatWriter ? m_chatWriter->linesWritten() : 0;
    m_giftBefore = m_giftPane ? m_giftPane->linesWritten() : 0;
}

// m_chatAhead counts shown lines still queued, using the same filters as the append methods so the
// two counts agree.
void QMainForm::onRoomQueued(const RoomEvent& event) {
    if (const ChatEvent* chat = event.as<ChatEvent>()) {
        for (const ChatMessage& m : chat->messages)
            if (ChatLineShown(m, m_filters)) ++m_chatAhead;
    } else if (const EntryEvent* entries = event.as<EntryEvent>()) {
        for (const RoomEntry& e : entries->entries)
            if (EntryLineShown(e, m_filters)) ++m_chatAhead;
    }
}

// One line that the chat view will show unless the lines queued behind it clear it first.
bool QMainForm::chatLinePassedOver() {
    // For example, three shown lines queued: writing the first leaves 2 ahead, and the writer
    // decides from that 2 whether the line would be cleared before being seen.
    if (m_chatAhead > 0) --m_chatAhead;
    if (!m_chatWriter || !m_chatWriter->nextIsCleared(m_chatAhead)) return false;
    m_chatWriter->passOver();
    return true;
}

void QMainForm::onRoomEvent(const RoomEventPtr& event) {
    QX_ASSERT_GUI_THREAD();
    // Follower counts update the header (the label is hidden until the first one) and are not room
    // traffic.
    if (const FollowerCountEvent* follow = event->as<FollowerCountEvent>()) {
        if (m_userAmountLabel) {
            m_userAmountLabel->setText(FollowerText(follow->count));
            m_userAmountLabel->show();
        }
        return;
    }
    if (!event->isRoomTraffic()) return;  // the login's, and the link's changes
    // Every line of a batch goes into one edit block.
    if (!m_batchOpen) {
        m_batchOpen = true;
        if (m_chatWriter) m_chatWriter->begin();
    }
    if (const ChatEvent* chat = event->as<ChatEvent>()) {
        // The meter counts every message of the packet, before the display filters.
        m_activity.add(m_activityClock(), static_cast<int>(chat->messages.size()));
        switchChatPane();
        _appendPublicChat(*chat);
    } else if (const EntryEvent* entries = event->as<EntryEvent>()) {
        switchChatPane();
        _appendEnterInfo(*entries);
    }
}

void QMainForm::onRoomBatchEnd() {
    // Closes the block only if a traffic event opened one, then logs the lines written since the
    // batch began.
    if (!m_batchOpen) return;
    m_batchOpen = false;
    if (m_chatWriter) m_chatWriter->end();
    qCInfo(lcForms, "overlay wrote chat=%d gift=%d",
           m_chatWriter ? m_chatWriter->linesWritten() - m_chatBefore : 0,
           m_giftPane ? m_giftPane->linesWritten() - m_giftBefore : 0);
}

void QMainForm::showLinkState(int state) {
    // One line per change, so scripts can follow the light.
    if (state != m_linkState || !m_linkStateLogged)
        qCInfo(lcForms, "link state %s", LinkStateName(static_cast<LinkState>(state)));
    m_linkStateLogged = true;
    m_linkState = state;
    if (m_linkLight) m_linkLight->setState(state);
    if (m_giftWindow) m_giftWindow->linkLight()->setState(state);
}

void QMainForm::setLinkInfoSource(std::function<LinkLightInfo()> source) {
    // Kept so a gift window built later gets the same source.
    m_linkInfo = std::move(source);
    if (m_linkLight) m_linkLight->setInfoSource(m_linkInfo);
    if (m_giftWindow) m_giftWindow->linkLight()->setInfoSource(m_linkInfo);
}

void QMainForm::addOutageLines(int seconds) {
    const QTime at = QTime::currentTime();
    qCInfo(lcForms, "overlay gap line %d s", seconds);
    // Written outside any batch block, as a single line.
    if (m_chatWriter) {
        switchChatPane();
        m_chatWriter->appendSingleLine(
            ComposeNoticeLine(QStringLiteral("连接中断 %1 秒").arg(seconds), at));
    }
    if (m_giftPane) {
        m_giftPane->appendNotice(ComposeNoticeLine(
            QStringLiteral("连接中断 %1 秒，期间的礼物可能未显示").arg(seconds), at));
    }
}

void QMainForm::addBackOnAirLine() {
    qCInfo(lcForms, "overlay back on air line");
    if (!m_chatWriter) return;
    switchChatPane();
    m_chatWriter->appendSingleLine(
        ComposeNoticeLine(QStringLiteral("主播重新开播"), QTime::currentTime()));
}

void QMainForm::switchChatPane() {
    // Turns the page once; later calls return at once.
    if (m_chatShown) return;
    m_chatShown = true;
    if (m_chatStack) m_chatStack->setCurrentIndex(1);
}

void QMainForm::_appendPublicChat(const ChatEvent& chat) {
    for (const ChatMessage& msg : chat.messages) {
        // A line that is filtered out or passed over is skipped before it is composed.
        if (!ChatLineShown(msg, m_filters) || chatLinePassedOver()) continue;
        // The mark is chosen by nickname, against the known viewers the history loaded.
        const ViewerMark mark = m_viewerMarks.markFor(Utf8ToWide(msg.nickname));
        const auto line = ComposeChatLine(msg, chat.vipLabel, m_filters, mark);
        // Composing can still drop a message; nothing is written then.
        if (!line) continue;
        if (m_chatWriter) m_chatWriter->appendLine(*line);
    }
}

void QMainForm::_appendEnterInfo(const EntryEvent& entries) {
    for (const RoomEntry& entry : entries.entries) {
        if (!EntryLineShown(entry, m_filters) || chatLinePassedOver()) continue;
        const auto line = ComposeEntryLine(entry, m_filters);
        if (line && m_chatWriter) m_chatWriter->appendLine(*line);
    }
}

// ---- look ------------------------------------------------------------------------------------

void QMainForm::restyleBackground() {
    // For example, skin 1 and alpha 100 give "rgba(255,255,255,100);}", completing each selector's
    // opening text.
    const QString rule = QStringLiteral("rgba(%1,%2);}").arg(SkinColour(m_skin)).arg(m_alpha);
    if (m_clientWidget)
        m_clientWidget->setStyleSheet(
            QStringLiteral("QLayoutWidget#clientWidget { background-color: ") + rule);
    if (m_giftWindow && m_giftWindow->mainWidget())
        m_giftWindow->mainWidget()->setStyleSheet(
            QStringLiteral("QWidget#mainWidget{ background-color: ") + rule);
}

void QMainForm::_onBkColorChange(int type) {
    m_skin = type;
    restyleBackground();
    // A non-zero skin is the light background: dark text and a light border; skin 0 is the
    // opposite.
    const bool light = type != 0;
    if (m_userInfoWidget)
        m_userInfoWidget->setStyleSheet(
            QStringLiteral("QLayoutWidget#userInfoWidget{border-bottom: 1px solid %1;}")
                .arg(light ? QStringLiteral("#dde3e3") : QStringLiteral("#000000")));
    const QString text = light ? QStringLiteral("0,0,0") : QStringLiteral("255,255,255");
    if (m_nickNameLabel)
        m_nickNameLabel->setStyleSheet(
            QStringLiteral("QLabel#nickNameLabel{font-size:13px; font-family:\"Microsoft YaHei\"; "
                           "font-weight:Bold;color:rgba(%1,200);}")
                .arg(text));
    if (m_userAmountLabel)
        m_userAmountLabel->setStyleSheet(
            QStringLiteral("QLabel#userAmountLabel{font-size:12px; font-family:\"Microsoft "
                           "YaHei\";color:rgba(%1,200);}")
                .arg(text));
    if (m_activityLabel)
        m_activityLabel->setStyleSheet(
            QStringLiteral("QLabel#activityLabel{font-size:11px; font-family:\"Microsoft "
                           "YaHei\";color:rgba(%1,160);}")
                .arg(text));
    // Both writers, the gift one only when the pane exists.
    for (MessageViewWriter* w :
         {m_chatWriter.get(), m_giftPane ? &m_giftPane->writer() : nullptr}) {
        if (!w) continue;
        w->setSkin(type);
        w->restyle();
    }
}

void QMainForm::_onOpacityChange(int alpha) {
    // Only the background alpha changes; the text colours stay.
    m_alpha = alpha;
    restyleBackground();
}

void QMainForm::_onFontSizeChange(int px) {
    m_fontPixelSize = px;
    m_viewFont.setPixelSize(px);
    for (MessageViewWriter* w :
         {m_chatWriter.get(), m_giftPane ? &m_giftPane->writer() : nullptr}) {
        if (!w) continue;
        w->setFont(m_viewFont);
        w->restyle();
    }
}

// ---- pinning -----------------------------------------------------------------------------------

void QMainForm::_setHotKey(std::uint16_t modifier, std::uint16_t vKey) {
    // No registered key when the hot key was never built.
    if (m_hotKey) m_hotKey->setHotKey(modifier, vKey);
}

void QMainForm::setFixed(bool fixed) {
    m_fixed = fixed;
    // The controller is told too; the destructor clears it with false.
    AssistantLogic::Instance()->SetOverlayPinned(fixed);
    qCInfo(lcForms, "overlay click-through %s", fixed ? "on" : "off");
    // On the shown window's handle: changing the widget's flags would re-create the window,
    // which some window managers refuse.
    SetClickThrough(windowHandle(), fixed);
    // The gift window too, split or not: a pin left on it would outlive every unpin.
    if (m_giftWindow) SetClickThrough(m_giftWindow->windowHandle(), fixed);
}

void QMainForm::setWayBackProbes(std::function<bool()> trayAvailable,
                                 std::function<bool()> hotKeyGrabbed) {
    // Test hooks: while one is empty, pinFromMenu asks the tray or the hot key itself.
    m_trayAvailable = std::move(trayAvailable);
    m_hotKeyGrabbed = std::move(hotKeyGrabbed);
}

void QMainForm::pinFromMenu() {
    const bool tray =
        m_trayAvailable ? m_trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
    // In a Wayland session the grab fires only while an X11 window has the focus, which the
    // host's game or desktop mostly is not: no way back to count on.
    const bool waylandSession = IsWaylandSession();
    // Outside Wayland, a grabbed hot key counts as a way back.
    const bool hotKey = !waylandSession &&
                        (m_hotKeyGrabbed ? m_hotKeyGrabbed() : (m_hotKey && m_hotKey->isGrabbed()));
    if (tray || hotKey) {
        setFixed(true);
        return;
    }
    // Pinned, the overlay takes no click: without a tray menu or a hot key only the command
    // line could unpin it, so the host is told so and confirms first.
    if (!m_pinQuestion) {
        // Built once and without a parent, centred on the overlay; the destructor closes it.
        auto* question = new QPinConfirmForm(waylandSession);
        QPointer<QMainForm> self(this);
        connect(question, &QPinConfirmForm::confirmed, this, [self] {
            // Rechecked through the QPointer: the overlay may be gone, or already pinned from
            // another path.
            if (self && !self->m_fixed) self->setFixed(true);
        });
        const QRect frame(mapToGlobal(QPoint(0, 0)), size());
        question->move(frame.center() - QPoint(question->width() / 2, question->height() / 2));
        m_pinQuestion = question;
    }
    m_pinQuestion->show();
    m_pinQuestion->raise();
    qCInfo(lcForms, "pin question shown: no tray and no hot key");
}

// ---- companion windows --------------------------------------------------------------------------

void QMainForm::onBtnInterationClicked() {
    if (!m_interationForm) {
        // It counts from the feed by itself while its count runs.
        m_interationForm = new QInterationForm(this, m_feed);
        m_interationForm->setSongQueue(&m_songQueue);
        m_interactionPlace = new WindowPlaceKeeper(m_interationForm, QStringLiteral("interaction"));
        // With no stored place, it goes beside the overlay.
        if (!m_interactionPlace->restore()) PlaceBesideOverlay(this, m_interationForm);
        m_interationForm->hide();
    }
    // The window's own state, not a flag of ours: a counter closed from outside (and so deleted)
    // comes back with one click.
    const bool show = !m_interationForm->isVisible();
    if (m_btnInteraction)
        m_btnInteraction->setText(show ? QStringLiteral("收起") : QStringLiteral("互动"));
    m_interationForm->setVisible(show);
}

void QMainForm::_onSplitGiftMessageChecked(bool on) {
    // No change, nothing to do; m_split is updated only after the split or merge ran.
    if (on == m_split) return;
    if (on)
        _splitChatAndGiftMessage();
    else
        merge();
    m_split = on;
}

void QMainForm::_splitChatAndGiftMessage() {
    if (!m_giftStack) return;
    // Taken before the stack moves, and kept for merge and for the stored place.
    const int g = m_giftStack->height();
    bool placed = false;  // a new gift window put back where it was, at its size
    if (!m_giftWindow) {
        // Built once; later splits reuse it.
        m_giftWindow = new GiftMessageContainer(this);
        connect(m_giftWindow, &GiftMessageContainer::menuRequested, this, &QMainForm::showMenu);
        m_giftWindow->hide();
        m_giftWindow->linkLight()->setState(m_linkState);
        m_giftWindow->linkLight()->setInfoSource(m_linkInfo);
        m_giftPlace = new WindowPlaceKeeper(m_giftWindow, QStringLiteral("gift"));
        placed = m_giftPlace->restore();
        const QRect frame(mapToGlobal(QPoint(0, 0)), size());
        // A window with no stored place is moved by the offset computed from the overlay and the
        // screens; with no offset it stays where it was built.
        if (!placed)
            if (const auto offset = GiftWindowOffset(frame, g, ScreenRects()))
                m_giftWindow->move(frame.topLeft() + *offset);
    }
    m_split = true;
    // A restored window keeps its stored size; a new one takes the stack's.
    if (!placed) m_giftWindow->resize(m_giftStack->size());
    m_giftWindow->show();
    qCInfo(lcForms, "gift window shown");
    // Adding the stack to the window's layout moves it out of the overlay.
    if (QLayout* layout = m_giftWindow->mainWidget()->layout()) layout->addWidget(m_giftStack);
    restyleBackground();
    m_giftStack->show();
    m_giftPaneHeight = g;
    // For example, a 400 px overlay with a 120 px stack becomes 280 px high, while the stored
    // frame still reads 400.
    resize(width(), height() - g);
    if (m_giftSplit) m_giftSplit->hide();
    // A split while pinned pins the new window too.
    if (m_fixed) SetClickThrough(m_giftWindow->windowHandle(), true);
}

void QMainForm::merge() {
    m_split = false;
    if (!m_giftStack) return;
    if (m_contentWidget && m_contentWidget->layout()) {
        // Back above the bottom gap, where it was built.
        auto* box = qobject_cast<QBoxLayout*>(m_contentWidget->layout());
        // Inserted before the layout's last item; a layout that is not a box just appends the
        // stack.
        if (box)
            box->insertWidget(box->count() - 1, m_giftStack);
        else
            m_contentWidget->layout()->addWidget(m_giftStack);
    }
    m_giftStack->show();
    // Grows back by the height taken at the split, or the stack's current height if no split
    // stored one.
    resize(width(), height() + (m_giftPaneHeight > 0 ? m_giftPaneHeight : m_giftStack->height()));
    if (m_giftWindow) m_giftWindow->hide();
    if (m_giftSplit) m_giftSplit->show();
}

void QMainForm::setHostName(const std::string& nickname) {
    // Cut to 7 characters; the label cuts it further (with the name as tooltip) only when the
    // header cannot fit it beside the counts.
    const QString name = ElideText(nickname, 7);
    if (auto* label = qobject_cast<QUI::QElidedLabel*>(m_nickNameLabel))
        label->setFullText(name);
    else if (m_nickNameLabel)
        m_nickNameLabel->setText(name);
}

void QMainForm::_onLoginStatus(int status) {
    if (status == kLoginStatusLoggedIn) {
        setHostName(AssistantLogic::Instance()->GetHostInfo().nickname);
        if (m_tray) m_tray->show();
    } else if (status == kLoginStatusLoggedOut) {
        if (m_tray) m_tray->hide();
        // Companion windows close with the overlay, which closes and is deleted.
        if (m_settingForm) m_settingForm->close();
        if (m_browserSourceForm) m_browserSourceForm->close();
        close();
    }
}

// ---- menu ------------------------------------------------------------------------------------

void QMainForm::onSystemTrayIconClicked(QSystemTrayIcon::ActivationReason reason) {
    // Only the context request (right click on the icon) opens the menu.
    if (reason != QSystemTrayIcon::Context) return;
    // The menu's size before it is built: its entries' heights and a usual width.
    int menuHeight = 0;
    {
        QUI::QXmlMenuEx probe;
        probe.loadFile(QStringLiteral(":/assistant/mainmenu.xml"), QStringLiteral("MainMenu"));
        // A throwaway menu is loaded only to add up its rows: separators and items have their own
        // heights, and 160 px is taken as the width.
        for (const QUI::XmlMenuItem* item : probe.items())
            menuHeight += item->separator ? probe.separatorHeight() : probe.itemHeight();
    }
    const QRect overlay(mapToGlobal(QPoint(0, 0)), size());
    showMenuAt(TrayMenuPosition(IsNativeWayland(), QCursor::pos(), m_tray->geometry(), overlay,
                                QSize(160, menuHeight)));
}

// 5 px below and right of the cursor.
void QMainForm::showMenu() { showMenuAt(QCursor::pos() + QPoint(5, 5)); }

void QMainForm::showMenuAt(const QPoint& at) {
    QUI::QXmlMenuEx menu;
    menu.loadFile(QStringLiteral(":/assistant/mainmenu.xml"), QStringLiteral("MainMenu"));
    menu.setItemText(QStringLiteral("HIDE_MAIN_WINDOW"),
                     isHidden() ? QStringLiteral("取消隐藏窗口") : QStringLiteral("隐藏窗口"));
    menu.setItemText(QStringLiteral("FIXED_MAIN_WINDOW"),
                     m_fixed ? QStringLiteral("取消固定窗口") : QStringLiteral("固定窗口"));
    // The menu runs its own loop; the QPointer tells whether the overlay still exists when it
    // returns.
    QPointer<QMainForm> self(this);
    // A runner, when set, stands in for exec; an empty id means nothing was chosen.
    const QString id = m_menuRunner ? m_menuRunner(menu, at) : menu.exec(at);
    if (self && !id.isEmpty()) runMenuCommand(id);
}

void QMainForm::setPageFeed(PageFeed* feed) { m_pageFeed = feed; }

void QMainForm::runMenuCommand(const QString& id) {
    AssistantLogic* logic = AssistantLogic::Instance();
    if (id == QLatin1String("LOGOUT_ROOM")) {
        hide();
        // Order: menu action 0 first (the login window shows its input page), then the logged-out
        // status, which closes this overlay and shows the recap.
        logic->sigMenuAction.fire(0);
        logic->sigLoginStatus.fire(kLoginStatusLoggedOut);
    } else if (id == QLatin1String("FIXED_MAIN_WINDOW")) {
        if (m_fixed)
            setFixed(false);
        else
            pinFromMenu();
    } else if (id == QLatin1String("HIDE_MAIN_WINDOW")) {
        const bool show = !isVisible();
        setVisible(show);
        // The gift window follows only while split; merged, the pane is inside the overlay.
        if (m_giftWindow && m_split) m_giftWindow->setVisible(show);
        logic->sigMenuAction.fire(2);
    } else if (id == QLatin1String("SHOW_SETTING_WINDOW")) {
        // Built on first use; a null result leaves nothing to show.
        if (!m_settingForm) m_settingForm = CreateSettingForm();
        if (m_settingForm) {
            m_settingForm->showNormal();
            m_settingForm->repaint();
        }
    } else if (id == QLatin1String("SHOW_BROWSER_SOURCE")) {
        if (!m_browserSourceForm) m_browserSourceForm = new QBrowserSourceForm(m_pageFeed);
        m_browserSourceForm->showNormal();
        m_browserSourceForm->raise();
        qCInfo(lcForms, "browser-source window shown");
    } else if (id == QLatin1String("SHOW_RECAP")) {
        if (m_recapForm) {
            m_recapForm->raise();
            m_recapForm->activateWindow();
        } else if (m_history) {
            m_recapForm = QRecapForm::ShowLast(m_history);
        }
    } else if (id == QLatin1String("CHECK_UPDATE")) {
        // Marks the check as asked, so the login window shows the answer even when the version is
        // up to date.
        logic->SetUpdateCheckRequested(true);
        NetworkProxy::Instance()->CheckVersion();
    } else if (id == QLatin1String("EXIT_APP")) {
        m_exitRequested = true;
        close();
    }
}

// ---- events ----------------------------------------------------------------------------------

void QMainForm::showEvent(QShowEvent* event) {
    QUI::QFramelessDialog::showEvent(event);
    // Placed once: a dialog never dragged is centred anew at every show, which would put a
    // shown-again overlay over its split gift window.
    setAttribute(Qt::WA_Moved);
    if (m_tray) m_tray->show();
    // The meter's timer runs only while shown.
    updateActivityTimer();
    // A click-through state set while hidden goes onto the new window handle.
    if (m_fixed) SetClickThrough(windowHandle(), true);
}

void QMainForm::hideEvent(QHideEvent* event) {
    QUI::QFramelessDialog::hideEvent(event);
    // The timer stops while hidden.
    updateActivityTimer();  // hidden: no work
}

// ---- activity meter --------------------------------------------------------------------------

void QMainForm::setActivityMeterShown(bool shown) {
    m_activityShown = shown;
    if (m_activityLabel) m_activityLabel->setVisible(shown);
    updateActivityTimer();
    // Refreshed at once rather than a second later.
    if (shown) updateActivity();
}

void QMainForm::updateActivityTimer() {
    const bool run = m_activityShown && m_activityLabel && isVisible();
    // Already in the wanted state: no change and no log line.
    if (run == m_activityTimer.isActive()) return;
    if (run) {
        m_activityTimer.start();
        qCInfo(lcForms, "overlay activity timer on");
    } else {
        m_activityTimer.stop();
        qCInfo(lcForms, "overlay activity timer off");
    }
}

// GUI thread, from the 1-s timer: the label only; the tooltip is drawn when hovered.
void QMainForm::updateActivity() {
    if (!m_activityLabel) return;
    const int perMinute = m_activity.perMinute(m_activityClock());
    const QString text = ActivityText(perMinute);
    // Unchanged text is not set again and not logged.
    if (m_activityLabel->text() == text) return;
    m_activityLabel->setText(text);
    qCInfo(lcForms, "overlay activity %d/min", perMinute);
}

QString QMainForm::activityTooltip() {
    const std::int64_t now = m_activityClock();
    m_activity.perMinute(now);  // the peak up to now
    return ActivityTooltipHtml(m_activity.sparkline(now), m_activity.peak());
}

void QMainForm::setActivityClock(std::function<std::int64_t()> clock) {
    m_activityClock = std::move(clock);
    // Reset on the new clock, so samples taken on the old one are not mixed in.
    m_activity.reset(m_activityClock());
}

void QMainForm::setRoomEvents(RoomEvents* events) {
    // A null source connects nothing.
    if (!events) return;
    connect(events, &RoomEvents::sessionStarted, this,
            [this](const RoomSession&) { startSession(); });
    connect(events, &RoomEvents::linkStateChanged, this, &QMainForm::showLinkState);
    connect(events, &RoomEvents::gap, this, &QMainForm::addOutageLines);
    connect(events, &RoomEvents::backOnAir, this, &QMainForm::addBackOnAirLine);
}

void QMainForm::setHistoryStore(HistoryStore* store) {
    m_history = store;
    if (!store) return;
    // Runs on the GUI thread after a join to a room the history holds earlier sessions of, once
    // the store has read their chatters on a pool thread; lines before that get no "首次".
    connect(store, &HistoryStore::knownViewersLoaded, this,
            [this](int, const KnownViewers& viewers) {
                QSet<QString> nicknames;
                nicknames.reserve(int(viewers.size()));
                // Nicknames arrive as UTF-8 and are kept as QStrings, the form markFor compares
                // against.
                for (const std::string& nick : viewers) nicknames.insert(Utf8ToWide(nick));
                setKnownViewers(std::move(nicknames));
            });
    // History off leaves no viewer known, so no line is marked first-visit.
    connect(store, &HistoryStore::historyOff, this, [this] { m_viewerMarks.clearKnownViewers(); });
}

void QMainForm::startSession() {
    // The previous room's viewers are not this one's; the new room's come once loaded.
    m_viewerMarks.clearKnownViewers();
    m_viewerMarks.startSession();
    // The meter restarts at the session's start and the label is refreshed at once.
    m_activity.reset(m_activityClock());
    updateActivity();
}

bool QMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_giftView && event->type() == QEvent::Resize && m_giftCover)
        m_giftCover->setFixedSize(m_giftView->size());
    if (m_activityLabel && event->type() == QEvent::Move &&
        (watched == m_activityLabel || watched == m_activityLabel->parentWidget())) {
        // Where the meter is (the follower count arriving moves it), for scripts that point at it.
        const QPoint at = m_activityLabel->mapTo(this, m_activityLabel->rect().center());
        qCInfo(lcForms, "overlay activity label at %d,%d", at.x(), at.y());
    }
    // Handled here and swallowed, so the label's own tooltip never shows.
    if (watched == m_activityLabel && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), activityTooltip(), m_activityLabel);
        return true;
    }
    // Entering the cover or leaving the view hides the tip shown for the uncovered strip's badges.
    if ((watched == m_chatCover && event->type() == QEvent::Enter) ||
        (watched == m_chatView && event->type() == QEvent::Leave)) {
        if (m_chatView) m_chatView->hideTip();
    }
    return QUI::QFramelessDialog::eventFilter(watched, event);
}

void QMainForm::resizeEvent(QResizeEvent* event) {
    QUI::QFramelessDialog::resizeEvent(event);
    const int w = width();
    const int h = height();
    for (QWidget* widget : {m_clientWidget, m_contentWidget})
        if (widget) widget->setFixedSize(w, h);
    for (QWidget* widget :
         {m_userInfoWidget, m_hUserInfoWidget, static_cast<QWidget*>(m_giftSplit)})
        if (widget) widget->setFixedWidth(w);
    if (m_giftSplit)
        m_giftSplit->setPixmap(QPixmap(QStringLiteral(":/assistant/sprit_line.png"))
                                   .scaled(w, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // The header takes 70 px when split, and the header and gift pane take 175 px when merged,
    // never below 0. For example, 400 px merged gives a 225 px chat view.
    const int chatHeight = std::max(0, m_split ? h - 70 : h - 175);
    if (m_publicChatWidget) m_publicChatWidget->setFixedSize(w, chatHeight);
    if (m_chatView) m_chatView->setFixedSize(w, chatHeight);
    if (m_chatCover) {
        // For example, a 300 px wide view gives a 282 px cover, 10 px less when its scroll bar
        // shows.
        int coverWidth = w - 18;
        if (m_chatView && m_chatView->verticalScrollBar()->isVisible()) coverWidth -= 10;
        m_chatCover->setFixedSize(std::max(0, coverWidth), chatHeight);
        m_chatCover->move(18, 0);
    }
}

void QMainForm::mouseReleaseEvent(QMouseEvent* event) {
    // A right-button release anywhere on the overlay opens the menu at the cursor.
    if (event->button() == Qt::RightButton) {
        event->accept();
        showMenu();
        return;
    }
    QUI::QFramelessDialog::mouseReleaseEvent(event);
}

void QMainForm::keyPressEvent(QKeyEvent* event) {
    // Swallowed for the same reason as in the login window.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QUI::QFramelessDialog::keyPressEvent(event);
}
