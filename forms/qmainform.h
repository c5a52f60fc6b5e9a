#pragma once
// The overlay: a small translucent window above everything that shows the joined room's chat,
// viewer entries and gifts, the host's name and follower count. It can be pinned click-through
// (menu or global hot key), move its gift pane into a window of its own, and carries the tray
// icon and the popup menu. Created by the login window at an accepted join, deleted at logout.
// A subscriber of the room feed: it draws the chat lines, entries and the follower count; its gift
// pane and the interaction counter subscribe by themselves. GUI thread only.

#include "core/settings_store.h"
#include "core/sigslot.h"
#include "feed/room_feed.h"
#include "forms/activity_meter.h"
#include "forms/display_filters.h"
#include "forms/link_light.h"
#include "forms/song_queue.h"
#include "forms/viewer_marks.h"
#include "xmlui/frameless_dialog.h"

#include <QFont>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdint>
#include <memory>

class GiftMessageContainer;
class GiftPane;
class PageFeed;
class GlobalHotKey;
class MessageViewWriter;
class QLabel;
class QLayoutWidget;
class QInterationForm;
class QPushButton;
class QRichTextEdit;
class QStackedWidget;
class WindowMouseRouter;
class WindowPlaceKeeper;
namespace QUI {
class QXmlMenuEx;
}
class RoomEvents;
struct RoomSession;

class HistoryStore;

class QMainForm : public QUI::QFramelessDialog,
                  public RoomFeedSubscriber,
                  public sigslot::has_slots {
    Q_OBJECT

public:
    static constexpr int kResizeBorder = 3;

    // Draws what `feed` hands out (none: nothing arrives).
    explicit QMainForm(RoomFeed* feed = nullptr, QWidget* parent = nullptr);
    // The history the menu's "本场回顾" shows (none: the item does nothing).
    // The recap window reads it; "首次" marks come from the room's earlier viewers it loads at
    // each join.
    void setHistoryStore(HistoryStore* store);
    ~QMainForm() override;

    // The feed's batches, on the GUI thread: chat and entries become lines, the follower count
    // the label; gifts are the gift pane's, the login's packets are passed over.
    void onRoomBatchBegin() override;
    void onRoomQueued(const RoomEvent& event) override;
    void onRoomEvent(const RoomEventPtr& event) override;
    void onRoomBatchEnd() override;

    bool isFixed() const { return m_fixed; }
    bool isSplit() const { return m_split; }
    int skin() const { return m_skin; }
    const DisplayFilters& filters() const { return m_filters; }
    GiftMessageContainer* giftWindow() const;
    const SongQueue& songQueue() const { return m_songQueue; }

    // The header's messages-per-minute meter. Its label is read at most once a second by a timer
    // that runs only while the overlay is shown and the meter is on ("show_activity_meter").
    QLabel* activityLabel() const { return m_activityLabel; }
    const QTimer& activityTimer() const { return m_activityTimer; }
    void setActivityMeterShown(bool shown);
    // The header's host name (the login sets it).
    void setHostName(const std::string& nickname);
    // The tooltip's text: the 10-minute sparkline and the session's peak.
    QString activityTooltip();
    // The meter's clock (milliseconds, monotonic); tests give their own.
    void setActivityClock(std::function<std::int64_t()> clock);

    // Session starts reset the meter (and the viewer marks); the login window gives its events.
    void setRoomEvents(RoomEvents* events);
    void startSession();

    // "新" and "首次" on chat lines. The history store gives the nicknames it saw in this host's
    // room at the join (on the GUI thread, once loaded); until then there is no "首次".
    ViewerMarks& viewerMarks() { return m_viewerMarks; }
    void setKnownViewers(QSet<QString> nicknames) {
        m_viewerMarks.setKnownViewers(std::move(nicknames));
    }
    QRichTextEdit* chatView() const { return m_chatView; }
    QRichTextEdit* giftView() const { return m_giftView; }
    QLabel* userAmountLabel() const { return m_userAmountLabel; }
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    GlobalHotKey* hotKey() const { return m_hotKey; }
    int chatLineCount() const;
    // Chat-view lines written since the overlay opened, across clears.
    int chatLinesWritten() const;
    // Lines actually put into the views (a storm's lines cleared before painting are not).
    int chatLinesInserted() const;
    int giftLinesInserted() const;

    // The link's health (a LinkState) on the header's light and the gift window's; their
    // tooltips ask `source`.
    LinkLight* linkLight() const { return m_linkLight; }
    int linkState() const { return m_linkState; }
    void showLinkState(int state);
    void setLinkInfoSource(std::function<LinkLightInfo()> source);
    // After a rejoin: one grey line in the chat view and one in the gift pane.
    void addOutageLines(int seconds);
    void addBackOnAirLine();

    // Runs the popup menu at `at` (global) and answers the chosen item's id, or nothing. The
    // default runs it modally; tests put their own in to see the menu open without a modal loop.
    using MenuRunner = std::function<QString(QUI::QXmlMenuEx& menu, const QPoint& at)>;
    void setMenuRunner(MenuRunner runner) { m_menuRunner = std::move(runner); }

    // Runs one menu command by its id, as if chosen from the menu.
    void runMenuCommand(const QString& id);
    // The browser-source page the window "浏览器源" shows; owned by the login window.
    void setPageFeed(PageFeed* feed);
    // Sets the click-through state of the overlay and its gift window alike, however it is asked
    // for (menu, hot key, command line): one state, which `isFixed` and the status report.
    void setFixed(bool fixed);
    // What tells whether a pinned overlay can be unpinned from the desktop: a tray (for the menu)
    // and a hot key that grabbed its key. By default the system tray and the overlay's hot key.
    // In a Wayland session the hot key never counts (IsWaylandSession).
    void setWayBackProbes(std::function<bool()> trayAvailable, std::function<bool()> hotKeyGrabbed);
    // The question "固定窗口" asks when neither exists, while it is open.
    QWidget* pinQuestion() const { return m_pinQuestion; }

    void _onFontSizeChange(int px);
    void _onOpacityChange(int alpha);
    void _onBkColorChange(int type);
    void _setHotKey(std::uint16_t modifier, std::uint16_t vKey);
    void _onLoginStatus(int status);
    void _onSplitGiftMessageChecked(bool on);
    void onSettingChanged(Setting id);

public slots:
    void onBtnInterationClicked();
    void onSystemTrayIconClicked(QSystemTrayIcon::ActivationReason reason);
    void _splitChatAndGiftMessage();

protected:
    // Escape would reject the dialog, which hides it; these windows stay until closed.
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void connectController();
    void loadSettings();
    void showMenu();
    void showMenuAt(const QPoint& at);
    // Once per process, on a native Wayland session: what it cannot do and what helps.
    static void logSessionLimits();
    // "固定窗口" from the menu: pins at once when a way back exists, otherwise asks first.
    void pinFromMenu();
    void merge();
    void restyleBackground();
    void _appendPublicChat(const ChatEvent& chat);
    void _appendEnterInfo(const EntryEvent& entries);
    bool chatLinePassedOver();
    void switchChatPane();
    void updateActivity();
    void updateActivityTimer();

    QWidget* m_clientWidget = nullptr;
    QWidget* m_contentWidget = nullptr;
    QWidget* m_userInfoWidget = nullptr;
    QWidget* m_hUserInfoWidget = nullptr;
    QLabel* m_nickNameLabel = nullptr;
    QLabel* m_userAmountLabel = nullptr;
    QLabel* m_tipTextLabel = nullptr;
    QLabel* m_giftSplit = nullptr;
    LinkLight* m_linkLight = nullptr;
    int m_linkState = 3;  // lost until told
    bool m_linkStateLogged = false;
    std::function<LinkLightInfo()> m_linkInfo;
    QPushButton* m_btnInteraction = nullptr;
    QStackedWidget* m_chatStack = nullptr;
    QStackedWidget* m_giftStack = nullptr;
    QWidget* m_publicChatWidget = nullptr;
    QRichTextEdit* m_chatView = nullptr;
    QRichTextEdit* m_giftView = nullptr;
    QLayoutWidget* m_chatCover = nullptr;
    QLayoutWidget* m_giftCover = nullptr;
    // Presses, drags and releases over the views' viewports go to the window they are in.
    WindowMouseRouter* m_mouseRouter = nullptr;
    MenuRunner m_menuRunner;
    // Where the overlay and its companion windows were, kept per set of screens.
    WindowPlaceKeeper* m_place = nullptr;
    QPointer<WindowPlaceKeeper> m_giftPlace;
    QPointer<WindowPlaceKeeper> m_interactionPlace;

    QPointer<QWidget> m_settingForm;
    QPointer<PageFeed> m_pageFeed;
    QPointer<QWidget> m_browserSourceForm;
    HistoryStore* m_history = nullptr;
    QPointer<QWidget> m_recapForm;
    QPointer<QWidget> m_newUserTip;
    QPointer<QWidget> m_pinQuestion;
    std::function<bool()> m_trayAvailable;
    std::function<bool()> m_hotKeyGrabbed;
    QPointer<QInterationForm> m_interationForm;
    QLabel* m_activityLabel = nullptr;
    ActivityMeter m_activity;
    QTimer m_activityTimer;  // GUI thread; 1 s while shown and on
    bool m_activityShown = true;
    std::function<std::int64_t()> m_activityClock;
    ViewerMarks m_viewerMarks;
    // The session's song requests: kept here so they outlive a closed interaction window.
    SongQueue m_songQueue;
    QPointer<GiftMessageContainer> m_giftWindow;
    QSystemTrayIcon* m_tray = nullptr;
    GlobalHotKey* m_hotKey = nullptr;
    std::unique_ptr<MessageViewWriter> m_chatWriter;
    std::unique_ptr<GiftPane> m_giftPane;

    bool m_fixed = false;
    int m_fontPixelSize = 13;
    int m_skin = 0;
    int m_alpha = 200;
    bool m_chatShown = false;
    bool m_exitRequested = false;
    bool m_split = false;
    int m_giftPaneHeight = 0;  // the gift pane's height when it was split off
    QFont m_viewFont;
    // The settings object's live filters (Settings::filters()).
    const DisplayFilters& m_filters = Settings::instance().filters();

    RoomFeed* const m_feed;
    bool m_batchOpen = false;  // the views' edit blocks are open for the running batch
    int m_chatBefore = 0;      // lines written before the running batch
    int m_giftBefore = 0;
    // Chat-view lines queued in the feed and not yet written: a storm's lines that the 500-line
    // clear would remove before they are painted are passed over.
    int m_chatAhead = 0;
};
