#include "web/login_flow.h"

#include "core/assistant_logic.h"
#include "core/paths.h"
#include "feed/gui_thread.h"
#include "link/frame_ids.h"
#include "web/image_ops.h"
#include "web/network_proxy.h"
#include "web/web_replies.h"

#include <QImage>

#include <algorithm>
#include <random>

namespace {
// Each flow draws its own jitter, so that clients dropped together spread out.
std::function<double()> jitterSource() {
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}
}  // namespace

LoginFlow::LoginFlow(NetworkProxy* proxy, QObject* parent)
    : QObject(parent), m_proxy(proxy), m_health(jitterSource()) {
    m_clock.start();
    m_timeout.setInterval(kLookupTimeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        m_timeout.stop();
        if (m_hadRoom) return lookupSlow();
        finish();
        emit timedOut();
    });
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &LoginFlow::onRetryDue);
    m_attemptGuard.setSingleShot(true);
    m_attemptGuard.setInterval(kLookupTimeoutMs);
    connect(&m_attemptGuard, &QTimer::timeout, this, &LoginFlow::onAttemptOverdue);
    m_probe.setInterval(kProbeEveryMs);
    connect(&m_probe, &QTimer::timeout, this, &LoginFlow::sendProbe);
    m_probeWait.setSingleShot(true);
    connect(&m_probeWait, &QTimer::timeout, this, &LoginFlow::onProbeWaitOver);
}

void LoginFlow::SetProbeTiming(int everyMs, int answerMs, int offAirCheckMs) {
    m_health.SetOffAirCheckMs(offAirCheckMs);
    m_probe.setInterval(everyMs);
    m_probeAnswerMs = answerMs;
    m_health.SetProbeAnswerMs(answerMs);
}

LoginFlow::~LoginFlow() {
    // Worker and link threads may be inside a slot right now: wait for them, then hear no more.
    disconnect_all();
    if (m_feed) m_feed->Unsubscribe(this);
}

void LoginFlow::ListenToServices() {
    AssistantLogic* logic = AssistantLogic::Instance();
    logic->sigDownloadResult.connect(this, &LoginFlow::_onDownloadResult);
    logic->sigLoginStatus.connect(this, &LoginFlow::_onLoginStatus);
    m_proxy->sigLinkStatus.connect(this, &LoginFlow::_onLinkStatus);
}

void LoginFlow::ListenToFeed(RoomFeed* feed) {
    if (m_feed) m_feed->Unsubscribe(this);
    m_feed = feed;
    if (m_feed) m_feed->Subscribe(this);
}

void LoginFlow::onRoomEvent(const RoomEventPtr& event) {
    if (!event->packet) return;  // a link change: the proxy tells those
    m_health.FrameReceived(now());
    if (!event->isRoomTraffic()) OnEvent(*event);
}

bool LoginFlow::Start(const QString& typedText) {
    m_proxy->ConnectChatServer();
    if (typedText.isEmpty()) return false;
    const int number = LenientNumber(typedText.toStdString());
    if (number == 0) return false;
    m_typed = number;
    RunLookup();
    AssistantLogic::Instance()->ReportEvent("clk_game_23_1", typedText.toStdString(), "");
    return true;
}

void LoginFlow::RunLookup() {
    const int number = m_typed;
    if (number == 0) return;
    m_active = true;
    m_liveAsked = true;
    m_liveCheckOnly = false;
    if (!m_health.IsWanted()) m_health.Wanted(now());
    emit lookupStarted(number);
    m_timeout.start();
    m_proxy->LookupUser(number);
    // The lookup's answers come over a link that may have gone silent: a probe goes with it, so
    // an open connection that answers nothing is given up within the probe's wait, whatever
    // state the room is in (the first login's lookup included).
    if (m_health.LinkUp()) {
        m_probe.start();
        sendProbe();
    }
}

void LoginFlow::_onDownloadResult(std::string url, int result) {
    const int number = m_typed;
    if (number == 0 || url != m_proxy->UserLookupUrl(number)) return;
    PostToGui(this, [this, result] { OnLookupFinished(result); });
}

void LoginFlow::_onLinkStatus(int code) {
    PostToGui(this, [this, code] { OnLinkStatus(code); });
}

void LoginFlow::_onLoginStatus(int status) { OnLoginStatus(status); }

void LoginFlow::OnLookupFinished(int result) {
    emit lookupAnswered(result);
    if (m_hadRoom) {
        // During a session the lookup only finds the room again: nothing ends it but a logout.
        // Its time-out runs on until the room is joined or the host is found off the air, and
        // a failed lookup is retried from there (an answer may also belong to an earlier
        // lookup, so it is not read here).
        return;
    }
    if (result == 0) {
        m_timeout.stop();
        if (AssistantLogic::Instance()->GetUid() == 0) {
            finish();
            emit notAnAccount();
        }
    } else if (result == 6) {
        m_timeout.stop();
        finish();
        emit lookupFailed(result);
    }
    // Any other failure ends in the time-out.
}

void LoginFlow::OnLinkStatus(int code) {
    const qint64 t = now();
    switch (code) {
        case kLinkJoined:
            m_attemptGuard.stop();
            m_health.ConnectOk(t);
            m_retry.stop();
            // A lookup whose chat requests were lost with a broken link is repeated once the
            // server has accepted the join again. Waiting for the join (not the bare connection)
            // keeps the requests from racing the key exchange.
            if (m_active && m_typed != 0) RunLookup();
            report(false);
            break;
        case kLinkLost:
            m_attemptGuard.stop();
            m_probe.stop();
            m_probeWait.stop();
            // A session's lookup runs again once the link is back; its time-out would only
            // cut into the reconnect's own waits.
            if (m_hadRoom) m_timeout.stop();
            m_health.Dropped(t);
            report(true);
            break;
        case kLinkConnectFailed:
        case kLinkNoKey:
            m_attemptGuard.stop();
            m_health.ConnectRefused(t);
            report(true);
            break;
        default:
            // kLinkConnected: the key exchange follows (the attempt guard watches it);
            // kLinkClosed: closed on request or replaced by our own new attempt;
            // kLinkJoinRefused: the device is refused, which no retry changes (the window and
            // qxroom tell it from the status itself).
            break;
    }
}

void LoginFlow::report(bool armRetry) {
    const int state = static_cast<int>(m_health.State());
    const int attempt = m_health.Attempt();
    if (armRetry) {
        if (m_health.NextStep() != LinkHealth::Step::None && m_health.IsWanted()) {
            m_retry.start(m_health.RetryMs());
        } else {
            m_retry.stop();
        }
    }
    if (state == m_reportedState && attempt == m_reportedAttempt) return;
    m_reportedState = state;
    m_reportedAttempt = attempt;
    emit linkStateChanged(state, attempt, m_health.RetryMs());
}

/// Runs on this object's thread: the wait after a loss is over.
void LoginFlow::onRetryDue() {
    const int attempt = m_health.Attempt();
    const int delay = m_health.RetryMs();
    switch (m_health.NextStep()) {
        case LinkHealth::Step::None:
            return;
        case LinkHealth::Step::CheckLive:
            if (m_health.LinkUp()) {
                RunLookup();
                return;
            }
            m_proxy->Reconnect(attempt, delay, m_health.ServerIndex(), false);
            break;
        case LinkHealth::Step::Connect:
            m_proxy->Reconnect(attempt, delay, m_health.ServerIndex(), false);
            break;
        case LinkHealth::Step::Lookup:
            m_proxy->Reconnect(attempt, delay, m_health.ServerIndex(), true);
            break;
    }
    m_attemptGuard.start();
}

/// A connect (or the server lookup before it) has had no outcome for 15 s: a key exchange the
/// server never answers ends here too.
void LoginFlow::onAttemptOverdue() {
    if (!m_health.IsWanted()) return;
    if (m_health.NextStep() == LinkHealth::Step::Lookup) {
        m_health.LookupSlow(now());
    } else {
        m_health.ConnectRefused(now());
    }
    report(true);
}

void LoginFlow::lookupSlow() {
    m_timeout.stop();
    m_liveAsked = false;
    m_health.LookupSlow(now());
    report(true);
}

// While a room is wanted and the link is up (joined, off the air, or finding the room) the
// viewer count is asked for: any frame at all answers it.
void LoginFlow::sendProbe() {
    if (!m_active || !m_health.LinkUp()) return;
    m_health.ProbeSent(now());
    if (m_proxy->Room()) m_proxy->Room()->RequestUserCount();
    const int uid = AssistantLogic::Instance()->GetUid();
    // The live state rides along while joined: a host who went off the air is noticed within
    // the minute.
    if (m_joined && !m_liveAsked && uid != 0) {
        m_liveCheckOnly = true;
        m_proxy->SendUids(frame::kSidLogin, frame::kCidLiveState, {uid});
    }
    // The wait counts from the first unanswered probe, so a later probe never extends it.
    if (!m_probeWait.isActive()) m_probeWait.start(m_probeAnswerMs);
}

void LoginFlow::onProbeWaitOver() {
    if (!m_health.ProbeUnanswered(now())) {
        // The probe this wait began with was answered, but a later one is still open.
        const std::int64_t due = m_health.ProbeDueMs();
        if (m_health.LinkUp() && due >= 0)
            m_probeWait.start(static_cast<int>(std::max<qint64>(due - now(), 0)));
        return;
    }
    // The connection is open but silent: the retry's new connection replaces it, and a lookup
    // waiting on it runs again once the new one is up.
    m_probe.stop();
    m_joined = false;
    m_joinAsked = false;
    m_liveCheckOnly = false;
    m_liveAsked = false;
    // As for a lost link: a session's lookup runs again once the link is back, while a first
    // login keeps its own time-out.
    if (m_hadRoom) m_timeout.stop();
    report(true);
}

bool LoginFlow::OnPacket(const netpacket::PacketBase* packet) {
    if (!packet) return false;
    // Not owned: the event lives only for this call.
    const std::shared_ptr<const netpacket::PacketBase> borrowed(std::shared_ptr<void>(), packet);
    return OnEvent(*MakeRoomEvent(0, 0, borrowed, RoomScope(), GiftLookup()));
}

bool LoginFlow::OnEvent(const RoomEvent& event) {
    AssistantLogic* logic = AssistantLogic::Instance();
    if (const auto* info = event.as<UserInfoReply>()) {
        // Only the answer about the account our own lookup found goes on: a late answer to
        // an earlier lookup, or a stray frame, would otherwise replace the host (and fetch
        // a portrait and ask for a room) in the middle of a session.
        if (!m_active || info->uid == 0 || info->uid != logic->GetUid()) return true;
        HostInfo host;
        host.uid = info->uid;
        host.gender = info->gender;
        host.nickname = info->nickname;
        host.ptype = info->ptype;
        host.purl = info->purl;
        host.cuteid = info->cuteid;
        host.sign = info->sign;
        if (m_fetchPortrait) {
            const QString round = CachedImagePath(info->cuteid);
            const QString raw = round.left(round.size() - 4);  // without ".png"
            if (m_proxy->DownloadToFile(info->purl, raw)) CircularPortrait(QImage(raw), round);
        }
        m_proxy->SendUids(frame::kSidLogin, frame::kCidLiveState, {info->uid});
        if (m_proxy->Room()) m_proxy->Room()->RequestUserCount();
        logic->SetHostInfo(host);
        emit userInfoReceived();
        return true;
    }
    if (const auto* live = event.as<LiveStateReply>()) {
        if (m_liveCheckOnly && !m_liveAsked) {
            // The probe's question: only a host gone off the air changes anything.
            m_liveCheckOnly = false;
            if (live->isAlive != 0 || !m_joined) return true;
            // The probe goes on: a link that falls silent off the air is replaced too.
            m_joined = false;
            m_health.LookupOffAir(now());
            report(true);
            return true;
        }
        // A live state nobody asked for (a stray or malformed frame in a running session)
        // would otherwise end the session's wish for a room, and the next dropped link
        // would never be connected again.
        if (!m_liveAsked) return true;
        m_liveAsked = false;
        if (live->isAlive != 0) {
            m_health.LookupLive(now());
            m_joinAsked = true;
            if (m_proxy->Room()) m_proxy->Room()->JoinRoom(live->roomId, live->channelId);
            logic->SetRoom(live->roomId, live->channelId);
            m_joined = false;
        } else if (m_hadRoom) {
            // The host went off the air during the session: look again every minute.
            m_timeout.stop();
            m_joined = false;
            m_health.LookupOffAir(now());
            report(true);
        } else {
            finish();
            emit notLive();
            logic->sigLoginStatus(kLoginStatusNotLive);
        }
        return true;
    }
    if (const auto* join = event.as<JoinReply>()) {
        // A second answer to the same join, or one to a join nobody waits for any more (the
        // host logged out meanwhile): a session must not open again by itself.
        if (m_joined || !m_joinAsked) return true;
        m_joinAsked = false;
        if (join->needPassword != 0) {
            finish();
            emit roomLocked();
            return true;
        }
        m_joined = true;
        m_timeout.stop();
        m_attemptGuard.stop();
        const bool again = m_hadRoom;
        m_hadRoom = true;
        m_health.RoomJoined(now());
        m_probe.start();
        report(true);
        const int gapSeconds = m_health.TakeGapSeconds();
        if (gapSeconds >= 0) emit gap(gapSeconds);
        if (m_health.TakeBackOnAir()) emit backOnAir();
        if (again) {
            // Nothing the host arranged changes: no login status, no new overlay.
            emit rejoined();
        } else {
            emit joinAccepted();
            logic->sigLoginStatus(kLoginStatusLoggedIn);
        }
        m_proxy->RequestFollowInfo(logic->GetUid());
        return true;
    }
    return false;
}

void LoginFlow::OnLoginStatus(int status) {
    if (status != kLoginStatusLoggedOut) return;
    m_joined = false;
    finish();
}

void LoginFlow::finish() {
    m_active = false;
    m_joinAsked = false;
    m_liveAsked = false;
    m_liveCheckOnly = false;
    m_hadRoom = false;
    // A lookup still waiting (a rejoin's, whose web part was answered during the session) must
    // not reach the time-out page later.
    m_timeout.stop();
    m_retry.stop();
    m_attemptGuard.stop();
    m_probe.stop();
    m_probeWait.stop();
    m_health.Logout(now());
    report(false);
}
