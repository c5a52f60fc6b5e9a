#pragma once
// The login without windows: short number -> user lookup -> user information -> live state ->
// room join -> follower request. The login window and qxroom both drive it, so they cannot drift
// apart; they turn its outcomes into pages or exit codes.
//
// How the login window maps the outcomes: lookupStarted -> the waiting page; notAnAccount -> the
// error tip over the input page; lookupFailed and timedOut -> the time-out page; notLive ->
// "不在麦上" (the controller's login status 2 that follows brings the filled result page);
// roomLocked -> the filled result page with "直播间已加密"; joinAccepted -> hide, create and show
// the overlay (the login status 0 that follows reaches it). The flow subscribes to the room feed
// and takes the packets routed to the login (live state, join response, user information).
//
// Once a room is wanted the flow never gives it up until a logout or a refused join: it keeps the
// link's health (web/link_health.h), connects again with backoff after a loss, retries a slow
// lookup, checks an off-air host every minute and joins again when the host is back. A rejoin
// emits rejoined(), never joinAccepted(): what the host arranged on screen stays as it is. While
// joined it asks for the viewer count (and the live state) once a minute; nothing at all
// arriving for 20 s after that counts as a lost link. The same probe runs while the host is off
// the air and goes with every lookup made over an open link (the first login's too), so a
// connection that answers nothing is closed and replaced in every state that waits on it.
//
// Lives on one thread with an event loop (the window thread in the program). Answers that arrive
// on the HTTP worker or the link thread are carried to it with queued calls; room packets come
// from the feed, on this object's thread.

#include "core/sigslot.h"
#include "feed/room_feed.h"
#include "web/link_health.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <string>

class NetworkProxy;
namespace netpacket {
class PacketBase;
}

class LoginFlow : public QObject, public RoomFeedSubscriber, public sigslot::has_slots {
    Q_OBJECT
public:
    static constexpr int kLookupTimeoutMs = 15000;
    static constexpr int kProbeEveryMs = 60000;

    explicit LoginFlow(NetworkProxy* proxy, QObject* parent = nullptr);
    ~LoginFlow() override;

    // Listens to the controller's download results and login status and to the chat link's
    // status (through the proxy). Call once, on this object's thread.
    void ListenToServices();
    // Takes the login's packets from the feed until this flow is destroyed.
    void ListenToFeed(RoomFeed* feed);

    // "开启": asks for a chat server, then starts the lookup of the typed text (leading digits,
    // signed 32-bit). Empty text or a number 0 does nothing and returns false.
    bool Start(const QString& typedText);
    // The lookup step alone, with the number typed last (also run again after a reconnect).
    void RunLookup();

    int TypedNumber() const { return m_typed; }
    bool IsJoined() const { return m_joined; }
    // Whether a lookup runs or a room is joined: a lost link is then connected again.
    bool IsActive() const { return m_active; }
    // The login window shows the host's round portrait; qxroom does not fetch it.
    void SetFetchPortrait(bool fetch) { m_fetchPortrait = fetch; }
    // Liveness timing: a probe every `everyMs`, the link lost after `answerMs` of silence, an
    // off-air host checked every `offAirCheckMs` (the defaults outside tests: 60 s, 20 s, 60 s).
    void SetProbeTiming(int everyMs, int answerMs, int offAirCheckMs);
    // How long a lookup may take (kLookupTimeoutMs outside tests); a running one starts again.
    void SetLookupTimeoutMs(int ms) { m_timeout.setInterval(ms); }
    const LinkHealth& Health() const { return m_health; }
    // The chat link was made to the known address at `index` (see LinkHealth::SetServerIndex).
    void SetServerIndex(int index) { m_health.SetServerIndex(index); }
    // The clock the health's times are on, in milliseconds.
    qint64 ElapsedMs() const { return m_clock.elapsed(); }
    // The wait left before the next reconnect step; -1 when none is due.
    int RetryDueInMs() const { return m_retry.isActive() ? m_retry.remainingTime() : -1; }

    // Handlers, on this object's thread.
    void OnLookupFinished(int result);  // the user lookup's transfer result
    void OnLinkStatus(int code);
    // Takes the login's replies (user information, live state, join response) and returns true;
    // returns false for every other event.
    bool OnEvent(const RoomEvent& event);
    // The same for a bare packet, read into its event first (tests). Never deletes the packet.
    bool OnPacket(const netpacket::PacketBase* packet);
    void OnLoginStatus(int status);
    /// GUI thread: the feed's events; the login's replies go to OnEvent.
    void onRoomEvent(const RoomEventPtr& event) override;

    /// Runs on the HTTP worker thread.
    void _onDownloadResult(std::string url, int result);
    /// Runs on the link thread.
    void _onLinkStatus(int code);
    /// Runs on the window thread.
    void _onLoginStatus(int status);

signals:
    void lookupStarted(int number);   // the waiting page
    void lookupAnswered(int result);  // the user lookup's transfer ended (0 success)
    void notAnAccount();              // the lookup answered without a user id
    void lookupFailed(int result);    // result 6: the host name did not resolve
    void timedOut();                  // no lookup answer within 15 s
    void userInfoReceived();          // the host record is stored (and the portrait saved)
    void notLive();                   // just before the controller's login status 2
    void roomLocked();                // the room wants a password
    void joinAccepted();              // just before the controller's login status 0
    void rejoined();                  // the room was joined again after a loss or off-air time
    // The link's health changed: a LinkState, the attempt number and the wait before the next try.
    void linkStateChanged(int state, int attempt, int retryMs);
    void gap(int seconds);  // after a rejoin: how long nothing arrived
    void backOnAir();       // the host is live again and the room joined again

private:
    void finish();  // the lookup ended without a room
    qint64 now() const { return m_clock.elapsed(); }
    // Emits what changed in the health since the last report and arms the retry timer.
    void report(bool armRetry);
    void onRetryDue();
    void onAttemptOverdue();
    void sendProbe();
    void onProbeWaitOver();
    // A lookup step failed or hung during a session: retried, never ended.
    void lookupSlow();

    NetworkProxy* const m_proxy;
    RoomFeed* m_feed = nullptr;
    QTimer m_timeout;
    std::atomic<int> m_typed{0};
    bool m_joined = false;
    bool m_active = false;
    // A lookup asks for the host's live state once; only the answer to that is acted on.
    bool m_liveAsked = false;
    // A join was sent and its answer is awaited; any other join answer is ignored.
    bool m_joinAsked = false;
    bool m_fetchPortrait = true;
    // The live state asked by the minute probe: it only tells whether the host went off air.
    bool m_liveCheckOnly = false;
    bool m_hadRoom = false;  // joined once since the room became wanted

    LinkHealth m_health;
    QElapsedTimer m_clock;
    QTimer m_retry;         // the next step after a loss
    QTimer m_attemptGuard;  // a connect or server lookup with no outcome
    QTimer m_probe;         // the minute probe while joined
    QTimer m_probeWait;     // silence after a probe
    int m_probeAnswerMs = LinkHealth::kProbeAnswerMs;
    int m_reportedState = static_cast<int>(LinkState::Lost);
    int m_reportedAttempt = 0;
};
