/*
 * Feeds room events to a local HTTP page server for browser sources. Each event becomes a
 * PageLineRecord with a copy of the current filters, and records that pass PageLineShown are kept
 * in a bounded tail. Lines are composed and pushed to the server only while composing is on. It
 * turns on when a page opens a stream, replaying the tail, and turns off after a grace period with
 * no pages, when the server forgets its lines. start and stop follow the room session signals.
 */
#include "forms/page_feed.h"

#include "core/paths.h"
#include "core/setting_keys.h"
#include "core/settings_store.h"
#include "core/text_utils.h"
#include "forms/display_filters.h"
#include "forms/forms_log.h"
#include "forms/line_composer.h"
#include "forms/page_line_builder.h"
#include "pagefeed/page_token.h"

#include <QTime>

namespace {

// A stored token that fails the format check is replaced by a new one, which is saved so the page
// URL stays the same across runs.
QByteArray StoredOrNewToken() {
    const QByteArray stored = readSettingText(Setting::PageToken).toLatin1();
    if (IsWellFormedToken(stored)) return stored;
    const QByteArray token = NewPageToken();
    WriteSetting(settingName(Setting::PageToken), QString::fromLatin1(token));
    return token;
}

}  // namespace

// Blank or unparsable text falls back to loopback, so bad input serves the page only on this
// machine.
QHostAddress PageListenAddress(const QString& stored) {
    QHostAddress address;
    if (stored.trimmed().isEmpty() || !address.setAddress(stored.trimmed()))
        return QHostAddress(QHostAddress::LocalHost);
    return address;
}

PageFeed::PageFeed(RoomEvents* events, QObject* parent) : QObject(parent) {
    m_server.setUserCssPath(DataFolder() + QStringLiteral("overlay.css"));
    // pageCountChanged feeds both the public changed signal and the grace logic.
    connect(&m_server, &PageServer::pageCountChanged, this, &PageFeed::changed);
    connect(&m_server, &PageServer::pageCountChanged, this, &PageFeed::onPageCount);
    m_server.setStreamOpening([this] { onStreamOpening(); });
    m_grace.setSingleShot(true);
    m_grace.setInterval(kComposeGrace);
    connect(&m_grace, &QTimer::timeout, this, &PageFeed::onGraceOver);
    connect(events, &RoomEvents::sessionStarted, this,
            [this](const RoomSession& session) { start(session.hostNumber); });
    connect(events, &RoomEvents::sessionEnded, this, &PageFeed::stop);
    connect(events, &RoomEvents::chatLine, this, &PageFeed::onChat);
    connect(events, &RoomEvents::gift, this, &PageFeed::onGift);
    connect(events, &RoomEvents::entry, this, &PageFeed::onEntry);
    connect(events, &RoomEvents::gap, this,
            [this](int seconds) { onNote(QStringLiteral("连接中断 %1 秒").arg(seconds)); });
    connect(events, &RoomEvents::backOnAir, this,
            [this] { onNote(QStringLiteral("主播重新开播")); });
}

PageFeed::~PageFeed() {
    // The server outlives this object's other members and drops its pages as it goes: what it
    // signals then must not reach the grace timer, already gone.
    m_server.disconnect(this);
    // The stream-opening callback captures this object; clearing it keeps the server from calling
    // back after destruction.
    m_server.setStreamOpening({});
}

void PageFeed::start(int hostNumber) {
    // The same room joined again keeps its lines, so pages resume; another room starts afresh.
    if (hostNumber != m_hostNumber) {
        m_server.clearLines();
        m_tail.clear();
    }
    m_hostNumber = hostNumber;
    m_server.setToken(StoredOrNewToken());
    const QString storedAddress = readSettingText(Setting::PageAddress);
    m_address = PageListenAddress(storedAddress);
    if (!storedAddress.trimmed().isEmpty() && m_address.isLoopback() &&
        storedAddress.trimmed() != QLatin1String("127.0.0.1"))
        qCWarning(lcForms, "page address not understood, using 127.0.0.1");
    int port = readSettingInt(Setting::PagePort);
    // Out-of-range values become 18090, for example 70000, while 0 passes through.
    if (port < 0 || port > 65535) port = 18090;  // 0: any free port
    if (!m_server.start(m_address, static_cast<quint16>(port)))
        qCWarning(lcForms, "browser-source page not served: no free port from %d", port);
    else
        qCInfo(lcForms, "browser-source page on port %d", m_server.port());
    // changed is emitted even when start failed, so listeners can see that the page is not being
    // served.
    emit changed();
}

void PageFeed::stop() {
    // Stopping a server that is not listening emits nothing.
    if (!m_server.isListening()) return;
    m_server.stop();
    qCInfo(lcForms, "browser-source page stopped");
    emit changed();
}

bool PageFeed::isOnNetwork() const { return isServing() && !m_address.isLoopback(); }

QString PageFeed::url() const {
    if (!isServing()) return {};
    // Listening on every address: this machine reaches it on loopback.
    const QHostAddress shown = m_address == QHostAddress::AnyIPv4 || m_address == QHostAddress::Any
                                   ? QHostAddress(QHostAddress::LocalHost)
                                   : m_address;
    QString host = shown.toString();
    // IPv6 literals need brackets in a URL, for example ::1 becomes [::1].
    if (shown.protocol() == QAbstractSocket::IPv6Protocol)
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return QStringLiteral("http://%1:%2/overlay/%3")
        .arg(host)
        .arg(m_server.port())
        .arg(QString::fromLatin1(m_server.token()));
}

void PageFeed::regenerateToken() {
    const QByteArray token = NewPageToken();
    // The token is saved before the server takes it, so the next start's StoredOrNewToken reads
    // the same one.
    WriteSetting(settingName(Setting::PageToken), QString::fromLatin1(token));
    m_server.setToken(token);
    qCInfo(lcForms, "browser-source token regenerated");
    emit changed();
}

void PageFeed::push(PageLineRecord record) {
    // Filtered-out records are neither composed nor kept.
    if (!m_server.isListening() || !PageLineShown(record)) return;
    // While pages are open the line is sent at once, and it is kept for a later replay either way.
    if (m_composing) compose(record);
    m_tail.push_back(std::move(record));
    // Only the newest kFreshBacklog records are kept.
    if (m_tail.size() > static_cast<std::size_t>(kFreshBacklog)) m_tail.pop_front();
}

void PageFeed::compose(const PageLineRecord& record) {
    const auto line = ComposePageLine(record);
    if (!line) return;  // PageLineShown said otherwise; nothing to send
    ++m_composedCount;
    m_server.pushLine(*line);
}

void PageFeed::onStreamOpening() {
    // A new stream cancels any pending grace timeout.
    m_grace.stop();
    // When composing is already on, the open pages already have the lines.
    if (m_composing) return;
    // The kept lines were dropped (or never made) while no page was open; ids given out before
    // are too old, so the page is reset and given these.
    m_composing = true;
    for (const PageLineRecord& record : m_tail) compose(record);
}

void PageFeed::onPageCount(int count) {
    if (count > 0)
        m_grace.stop();
    else if (m_composing)
        m_grace.start();
}

void PageFeed::onGraceOver() {
    // A page may have reconnected between the timer's start and its timeout.
    if (m_server.pageCount() > 0) return;
    m_composing = false;
    // The server drops its lines, so the next stream triggers a full replay from the tail.
    m_server.forgetLines();
}

void PageFeed::onChat(const ChatLine& line) {
    if (!m_server.isListening()) return;
    push({line, m_filters});
}

void PageFeed::onGift(const RoomGift& gift) {
    if (!m_server.isListening()) return;
    // Gifts are filtered here by DecideHostGift on count, unit price and bag value before any
    // record is built.
    if (!DecideHostGift(m_filters, gift.num, gift.unitPrice, gift.bagValue).shown) return;
    GiftLineData g;
    g.fromNick = gift.fromNick;
    g.giftName = gift.giftName;
    g.saleId = gift.saleId;
    g.num = gift.num;
    push({g, m_filters});
}

void PageFeed::onEntry(const RoomEntry& entry) {
    if (!m_server.isListening()) return;
    push({entry, m_filters});
}

void PageFeed::onNote(const QString& text) {
    if (!m_server.isListening()) return;
    // The note is stamped with the local time at which it arrives here.
    push({PageNote{text, QTime::currentTime()}, m_filters});
}
