#pragma once
// The interaction counter window. A subscriber of the room feed: while a count runs, it takes
// every chat message the overlay's display filters let through that is a song request, a topic or
// a vote, files each under its keyword, lists the keywords by count, writes every message to the
// details view, and shows one keyword's messages when its row is clicked. Nothing is saved: a new
// count starts from nothing. It follows the controller's skin, opacity and display-filter signals
// by itself. A child of the overlay; GUI thread only.

#include "core/display_settings.h"
#include "core/setting_keys.h"
#include "core/settings_store.h"
#include "core/sigslot.h"
#include "feed/room_feed.h"
#include "forms/edge_hit_test.h"
#include "forms/interaction_keywords.h"
#include "forms/interaction_tally.h"
#include "forms/song_queue.h"
#include "xmlui/frameless_dialog.h"

#include <QPoint>
#include <QRect>

#include <memory>
#include <string>

class QCheckBox;
class QListWidget;
class SongQueue;
class QLabel;
class QPushButton;
class QStackedWidget;
class QRichTextEdit;
class QInterationListWidget;

class QInterationForm : public QUI::QFramelessDialog,
                        public RoomFeedSubscriber,
                        public sigslot::has_slots {
    Q_OBJECT

public:
    static constexpr int kResizeBorder = 3;

    // Counts what `feed` hands out (none: only what feed() is given).
    explicit QInterationForm(QWidget* parent = nullptr, RoomFeed* feed = nullptr);
    ~QInterationForm() override;

    // The feed's packets, on the GUI thread: while counting, each chat line that passes the
    // display filters is handed to feed() once per interaction kind it matches.
    void onRoomEvent(const RoomEventPtr& event) override;

    bool isCounting() const;
    int skin() const { return m_skin; }
    int opacity() const { return m_opacity; }
    int detailLineCount() const { return m_lineCounter; }
    const InterationKeywordTable& keywordTable() const { return m_table; }
    const InterationTally& tally() const { return m_tally; }
    QCheckBox* onePerViewerBox() const { return m_chkOnePerViewer; }

    // The song queue this window fills and shows. The overlay gives its own, which outlives this
    // window; without one the window keeps a queue of its own.
    void setSongQueue(SongQueue* queue);
    SongQueue* songQueue() const { return m_queue; }
    QListWidget* songQueueView() const { return m_songQueueList; }
    // Redraws the queue view from the queue, keeping the selected row.
    void refreshSongQueue();
    // The same, once, when the GUI thread is back in its event loop: a storm of requests in one
    // batch of the feed redraws the view once.
    void scheduleSongQueueRefresh();

    // Writes the count and the queue as CSV to `path` (replaced whole or not at all); false with
    // the reason in `error` when it cannot.
    bool exportCsv(const QString& path, QString* error = nullptr) const;
    // "1：57票  2：43票".
    QString shortResult() const;

    QRichTextEdit* detailsView() const { return m_richEidtUi; }
    QRichTextEdit* keywordView() const { return m_statisticsEidtUi; }
    QInterationListWidget* listWidget() const { return m_interationListWidget; }

    // Which part of the window the point (window coordinates) is over, for resizing from the
    // edges; the details area is always inside.
    Qt::Edges edgesAt(const QPoint& pos) const;
    EdgeHit hitAt(const QPoint& pos) const;

    // Counts one interaction message, on the GUI thread.
    // filter: 0 topic, 1 song request, 2 vote "1", 3 vote "2".
    void feed(const QString& content, const QString& nick, int vip, const std::string& game,
              int filter);

    void _onOpacityChange(int opacity);
    void _onBkColorChange(int colorType);

signals:
    void sigStartCount(bool isConut);

public slots:
    void onBtnCountToggled(bool checked);
    void onBtnStatisticsClicked();
    void onBtnDetailClicked();
    void onBtnQueueClicked();
    void onBtnPlayedClicked();
    void onBtnRemoveClicked();
    void onRoundRobinToggled(bool on);
    // "复制结果": the short result onto the clipboard.
    void onBtnCopyClicked();
    // "导出CSV": asks where, then writes the file.
    void onBtnExportClicked();
    void onBtnBackClicked();
    void onFilterType(QString content, QString nick, int vip, std::string game, int filter);
    void onItemClicked(QString keyName, int num);
    // "每人一票" ticked or cleared: the running count is counted again under the new rule.
    void onOnePerViewerToggled(bool on);

protected:
    // Escape would reject the dialog, which hides it behind the overlay's back; the window is
    // shown and hidden with the overlay's button.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void findWidgets();
    void showPage(int index);
    QString selectedSongKey() const;
    void resetView(QRichTextEdit* view);
    void applyClientBackground();
    void recolourView(QRichTextEdit* view);
    void insertContent(QRichTextEdit* view, const QString& content);
    QColor textColour() const;

    int m_skin = 0;
    int m_opacity = kInteractionOpacity;
    int m_lineCounter = 0;
    InterationKeywordTable m_table;
    InterationTally m_tally;
    SongQueue m_ownQueue;
    SongQueue* m_queue = &m_ownQueue;
    // The settings object's live filters (Settings::filters()).
    const DisplayFilters& m_filters = Settings::instance().filters();
    RoomFeed* const m_feed;

    QRichTextEdit* m_richEidtUi = nullptr;
    QRichTextEdit* m_statisticsEidtUi = nullptr;
    QWidget* m_clientWidget = nullptr;
    QWidget* m_contentWidget = nullptr;
    QWidget* m_userInfoWidget = nullptr;
    QWidget* m_hUserInfoWidget = nullptr;
    QWidget* m_publicChatWidget = nullptr;
    QWidget* m_baseWidget = nullptr;
    QWidget* m_detailWidget = nullptr;
    QWidget* m_detailInfoWidget = nullptr;
    QWidget* m_hDetailInfoWidget = nullptr;
    QWidget* m_richEidtUiWidget = nullptr;
    QWidget* m_statisticsEidtUiWidget = nullptr;
    QStackedWidget* m_publicChatStacedWidget = nullptr;
    QStackedWidget* m_statisticsStacedWidget = nullptr;
    QLabel* m_splitLabel = nullptr;
    QPushButton* m_btnStatistics = nullptr;
    QPushButton* m_btnDetail = nullptr;
    QPushButton* m_btnBack = nullptr;
    QPushButton* m_btnCount = nullptr;
    QInterationListWidget* m_interationListWidget = nullptr;
    QWidget* m_toolWidget = nullptr;
    QCheckBox* m_chkOnePerViewer = nullptr;
    QLabel* m_splitLabel2 = nullptr;
    QPushButton* m_btnQueue = nullptr;
    QWidget* m_songQueueWidget = nullptr;
    QWidget* m_queueToolWidget = nullptr;
    QCheckBox* m_chkRoundRobin = nullptr;
    QPushButton* m_btnPlayed = nullptr;
    QPushButton* m_btnRemove = nullptr;
    QListWidget* m_songQueueList = nullptr;
    bool m_queueRefreshPending = false;
    QPushButton* m_btnCopy = nullptr;
    QPushButton* m_btnExport = nullptr;
};
