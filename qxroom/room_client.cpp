/*
 * Drives one headless room session on the main thread. start wires the chat link's statuses
 * through the proxy and into the feed, and the feed delivers statuses and packets to onRoomEvent.
 * Link statuses advance the login flow, and the flow's outcomes end in finish, which emits
 * finished with an exit status. A guard timer limits the time to the first accepted join, and a
 * room timer limits the stay after it. Before any join, a failed connect moves on to the next
 * server address; after a join, a lost link is only reported.
 */
#include "qxroom/room_client.h"

#include "core/assistant_logic.h"
#include "feed/room_events.h"
#include "history/history_store.h"
#include "link/room_service.h"
#include "qxroom/json_lines.h"

#include <cstdio>

namespace {
void tell(const QString& message) {
    std::fprintf(stderr, "qxroom: %s\n", message.toUtf8().constData());
    std::fflush(stderr);
}
}  // namespace

RoomClient::RoomClient(const RoomOptions& options, std::FILE* out)
    : m_options(options),
      m_out(out),
      m_requests(RoomService::instance()),
      m_proxy(WebServiceConfig::FromDeploy(), &m_requests),
      m_flow(&m_proxy) {
    m_flow.SetFetchPortrait(false);
    // Seconds become milliseconds, so a value of 0.5 gives 500.
    m_flow.SetProbeTiming(static_cast<int>(options.probeEvery * 1000.0),
                          static_cast<int>(options.probeWait * 1000.0),
                          static_cast<int>(options.offAirCheck * 1000.0));
    m_feed.setGatherMs(0);  // nothing is drawn: lines go out as soon as the main thread is free
    m_loginGuard.setSingleShot(true);
    m_loginGuard.setInterval(kLoginGuardMs);
    // The first join stops this timer. Until then, its firing ends the run with status 5.
    connect(&m_loginGuard, &QTimer::timeout, this, [this] {
        finish(kExitNetwork, QStringLiteral("no answer: the room was not joined in time"));
    });
    m_roomTimer.setSingleShot(true);
    connect(&m_roomTimer, &QTimer::timeout, this,
            [this] { finish(kExitDone, QStringLiteral("time is up")); });

    // Gift names and prices for the events come from the proxy's catalogue, looked up by sale id.
    m_events = std::make_unique<RoomEvents>(&m_feed, [this](int saleId) {
        const GiftRecord record = m_proxy.FindGift(saleId);
        return CatalogueGift{record.saleId, record.name, record.price, record.goldIngotBag};
    });
    // The link's health, gaps and the host's return reach the lines and the history through the
    // events.
    connect(&m_flow, &LoginFlow::linkStateChanged, m_events.get(), &RoomEvents::TellLinkState);
    connect(&m_flow, &LoginFlow::gap, m_events.get(), &RoomEvents::TellGap);
    connect(&m_flow, &LoginFlow::backOnAir, m_events.get(), &RoomEvents::TellBackOnAir);
    if (!options.historyFile.empty()) {
        m_history = std::make_unique<HistoryStore>(QString::fromStdString(options.historyFile));
        m_history->attach(m_events.get());
    }

    // Copied so the lambdas below can capture the short number by value.
    const int number = options.number;
    connect(&m_flow, &LoginFlow::lookupStarted, this,
            [](int n) { tell(QStringLiteral("looking up %1").arg(n)); });
    // A nonzero lookup result ends the run only before the first join. After that, the session
    // goes on.
    connect(&m_flow, &LoginFlow::lookupAnswered, this, [this](int result) {
        if (result != 0 && !m_joinedOnce) {
            finish(kExitNetwork, QStringLiteral("the user lookup failed (result %1)").arg(result));
        }
    });
    connect(&m_flow, &LoginFlow::notAnAccount, this, [this, number] {
        finish(kExitNotAccount, QStringLiteral("%1 is not an account").arg(number));
    });
    connect(&m_flow, &LoginFlow::lookupFailed, this, [this](int result) {
        finish(kExitNetwork, QStringLiteral("the user lookup failed (result %1)").arg(result));
    });
    connect(&m_flow, &LoginFlow::timedOut, this,
            [this] { finish(kExitNetwork, QStringLiteral("no answer to the user lookup")); });
    connect(&m_flow, &LoginFlow::notLive, this,
            [this, number] { finish(kExitNotLive, QStringLiteral("%1 is not live").arg(number)); });
    connect(&m_flow, &LoginFlow::roomLocked, this, [this, number] {
        finish(kExitLocked, QStringLiteral("the room of %1 is locked with a password").arg(number));
    });
    // First joins and rejoins both arrive here; onJoined tells them apart with m_joinedOnce.
    connect(&m_flow, &LoginFlow::joinAccepted, this, &RoomClient::onJoined);
    connect(&m_flow, &LoginFlow::rejoined, this, &RoomClient::onJoined);
    connect(m_events.get(), &RoomEvents::linkStateChanged, this,
            [this](int state, int attempt, int retry) {
                // No line is written once finish has run, so the final status stays last.
                if (!m_done) writeLine(LinkLine(LinkStateName(LinkState(state)), attempt, retry));
            });
    connect(m_events.get(), &RoomEvents::gap, this, [this](int seconds) {
        if (!m_done) writeLine(GapLine(seconds));
    });
    connect(m_events.get(), &RoomEvents::backOnAir, this,
            [] { tell(QStringLiteral("the host is live again")); });
}

RoomClient::~RoomClient() {
    // The worker thread may be inside a slot right now: wait, then hear no more.
    disconnect_all();
    m_feed.Unsubscribe(this);
    // This also ends the recorded session when the loop was stopped without finish, as when a quit
    // signal arrives.
    if (m_events) m_events->TellSessionEnded();
    m_history.reset();  // writes what is still queued
}

void RoomClient::start() {
    RoomService* service = RoomService::instance();
    // The proxy hears the status first, so the flow never sees the first join as a reconnect.
    service->statusSignal.connect(&m_proxy, &NetworkProxy::OnLinkStatus);
    // Lines are printed first, then the flow acts on the login's packets.
    m_feed.Subscribe(this);
    m_feed.ListenTo(service);
    AssistantLogic::Instance()->sigDownloadResult.connect(this, &RoomClient::_onDownloadResult);
    m_flow.ListenToServices();
    m_flow.ListenToFeed(&m_feed);

    // The guard starts before the worker and the connection, so its 45 seconds cover the connect,
    // the lookup and the join.
    m_loginGuard.start();
    m_proxy.StartWorker();
    // The gift catalogue gives recorded gifts their names and prices; it is asked for before the
    // chat server, so it is in long before the room's first gift.
    if (m_history) m_proxy.EnqueueStartupRequests();
    // The lookup waits for the chat server to accept the join (status 5): its requests go out
    // on the link.
    tell(QStringLiteral("connecting to the chat server"));
    m_proxy.ConnectChatServer();
}

// Every status is printed. The first kLinkJoined starts the login flow for the short number; later
// statuses matter only as failures.
void RoomClient::onLinkChange(int code) {
    if (m_done) return;
    writeLine(StatusLine(code, RoomService::StatusName(code)));
    if (code == kLinkJoined && !m_started) {
        m_started = true;
        m_flow.Start(QString::number(m_options.number));
        return;
    }
    // A connect failure before the flow has started tries the next address. When no address is
    // left, the next test ends the run with status 5.
    if (!m_started && (code == kLinkConnectFailed || code == kLinkNoKey) && tryNextServer()) return;
    // A refused join or a lost link also ends the run, but only if the room was never joined.
    // After a join, a lost link just prints a message.
    if (!m_joinedOnce && (code == kLinkConnectFailed || code == kLinkNoKey ||
                          code == kLinkJoinRefused || code == kLinkLost)) {
        finish(kExitNetwork,
               QStringLiteral("the chat server cannot be used (status %1)").arg(code));
        return;
    }
    if (code == kLinkLost) tell(QStringLiteral("the chat link was lost; connecting again"));
}

void RoomClient::onRoomEvent(const RoomEventPtr& event) {
    // Link statuses are routed before the m_done check below, because onLinkChange makes its own
    // check.
    if (const LinkChange* change = event->as<LinkChange>()) {
        onLinkChange(change->status);
        return;
    }
    if (m_done) return;
    writeLine(PacketLine(event->sid, event->cid, *event->packet));
    // --count counts the room's own traffic, not the login's replies.
    if (event->isRoomTraffic() && m_options.count > 0 && ++m_printed >= m_options.count) {
        finish(kExitDone, QStringLiteral("packet count reached"));
    }
}

void RoomClient::_onDownloadResult(std::string url, int result) {
    // Only a failed result for the chat-server lookup URL matters; every other download is
    // ignored.
    if (result == 0 || url.find("/mlbs/getmoblink") == std::string::npos) return;
    // The check and finish are queued to this object's thread, the main thread, because this
    // method runs on the HTTP worker.
    QMetaObject::invokeMethod(
        this,
        [this, result] {
            if (!m_joinedOnce) {
                finish(kExitNetwork,
                       QStringLiteral("the chat-server lookup failed (result %1)").arg(result));
            }
        },
        Qt::QueuedConnection);
}

bool RoomClient::tryNextServer() {
    const int known = static_cast<int>(m_proxy.ServerAddresses().size());
    // Example: with three addresses at index 1, index 2 is tried next. At index 2 the list is
    // exhausted and false is returned.
    if (m_serverIndex + 1 >= known) return false;
    ++m_serverIndex;
    m_flow.SetServerIndex(m_serverIndex);
    tell(QStringLiteral("connecting to the next chat server"));
    m_proxy.Reconnect(m_serverIndex, 0, m_serverIndex, false);
    return true;
}

void RoomClient::onJoined() {
    int room = 0, channel = 0;
    AssistantLogic::Instance()->GetRoom(&room, &channel);
    // A rejoin is only reported. The guard, the session record and the room timer belong to the
    // first join.
    if (m_joinedOnce) {
        tell(QStringLiteral("joined room %1 channel %2 again").arg(room).arg(channel));
        return;
    }
    m_joinedOnce = true;
    m_loginGuard.stop();
    if (m_events) {
        AssistantLogic* logic = AssistantLogic::Instance();
        RoomSession session;
        session.hostNumber = m_options.number;
        session.hostUid = logic->GetUid();
        session.hostNick = logic->GetHostInfo().nickname;
        session.roomId = room;
        session.channelId = channel;
        m_events->TellSessionStarted(session);
    }
    tell(QStringLiteral("joined room %1 channel %2").arg(room).arg(channel));
    // The --seconds timer starts at the first join only, so rejoins never restart it. Example: 2.5
    // becomes 2500 ms.
    if (m_options.seconds > 0) {
        m_roomTimer.start(static_cast<int>(m_options.seconds * 1000.0));
    }
}

void RoomClient::finish(int code, const QString& message) {
    if (m_done && code != kExitDone) return;  // the first outcome stands
    m_done = true;
    m_loginGuard.stop();
    m_roomTimer.stop();
    // The recorded session ends as soon as an outcome is reached, before finished is emitted.
    if (m_events) m_events->TellSessionEnded();
    tell(message);
    emit finished(code);
}

// Each line is flushed at once, so a reader on the other end of a pipe sees it without delay.
void RoomClient::writeLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), m_out);
    std::fputc('\n', m_out);
    std::fflush(m_out);
}
