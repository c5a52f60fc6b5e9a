/*
 * Counts viewer interactions while the count button is checked. Each chat message from the room
 * feed is composed as the overlay would compose it, with the shared filters. Every interaction
 * kind found in it goes through feed to onFilterType, which records the message in the keyword
 * table, the tally and, for songs, the song queue. It also appends a details line and updates the
 * keyword list. Checking the count button clears all of that, and unchecking keeps the results for
 * copying and CSV export. Skin and opacity follow Settings::changed, and the window handles its
 * own edge resizing, pane sizes, song-queue tab and keyword detail page.
 */
#include "forms/qinterationform.h"

#include "core/assistant_logic.h"
#include "core/setting_keys.h"
#include "core/settings_store.h"
#include "core/text_utils.h"
#include "feed/gui_thread.h"
#include "forms/chat_markup.h"
#include "forms/display_filters.h"
#include "forms/edge_resize.h"
#include "forms/forms_log.h"
#include "forms/interaction_export.h"
#include "forms/line_composer.h"
#include "forms/qinterationlistwidget.h"
#include "richview/rich_text_edit.h"
#include "xmlui/factory_registry.h"
#include "xmlui/xml_ui.h"

QX_XMLUI_USE(QRichTextEdit)

#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QSaveFile>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextDocument>
#include <QTextFragment>
#include <QTimer>
#include <QToolTip>

namespace {

// This is the minimum block height used by both rich views, set through resetView.
constexpr int kMinimumLineHeight = 26;
constexpr int kHeaderHeight = 55;  // the button row and its gaps above the views
constexpr int kToolHeight = 24;    // the row below the list, the details and the queue
// This grey is used for viewer names and for the count on a keyword's page.
const QColor kNameColour(0x66, 0x66, 0x66);

// Skin 0 is the dark skin, and every other value counts as light.
bool isLightSkin(int skin) { return skin != 0; }

// Only the foreground is set, so merging this format changes the colour and nothing else.
QTextCharFormat colourFormat(const QColor& colour) {
    QTextCharFormat format;
    format.setForeground(colour);
    return format;
}

}  // namespace

QInterationForm::QInterationForm(QWidget* parent, RoomFeed* feed)
    : QUI::QFramelessDialog(parent), m_feed(feed) {
    setAttribute(Qt::WA_TranslucentBackground);
    setMinimumSize(260, 240);
    setObjectName(QStringLiteral("clientMainForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A separate top-level window without a task-bar button, kept above like the overlay: window
    // managers keep a tool window above a game (a splash-screen one not everywhere).
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setMouseTracking(true);
    setWindowTitle(QStringLiteral("QX直播弹幕助手－互动"));
    // Edge resizing asks hitAt, so the inside of the details view never starts a resize.
    new EdgeResizer(this, [this](const QPoint& pos) { return hitAt(pos); });

    QXmlUI::loadStyleSheetFile(this, QStringLiteral(":/qform/stylesheet/qinterationform.qss"));
    // The widgets must exist before findWidgets looks them up.
    QXmlUI::createFromFile(QStringLiteral(":/qform/layout/qinterationform.xml"), this);

    // The filters are the settings object's own, the overlay's too; skin and opacity follow here.
    connect(&Settings::instance(), &Settings::changed, this, [this](Setting id) {
        // Opacity is read from the interaction window's own key, not from the overlay's.
        if (id == Setting::BkTrans) _onOpacityChange(readOpacity(kInteractionOpacity));
        if (id == Setting::BkColor) _onBkColorChange(readSettingInt(Setting::BkColor));
    });

    findWidgets();

    m_skin = readSettingInt(Setting::BkColor);
    // m_opacity must be set before _onBkColorChange, because applyClientBackground reads it.
    m_opacity = readOpacity(kInteractionOpacity);
    _onBkColorChange(m_skin);
    // Last, so no packet reaches a window half built.
    if (m_feed) m_feed->Subscribe(this);
}

QInterationForm::~QInterationForm() {
    disconnect_all();
    // Unsubscribing stops the feed from handing packets to a destroyed window.
    if (m_feed) m_feed->Unsubscribe(this);
}

void QInterationForm::onRoomEvent(const RoomEventPtr& event) {
    QX_ASSERT_GUI_THREAD();
    const ChatEvent* chat = event->as<ChatEvent>();
    // Non-chat events, and every event while not counting, are dropped. Nothing is buffered for a
    // later start.
    if (!isCounting() || !chat) return;
    for (const ChatMessage& msg : chat->messages) {
        // The overlay's line for this message: what it does not show is not counted either.
        const auto line = ComposeChatLine(msg, chat->vipLabel, m_filters);
        if (!line) continue;
        // One message can match several kinds. Each kind is fed separately, so it gets one details
        // line per kind.
        for (int kind : InteractionKinds(m_filters, line->plainText))
            feed(line->cleanedText, Utf8ToWide(msg.nickname), msg.vipChatType, chat->vipLabel,
                 kind);
    }
}

// The names must match the XML layout. A missing widget leaves its member null, and every later
// use checks for that.
void QInterationForm::findWidgets() {
    auto widget = [this](const char* name) { return findChild<QWidget*>(QLatin1String(name)); };
    auto button = [this](const char* name) { return findChild<QPushButton*>(QLatin1String(name)); };
    m_richEidtUi = findChild<QRichTextEdit*>(QStringLiteral("richEidtUi"));
    m_statisticsEidtUi = findChild<QRichTextEdit*>(QStringLiteral("statisticsEidtUi"));
    m_clientWidget = widget("clientWidget");
    m_contentWidget = widget("contentWidget");
    m_userInfoWidget = widget("userInfoWidget");
    m_hUserInfoWidget = widget("hUserInfoWidget");
    m_publicChatWidget = widget("publicChatWidget");
    m_baseWidget = widget("baseWidget");
    m_detailWidget = widget("detailWidget");
    m_detailInfoWidget = widget("detailInfoWidget");
    m_hDetailInfoWidget = widget("hDetailInfoWidget");
    m_richEidtUiWidget = widget("richEidtUiWidget");
    m_statisticsEidtUiWidget = widget("statisticsEidtUiWidget");
    m_publicChatStacedWidget = findChild<QStackedWidget*>(QStringLiteral("publicChatStacedWidget"));
    m_statisticsStacedWidget = findChild<QStackedWidget*>(QStringLiteral("statisticsStacedWidget"));
    m_splitLabel = findChild<QLabel*>(QStringLiteral("splitLabel"));
    m_btnStatistics = button("btnStatistics");
    m_btnDetail = button("btnDetail");
    m_btnBack = button("btnBack");
    m_btnCount = button("btnCount");
    m_interationListWidget =
        findChild<QInterationListWidget*>(QStringLiteral("interationListWidget"));
    m_toolWidget = widget("toolWidget");
    m_splitLabel2 = findChild<QLabel*>(QStringLiteral("splitLabel2"));
    m_btnQueue = button("btnQueue");
    m_songQueueWidget = widget("songQueueWidget");
    m_queueToolWidget = widget("queueToolWidget");
    m_chkRoundRobin = findChild<QCheckBox*>(QStringLiteral("chkRoundRobin"));
    m_btnPlayed = button("btnPlayed");
    m_btnRemove = button("btnRemove");
    m_songQueueList = findChild<QListWidget*>(QStringLiteral("songQueueList"));
    m_btnCopy = button("btnCopy");
    m_btnExport = button("btnExport");
    m_chkOnePerViewer = findChild<QCheckBox*>(QStringLiteral("chkOnePerViewer"));

    // The window starts at the size the layout gave the client widget.
    if (m_clientWidget) resize(m_clientWidget->size());
    for (QRichTextEdit* view : {m_richEidtUi, m_statisticsEidtUi}) {
        if (!view) continue;
        // The filter is used only to hide the details view's tip when the mouse leaves it.
        view->installEventFilter(this);
        view->setFocusPolicy(Qt::NoFocus);
        resetView(view);
    }
    for (QPushButton* b : {m_btnCount, m_btnStatistics, m_btnDetail, m_btnQueue}) {
        // The tabs are checkable so the current one shows as checked. showPage keeps exactly one
        // of them checked.
        if (b) b->setCheckable(true);
    }
    if (m_btnQueue) {
        m_btnQueue->setChecked(false);
        connect(m_btnQueue, &QPushButton::clicked, this, &QInterationForm::onBtnQueueClicked);
    }
    if (m_btnCopy)
        connect(m_btnCopy, &QPushButton::clicked, this, &QInterationForm::onBtnCopyClicked);
    if (m_btnExport)
        connect(m_btnExport, &QPushButton::clicked, this, &QInterationForm::onBtnExportClicked);
    if (m_btnPlayed)
        connect(m_btnPlayed, &QPushButton::clicked, this, &QInterationForm::onBtnPlayedClicked);
    if (m_btnRemove)
        connect(m_btnRemove, &QPushButton::clicked, this, &QInterationForm::onBtnRemoveClicked);
    if (m_chkRoundRobin) {
        m_chkRoundRobin->setFocusPolicy(Qt::NoFocus);
        m_chkRoundRobin->setCursor(Qt::PointingHandCursor);
        connect(m_chkRoundRobin, &QCheckBox::toggled, this, &QInterationForm::onRoundRobinToggled);
    }
    if (m_songQueueList) {
        m_songQueueList->setFocusPolicy(Qt::NoFocus);
        m_songQueueList->setFrameShape(QFrame::NoFrame);
        m_songQueueList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    if (m_btnStatistics) {
        // The keyword-list tab starts checked, matching page 0 set below.
        m_btnStatistics->setChecked(true);
        connect(m_btnStatistics, &QPushButton::clicked, this,
                &QInterationForm::onBtnStatisticsClicked);
    }
    if (m_btnDetail) {
        m_btnDetail->setChecked(false);
        connect(m_btnDetail, &QPushButton::clicked, this, &QInterationForm::onBtnDetailClicked);
    }
    if (m_btnBack) {
        m_btnBack->setCursor(Qt::PointingHandCursor);
        connect(m_btnBack, &QPushButton::clicked, this, &QInterationForm::onBtnBackClicked);
    }
    // Toggled is used rather than clicked, so a programmatic setChecked also starts or ends
    // counting.
    if (m_btnCount)
        connect(m_btnCount, &QPushButton::toggled, this, &QInterationForm::onBtnCountToggled);
    if (m_splitLabel)
        m_splitLabel->setPixmap(QPixmap(QStringLiteral(":/assistant/count_split_black.png")));
    if (m_interationListWidget)
        connect(m_interationListWidget, &QInterationListWidget::sigItemClicked, this,
                &QInterationForm::onItemClicked);
    if (m_publicChatStacedWidget) m_publicChatStacedWidget->setCurrentIndex(0);
    if (m_statisticsStacedWidget) m_statisticsStacedWidget->setCurrentIndex(0);
    // The checkbox is set before it is connected, so the initial state does not write the setting
    // back.
    m_tally.setOnePerViewer(readSettingFlag(Setting::OnePerViewer));
    if (m_chkOnePerViewer) {
        m_chkOnePerViewer->setFocusPolicy(Qt::NoFocus);
        m_chkOnePerViewer->setCursor(Qt::PointingHandCursor);
        m_chkOnePerViewer->setChecked(m_tally.onePerViewer());
        connect(m_chkOnePerViewer, &QCheckBox::toggled, this,
                &QInterationForm::onOnePerViewerToggled);
    }
}

// Empty view whose cursor writes lines at least 26 px high.
void QInterationForm::resetView(QRichTextEdit* view) {
    // The minimum height goes on the cursor's current block, the empty document's only block.
    QTextCursor cursor = view->textCursor();
    QTextBlockFormat block;
    block.setLineHeight(kMinimumLineHeight, QTextBlockFormat::MinimumHeight);
    cursor.setBlockFormat(block);
    view->setTextCursor(cursor);
}

// Without a count button the window never counts.
bool QInterationForm::isCounting() const { return m_btnCount && m_btnCount->isChecked(); }

QColor QInterationForm::textColour() const {
    return isLightSkin(m_skin) ? QColor(Qt::black) : QColor(Qt::white);
}

void QInterationForm::applyClientBackground() {
    if (!m_clientWidget) return;
    // The alpha comes from m_opacity. For example, a dark skin at 128 gives rgba(0,0,0,128).
    m_clientWidget->setStyleSheet(
        QStringLiteral("QLayoutWidget#clientWidget { background-color: rgba(%1,%2);}")
            .arg(isLightSkin(m_skin) ? QStringLiteral("255,255,255") : QStringLiteral("0,0,0"))
            .arg(m_opacity));
}

void QInterationForm::_onOpacityChange(int opacity) {
    m_opacity = opacity;
    applyClientBackground();
}

void QInterationForm::_onBkColorChange(int colorType) {
    m_skin = colorType;
    const bool light = isLightSkin(m_skin);
    applyClientBackground();
    const QString infoStyle =
        QStringLiteral(
            "QWidget#userInfoWidget,\tQWidget#detailInfoWidget{\tborder-bottom-color: %1;  "
            "\tborder-bottom-style: solid;  \tborder-bottom-width: 1px; }")
            .arg(light ? QStringLiteral("#dde3e3") : QStringLiteral("#000000"));
    for (QWidget* w : {m_userInfoWidget, m_detailInfoWidget}) {
        if (w) w->setStyleSheet(infoStyle);
    }
    const QString tabStyle =
        QStringLiteral(
            "QPushButton{font: 14px \"Microsoft YaHei\";color:rgba(%1,127);\tbackground-color:"
            "transparent;}QPushButton:hover{color:%2;}QPushButton:pressed{color:#27ace5;}"
            "QPushButton:checked{color:#27ace5;}")
            .arg(light ? QStringLiteral("0,0,0") : QStringLiteral("255,255,255"),
                 light ? QStringLiteral("#000000") : QStringLiteral("#ffffff"));
    for (QPushButton* b : {m_btnStatistics, m_btnDetail}) {
        if (b) b->setStyleSheet(tabStyle);
    }
    if (m_toolWidget)
        m_toolWidget->setStyleSheet(
            QStringLiteral("QCheckBox{color:%1;}")
                .arg(light ? QStringLiteral("#222222") : QStringLiteral("#d8d8d8")));
    if (m_btnBack)
        m_btnBack->setStyleSheet(
            QStringLiteral("QPushButton#btnBack{\tborder-image: url(:/assistant/%1);"
                           "\tbackground-color:transparent;}")
                .arg(light ? QStringLiteral("back_white.png") : QStringLiteral("back_black.png")));
    for (QLabel* split : {m_splitLabel, m_splitLabel2}) {
        if (split)
            split->setPixmap(QPixmap(light ? QStringLiteral(":/assistant/count_split_white.png")
                                           : QStringLiteral(":/assistant/count_split_black.png")));
    }
    // The queue is rebuilt because waiting rows take the skin's text colour.
    refreshSongQueue();
    for (QRichTextEdit* view : {m_richEidtUi, m_statisticsEidtUi}) {
        // Text already shown is recoloured, so old lines do not keep the previous skin's colour.
        if (view) recolourView(view);
    }
}

// Message text follows the skin (white on dark, black on light); names and other colours stay.
void QInterationForm::recolourView(QRichTextEdit* view) {
    const bool light = isLightSkin(m_skin);
    // Only text whose foreground is exactly the old skin's colour changes. Names in grey, other
    // explicit colours and runs without a foreground are left alone.
    const QColor from = light ? QColor(Qt::white) : QColor(Qt::black);
    const QColor to = light ? QColor(Qt::black) : QColor(Qt::white);
    QTextDocument* document = view->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QTextCharFormat format = fragment.charFormat();
            // Images carry a char format too, and they have no colour to change.
            if (format.isImageFormat()) continue;
            if (!format.hasProperty(QTextFormat::ForegroundBrush) ||
                format.foreground().color() != from)
                continue;
            // Each fragment gets its own cursor spanning exactly that fragment. mergeCharFormat
            // keeps every property except the foreground.
            QTextCursor cursor(document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(colourFormat(to));
        }
    }
    // The cursor is left at the end and the view at its newest line.
    QTextCursor end = view->textCursor();
    end.movePosition(QTextCursor::End);
    view->setTextCursor(end);
    view->scrollToBottom();
}

void QInterationForm::onBtnCountToggled(bool checked) {
    if (checked) {
        // With the counter at zero, the first details line gets no leading newline.
        m_lineCounter = 0;
        m_table.clear();
        m_tally.clear();
        // This clears whichever queue is current, including one set through setSongQueue.
        m_queue->clear();
        refreshSongQueue();
        for (QRichTextEdit* view : {m_richEidtUi, m_statisticsEidtUi}) {
            if (!view) continue;
            view->clearAll();
            resetView(view);
        }
        if (m_interationListWidget) m_interationListWidget->clearItems();
        if (m_btnCount) m_btnCount->setText(QStringLiteral("结束统计"));
        qCInfo(lcForms, "interaction count started");
        emit sigStartCount(true);
    } else {
        if (m_btnCount) m_btnCount->setText(QStringLiteral("开始统计"));
        qCInfo(lcForms, "interaction count ended");
        emit sigStartCount(false);
    }
}

// The start page's tabs: 0 the keyword list, 1 the details, 2 the song queue.
void QInterationForm::showPage(int index) {
    // A click on a checkable tab that is already checked would uncheck it, so all three are set
    // here and the clicked tab stays checked.
    if (m_btnStatistics) m_btnStatistics->setChecked(index == 0);
    if (m_btnDetail) m_btnDetail->setChecked(index == 1);
    if (m_btnQueue) m_btnQueue->setChecked(index == 2);
    if (m_publicChatStacedWidget) m_publicChatStacedWidget->setCurrentIndex(index);
}

void QInterationForm::onBtnStatisticsClicked() { showPage(0); }

void QInterationForm::onBtnDetailClicked() { showPage(1); }

void QInterationForm::onBtnQueueClicked() { showPage(2); }

void QInterationForm::setSongQueue(SongQueue* queue) {
    // Null falls back to the window's own queue, so m_queue is never null.
    m_queue = queue ? queue : &m_ownQueue;
    if (m_chkRoundRobin) {
        // The blocker stops the sync from calling onRoundRobinToggled, which would write the order
        // back into the queue.
        const QSignalBlocker quiet(m_chkRoundRobin);
        m_chkRoundRobin->setChecked(m_queue->order() == SongQueue::Order::RoundRobin);
    }
    refreshSongQueue();
}

QString QInterationForm::selectedSongKey() const {
    // A current item that is no longer selected yields no key, so Played and Remove do nothing.
    if (!m_songQueueList || !m_songQueueList->currentItem() ||
        !m_songQueueList->currentItem()->isSelected())
        return QString();
    return m_songQueueList->currentItem()->data(Qt::UserRole).toString();
}

void QInterationForm::scheduleSongQueueRefresh() {
    // This coalesces adds into a single rebuild on the next event-loop pass. For example, twenty
    // song requests in one packet give one rebuild.
    if (m_queueRefreshPending) return;
    m_queueRefreshPending = true;
    QTimer::singleShot(0, this, [this] {
        // refreshSongQueue clears the flag, so a direct refresh before this fires turns the timer
        // into a no-op.
        if (m_queueRefreshPending) refreshSongQueue();
    });
}

void QInterationForm::refreshSongQueue() {
    m_queueRefreshPending = false;
    if (!m_songQueueList) return;
    // The whole list is rebuilt, and the selection is restored by song key.
    const QString selected = selectedSongKey();
    m_songQueueList->clear();
    const QColor waiting = textColour();
    const QColor played(0x99, 0x99, 0x99);
    for (const SongRequest& r : m_queue->rows()) {
        auto* item = new QListWidgetItem(m_songQueueList);
        // The title is elided to 16 and the first asker to 8 by ElideText. The tooltip lists at
        // most 30 askers.
        item->setText(QStringLiteral("《%1》  %2人 · 首点 %3")
                          .arg(ElideText(r.title.toStdString(), 16))
                          .arg(r.askerCount())
                          .arg(ElideText(r.firstBy.toStdString(), 8)));
        item->setData(Qt::UserRole, r.key);
        item->setToolTip(r.askers.mid(0, 30).join(QStringLiteral("、")));
        QFont font = item->font();
        font.setStrikeOut(r.played);
        item->setFont(font);
        // Played rows are grey and struck out on both skins.
        item->setForeground(r.played ? played : waiting);
        if (r.key == selected) m_songQueueList->setCurrentItem(item);
    }
}

void QInterationForm::onBtnPlayedClicked() {
    const QString key = selectedSongKey();
    // Nothing is logged or refreshed when there is no selection or the queue did not change.
    if (key.isEmpty() || !m_queue->markPlayed(key)) return;
    qCInfo(lcForms, "song queue row played rows=%d", m_queue->size());
    refreshSongQueue();
}

void QInterationForm::onBtnRemoveClicked() {
    const QString key = selectedSongKey();
    if (key.isEmpty() || !m_queue->remove(key)) return;
    qCInfo(lcForms, "song queue row removed rows=%d", m_queue->size());
    refreshSongQueue();
}

bool QInterationForm::exportCsv(const QString& path, QString* error) const {
    QSaveFile file(path);
    const QByteArray csv = InteractionCsv(m_tally.rows(), m_queue->rows());
    // QSaveFile replaces the target only on commit. A failed open, a short write or a failed
    // commit leaves any existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
        if (error) *error = file.errorString();
        qCWarning(lcForms, "interaction export failed: %s", qPrintable(file.errorString()));
        return false;
    }
    qCInfo(lcForms, "interaction export written rows=%d songs=%d", int(m_tally.rows().size()),
           m_queue->size());
    return true;
}

QString QInterationForm::shortResult() const { return ShortResult(m_tally.rows()); }

void QInterationForm::onBtnCopyClicked() {
    const QString text = shortResult();
    // An empty result still overwrites the clipboard, and the tooltip then says there is no result
    // yet.
    QGuiApplication::clipboard()->setText(text);
    if (m_btnCopy)
        QToolTip::showText(m_btnCopy->mapToGlobal(QPoint(0, m_btnCopy->height())),
                           text.isEmpty() ? QStringLiteral("还没有结果") : QStringLiteral("已复制"),
                           m_btnCopy);
}

void QInterationForm::onBtnExportClicked() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The home folder is used when no documents folder is known. The suggested name carries a
    // yyyyMMdd-HHmmss time stamp.
    if (folder.isEmpty()) folder = QDir::homePath();
    const QString suggested = QDir(folder).filePath(
        QStringLiteral("互动统计-%1.csv")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出CSV"), suggested,
                                                      QStringLiteral("CSV (*.csv)"));
    // A cancelled dialog returns an empty path, and nothing is written.
    if (path.isEmpty()) return;
    QString error;
    const bool ok = exportCsv(path, &error);
    if (m_btnExport)
        QToolTip::showText(m_btnExport->mapToGlobal(QPoint(0, m_btnExport->height())),
                           ok ? QStringLiteral("已导出：%1").arg(QDir::toNativeSeparators(path))
                              : QStringLiteral("导出失败：%1").arg(error),
                           m_btnExport);
}

void QInterationForm::onRoundRobinToggled(bool on) {
    m_queue->setOrder(on ? SongQueue::Order::RoundRobin : SongQueue::Order::FirstCome);
    // The list is refreshed because changing the order can reorder its rows.
    refreshSongQueue();
}

void QInterationForm::onBtnBackClicked() {
    // Page 0 is the keyword list, and page 1 is a keyword's detail page.
    if (m_statisticsStacedWidget) m_statisticsStacedWidget->setCurrentIndex(0);
}

// Emoticons as pictures, plain runs cut to 30 characters in the skin's text colour.
void QInterationForm::insertContent(QRichTextEdit* view, const QString& content) {
    const QTextCharFormat text = colourFormat(textColour());
    // Each segment takes a fresh rich cursor. An emoticon with no known picture is dropped and not
    // shown as text.
    for (const MarkupSegment& segment : SplitEmotionText(content.toStdString())) {
        QRichTextCursor cursor = view->richCursor();
        if (segment.kind == MarkupSegment::Emotion) {
            const QString path = EmotionPath(segment.text);
            if (!path.isEmpty()) cursor.insertImage(QStringLiteral("d:%1").arg(path), path);
        } else {
            // Each plain run is cut to kTextRunChars.
            cursor.insertText(ElideText(segment.text, kTextRunChars), text);
        }
    }
}

void QInterationForm::onFilterType(QString content, QString nick, int vip, std::string game,
                                   int filter) {
    // A message with no keyword is neither recorded nor tallied, but it still gets a details line
    // below.
    const QString keyword = InterationKeyword(content, filter);
    // The table keeps every message for the views; the tally decides what the rows count.
    QList<InterationItemData> changed;
    if (!keyword.isEmpty()) {
        m_table.add(keyword, InterationRecord{filter, nick, content, vip, game});
        // The tally returns only the rows whose shown counts changed, and only those rows are
        // updated in the list.
        changed = m_tally.add(filter, keyword, nick);
        qCInfo(lcForms, "interaction message kind=%d", filter);
        // The queue refresh is deferred and runs only when add reports a change.
        if (filter == kFilterSong && m_queue->add(SongQueue::titleOf(keyword), nick))
            scheduleSongQueueRefresh();
    }

    // Every handed-over message gets a details line, keyword or not.
    if (m_richEidtUi) {
        QRichTextEdit* view = m_richEidtUi;
        // A newline is written only between lines, never before the first one.
        if (m_lineCounter > 0) view->richCursor().insertText(QStringLiteral("\n"));
        ++m_lineCounter;
        QString name = nick;
        if (!game.empty()) {
            // A vip of 1 or more shows the VIP icon, whose tip is the game name plus "VIP".
            if (vip >= 1)
                view->richCursor().insertIconWithTip(QStringLiteral(":/assistant/vip_icon.png"),
                                                     game + "VIP");
            else
                view->richCursor().insertIconWithTip(QStringLiteral(":/assistant/no_vip_icon.png"),
                                                     game);
            // The space keeps the name apart from the icon.
            name = QLatin1Char(' ') + nick;
        }
        view->richCursor().insertText(name + QStringLiteral("："), colourFormat(kNameColour));
        insertContent(view, content);
        view->scrollToBottom();
    }

    if (m_interationListWidget) {
        for (const InterationItemData& row : changed) {
            m_interationListWidget->updateItem(row);
            qCInfo(lcForms, "interaction keyword kind=%d count=%d rows=%d", row.filter, row.count,
                   int(m_table.keywordCount()));
        }
    }
}

void QInterationForm::onOnePerViewerToggled(bool on) {
    // The setting is written at once. The tally then recounts and returns the rows whose counts
    // changed.
    WriteSetting(settingName(Setting::OnePerViewer),
                 on ? QStringLiteral("1") : QStringLiteral("0"));
    const QList<InterationItemData> rows = m_tally.setOnePerViewer(on);
    if (m_interationListWidget)
        for (const InterationItemData& row : rows) m_interationListWidget->updateItem(row);
    qCInfo(lcForms, "interaction one vote per viewer %s", on ? "on" : "off");
}

void QInterationForm::onItemClicked(QString keyName, int num) {
    // Clicks on keywords the table does not hold are ignored.
    if (!m_table.contains(keyName) || !m_statisticsEidtUi) return;
    QRichTextEdit* view = m_statisticsEidtUi;
    const bool light = isLightSkin(m_skin);
    view->clearAll();
    resetView(view);
    view->richCursor().insertText(
        keyName, colourFormat(light ? QColor(0x4C, 0x4C, 0x4C) : QColor(Qt::white)));
    view->richCursor().insertText(QStringLiteral("   "));
    const QString topic = light ? QStringLiteral(":/assistant/topic_white.png")
                                : QStringLiteral(":/assistant/topic_black.png");
    view->richCursor().insertImage(topic, topic);
    view->richCursor().insertText(QStringLiteral("  "));
    // `num` is the count passed by the list and is not recomputed from the table.
    view->richCursor().insertText(QString::number(num), colourFormat(kNameColour));
    for (const InterationRecord& record : m_table.records(keyName)) {
        view->richCursor().insertText(QStringLiteral("\n"));
        view->richCursor().insertText(record.nick + QStringLiteral("："),
                                      colourFormat(kNameColour));
        insertContent(view, record.content);
    }
    // The view switches to the keyword page only after it has been filled.
    if (m_statisticsStacedWidget) m_statisticsStacedWidget->setCurrentIndex(1);
}

bool QInterationForm::eventFilter(QObject* watched, QEvent* event) {
    // The event is still passed on to the base class.
    if (watched == m_richEidtUi && event->type() == QEvent::Leave) m_richEidtUi->hideTip();
    return QUI::QFramelessDialog::eventFilter(watched, event);
}

void QInterationForm::resizeEvent(QResizeEvent* event) {
    QUI::QFramelessDialog::resizeEvent(event);
    const int w = event->size().width();
    const int h = event->size().height();
    // Page 0's panes leave room for the tool row below them; a keyword's page has none.
    const QSize paneSize(w, h - kHeaderHeight - kToolHeight);
    const QSize viewSize(w - 10, h - kHeaderHeight - kToolHeight);
    if (m_clientWidget) m_clientWidget->setFixedSize(w, h);
    if (m_contentWidget) m_contentWidget->setFixedSize(w, h);
    for (QWidget* row : {m_userInfoWidget, m_hUserInfoWidget, m_detailInfoWidget,
                         m_hDetailInfoWidget, m_baseWidget, m_detailWidget, m_toolWidget}) {
        if (row) row->setFixedWidth(w);
    }
    for (QWidget* pane : {m_publicChatWidget, m_richEidtUiWidget, m_songQueueWidget}) {
        if (pane) pane->setFixedSize(paneSize);
    }
    if (m_queueToolWidget) m_queueToolWidget->setFixedWidth(w);
    if (m_songQueueList)
        m_songQueueList->setFixedSize(viewSize.width(), viewSize.height() - kToolHeight);
    for (QWidget* view :
         {static_cast<QWidget*>(m_richEidtUi), static_cast<QWidget*>(m_interationListWidget)}) {
        if (view) view->setFixedSize(viewSize);
    }
    if (m_statisticsEidtUiWidget) m_statisticsEidtUiWidget->setFixedSize(w, h - kHeaderHeight);
    if (m_statisticsEidtUi) m_statisticsEidtUi->setFixedSize(w - 10, h - kHeaderHeight);
}

EdgeHit QInterationForm::hitAt(const QPoint& pos) const {
    if (m_richEidtUi) {
        // Points inside the details view's area count as client area, so selecting or hovering
        // there never starts a resize.
        const QRect inside(3, 50, m_richEidtUi->width() - 6, m_richEidtUi->height() - 6);
        if (inside.contains(pos)) return EdgeHit::Client;
    }
    // Everywhere else the shared edge test decides, using a kResizeBorder-wide border.
    return EdgeHitTest(pos.x(), pos.y(), width(), height(), kResizeBorder, true);
}

Qt::Edges QInterationForm::edgesAt(const QPoint& pos) const { return EdgesOf(hitAt(pos)); }

void QInterationForm::mouseReleaseEvent(QMouseEvent* event) {
    // This window has no menu: a right-button release ends here.
    if (event->button() == Qt::RightButton) {
        // The event is accepted here, so it does not reach the base class.
        event->accept();
        return;
    }
    QUI::QFramelessDialog::mouseReleaseEvent(event);
}

void QInterationForm::feed(const QString& content, const QString& nick, int vip,
                           const std::string& game, int filter) {
    // feed is the single entry from onRoomEvent, and it forwards the message unchanged.
    onFilterType(content, nick, vip, game, filter);
}

void QInterationForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape is consumed here and never reaches the base class's key handling.
        event->accept();
        return;
    }
    QUI::QFramelessDialog::keyPressEvent(event);
}
