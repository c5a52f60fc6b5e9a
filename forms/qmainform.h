#pragma once
// The overlay: a small translucent window above everything that shows the joined room's chat,
// viewer entries and gifts, the host's name and follower count. It can be pinned click-through
// (menu or global hot key), move its gift pane into a window of its own, and carries the tray
// icon and the popup menu. Created by the login window at an accepted join, deleted at logout.
// A subscriber of the room feed: it draws the room's traffic. GUI thread only.

#include "core/sigslot.h"
#include "feed/room_feed.h"
#include "forms/display_filters.h"
#include "forms/edge_hit_test.h"
#include "xmlui/frameless_dialog.h"

#include <QFont>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdint>
#include <memory>

class GiftMessageContainer;
class GlobalHotKey;
class MessageViewWriter;
class QLabel;
class QLayoutWidget;
class QPushButton;
class QRichTextEdit;
class QStackedWidget;
namespace netpacket {
class PacketPublicChat;
class PacketEnterInfo;
class packetGift;
}  // namespace netpacket

class QMainForm : public QUI::QFramelessDialog,
                  public RoomFeedSubscriber,
                  public sigslot::has_slots {
    Q_OBJECT

public:
    static constexpr int kResizeBorder = 3;

    // Draws what `feed` hands out (none: nothing arrives).
    explicit QMainForm(RoomFeed* feed = nullptr, QWidget* parent = nullptr);
    ~QMainForm() override;

    // The feed's batches, on the GUI thread: the room's traffic becomes lines, the follower
    // count the label; the login's packets are passed over.
    void onRoomBatchBegin() override;
    void onRoomPacket(const RoomArrival& arrival) override;
    void onRoomBatchEnd() override;

    bool isFixed() const { return m_fixed; }
    bool isSplit() const { return m_split; }
    int skin() const { return m_skin; }
    const DisplayFilters& filters() const { return m_filters; }
    GiftMessageContainer* giftWindow() const;
    QRichTextEdit* chatView() const { return m_chatView; }
    QRichTextEdit* giftView() const { return m_giftView; }
    QLabel* userAmountLabel() const { return m_userAmountLabel; }
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    GlobalHotKey* hotKey() const { return m_hotKey; }
    int chatLineCount() const;
    // Chat-view lines written since the overlay opened, across clears.
    int chatLinesWritten() const;

    // Runs one menu command by its id, as if chosen from the menu.
    void runMenuCommand(const QString& id);
    // Sets the click-through state; the gift window follows when asked (menu) and not for the
    // hot key.
    void setFixed(bool fixed, bool withGiftWindow);

    void _onFontSizeChange(int px);
    void _onOpacityChange(int alpha);
    void _onBkColorChange(int type);
    void _setHotKey(std::uint16_t modifier, std::uint16_t vKey);
    void _onLoginStatus(int status);
    void _onSplitGiftMessageChecked(bool on);
    void _onSongChecked(bool on) { m_filters.filterSong = on; }
    void _onTopicChecked(bool on) { m_filters.filterTopic = on; }
    void _onSupportChecked(bool on) { m_filters.filterSupport = on; }
    void _onChatWealthChange(int v) { m_filters.chatWealth = v; }
    void _onEnterWealthChange(int v) { m_filters.enterWealth = v; }
    void _onIconWealthChange(int v) { m_filters.iconWealth = v; }
    void _onGiftPriceChange(int v) { m_filters.giftPrice = v; }
    void _onShowChatOnWealthChecked(bool on) { m_filters.showChatOnWealth = on; }
    void _onShowChatTimeChecked(bool on) { m_filters.showChatTime = on; }
    void _onShowEnterOnWealthChecked(bool on) { m_filters.showEnterOnWealth = on; }
    void _onShowEnterFromLiveNotifyChecked(bool on) { m_filters.showEnterFromLiveNotify = on; }
    void _onShowEnterFromDecreeChecked(bool on) { m_filters.showEnterFromDecree = on; }
    void _onShowEnterFromShoutChecked(bool on) { m_filters.showEnterFromShout = on; }
    void _onShowEnterFromBigVChecked(bool on) { m_filters.showEnterFromBigV = on; }
    void _onShowEnterFromWonderfulChecked(bool on) { m_filters.showEnterFromWonderful = on; }
    void _onShowEnterFromGameCategoryChecked(bool on) { m_filters.showEnterFromGameCategory = on; }
    void _onShowIconOnWealthChecked(bool on) { m_filters.showIconOnWealth = on; }
    void _onShowRoleChecked(bool on) { m_filters.showRole = on; }
    void _onShowFansBadgeChecked(bool on) { m_filters.showFansBadge = on; }
    void _onShowNobleChecked(bool on) { m_filters.showNoble = on; }
    void _onShowGuardChecked(bool on) { m_filters.showGuard = on; }
    void _onShowClientTypeChecked(bool on) { m_filters.showClientType = on; }
    void _onShowFreeGiftChecked(bool on) { m_filters.showFreeGift = on; }
    void _onShowGiftOnPriceChecked(bool on) { m_filters.showGiftOnPrice = on; }

public slots:
    void onBtnInterationClicked();
    void onSystemTrayIconClicked(QSystemTrayIcon::ActivationReason reason);
    void onStartCount(bool on);
    void _splitChatAndGiftMessage();

protected:
    // Escape would reject the dialog, which hides it; these windows stay until closed.
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void connectController();
    void loadSettings();
    void showMenu();
    void merge();
    void restyleBackground();
    void _appendPublicChat(const netpacket::PacketPublicChat& packet);
    void _appendEnterInfo(const netpacket::PacketEnterInfo& packet);
    void _appendGift(const netpacket::packetGift& packet);
    void _feedInteraction(const QString& plainText, const std::string& nick,
                          const QString& fullText, int vip, const std::string& vipLabel);
    void switchChatPane();
    void switchGiftPane();

    QWidget* m_clientWidget = nullptr;
    QWidget* m_contentWidget = nullptr;
    QWidget* m_userInfoWidget = nullptr;
    QWidget* m_hUserInfoWidget = nullptr;
    QLabel* m_nickNameLabel = nullptr;
    QLabel* m_userAmountLabel = nullptr;
    QLabel* m_tipTextLabel = nullptr;
    QLabel* m_giftSplit = nullptr;
    QPushButton* m_btnInteraction = nullptr;
    QStackedWidget* m_chatStack = nullptr;
    QStackedWidget* m_giftStack = nullptr;
    QWidget* m_publicChatWidget = nullptr;
    QRichTextEdit* m_chatView = nullptr;
    QRichTextEdit* m_giftView = nullptr;
    QLayoutWidget* m_chatCover = nullptr;
    QLayoutWidget* m_giftCover = nullptr;

    QPointer<QWidget> m_settingForm;
    QPointer<QWidget> m_newUserTip;
    QPointer<QWidget> m_interationForm;
    QPointer<GiftMessageContainer> m_giftWindow;
    QSystemTrayIcon* m_tray = nullptr;
    GlobalHotKey* m_hotKey = nullptr;
    std::unique_ptr<MessageViewWriter> m_chatWriter;
    std::unique_ptr<MessageViewWriter> m_giftWriter;

    bool m_resizable = true;
    bool m_fixed = false;
    int m_fontPixelSize = 13;
    int m_skin = 0;
    int m_alpha = 200;
    bool m_chatShown = false;
    bool m_giftShown = false;
    bool m_exitRequested = false;
    bool m_interationShown = false;
    bool m_split = false;
    int m_giftPaneHeight = 0;  // the gift pane's height when it was split off
    bool m_counting = false;
    QFont m_viewFont;
    DisplayFilters m_filters;

    RoomFeed* const m_feed;
    bool m_batchOpen = false;  // the views' edit blocks are open for the running batch
    int m_chatBefore = 0;      // lines written before the running batch
    int m_giftBefore = 0;

    // Resizing from the edge band when the window system cannot do it for us.
    EdgeHit m_resizeEdge = EdgeHit::Client;
    QRect m_resizeStartGeometry;
    QPoint m_resizeStartPos;
};
