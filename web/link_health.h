#pragma once
// LinkHealth: what the chat link is doing for a wanted room, as a plain state machine. It owns no
// socket and no timer: the login flow tells it what happened (with a clock value in
// milliseconds) and asks it what to show and what to do next; the flow does the doing.
//
//   connected     the room is joined and frames arrive
//   reconnecting  the link or the room was lost and is being got back; attempt counts from 1
//   offair        the host went off the air; the live state is checked again every minute
//   lost          not retrying: no room is wanted (before the login, after a logout, after a
//                 refused join)
//
// Retries wait 1 s, doubling to 30 s, with full jitter (a uniform draw in [0, cap]) so that many
// clients dropped together do not come back in step. Three failed connects to one server send the
// next retry through the server lookup and on to the next address.
//
// A probe goes unanswered the same way in every state with the link up (joined, off the air, or
// looking the room up): the connection is given up and the next step makes a new one, so an open
// connection that answers nothing never holds a retry loop on itself.
//
// Not thread-safe: one owner calls it on one thread (the GUI thread in the program).

#include "feed/link_state.h"

#include <cstdint>
#include <functional>

class LinkHealth {
public:
    static constexpr int kFirstRetryMs = 1000;
    static constexpr int kMaxRetryMs = 30000;
    static constexpr int kOffAirCheckMs = 60000;
    static constexpr int kFailuresPerServer = 3;
    // A probe with nothing at all received this long after it means the link is dead.
    static constexpr int kProbeAnswerMs = 20000;

    // What a due retry does.
    enum class Step {
        None,       // nothing is due (connected or lost)
        Connect,    // connect to ServerIndex()
        Lookup,     // run the server lookup again, then connect to ServerIndex()
        CheckLive,  // the link is up: ask the host's live state again
    };

    // `unitRandom` returns a number in [0, 1); the tests pass a fixed one.
    explicit LinkHealth(std::function<double()> unitRandom);

    // --- events; each returns true when State() changed -------------------------------------
    bool Wanted(std::int64_t nowMs);           // a login started: a room is wanted from now on
    bool ConnectOk(std::int64_t nowMs);        // the link is up again (key exchange done)
    bool Dropped(std::int64_t nowMs);          // the link went down
    bool ConnectRefused(std::int64_t nowMs);   // a connect attempt failed
    bool LookupSlow(std::int64_t nowMs);       // a lookup gave no answer in time, or failed
    bool LookupOffAir(std::int64_t nowMs);     // the live state says the host is off the air
    bool LookupLive(std::int64_t nowMs);       // the live state says the host is live
    bool RoomJoined(std::int64_t nowMs);       // the server accepted the room join
    bool JoinRefused(std::int64_t nowMs);      // the room cannot be joined (locked)
    void ProbeSent(std::int64_t nowMs);        // a liveness request went out
    bool ProbeUnanswered(std::int64_t nowMs);  // nothing in time after it; true: link given up
    void FrameReceived(std::int64_t nowMs);    // anything at all arrived
    bool Logout(std::int64_t nowMs);           // nobody wants the room any more; counts reset

    // --- questions ------------------------------------------------------------------------------
    LinkState State() const { return m_state; }
    bool IsWanted() const { return m_wanted; }
    // Whether the room was joined since the room became wanted.
    bool HasJoined() const { return m_joinedOnce; }
    // Whether the link is up (the key exchange done, not dropped or given up since).
    bool LinkUp() const { return m_linkUp; }
    // Attempts since the link was last fine (0 while connected).
    int Attempt() const { return m_attempt; }
    // The wait before the next step (0 when none is due).
    int RetryMs() const { return m_retryMs; }
    Step NextStep() const { return m_step; }
    // Which of the known server addresses the next connect uses (the owner takes it modulo the
    // number of addresses it has).
    int ServerIndex() const { return m_serverIndex; }
    // The link was made to the address at `index` without this machine's retries (qxroom walks
    // the answer once before its first join): later retries go on from there.
    void SetServerIndex(int index) {
        m_serverIndex = index;
        m_failuresHere = 0;
    }
    void SetProbeAnswerMs(int ms) { m_probeAnswerMs = ms; }
    void SetOffAirCheckMs(int ms) { m_offAirCheckMs = ms; }
    // True once a probe has gone unanswered for the probe answer time (kProbeAnswerMs).
    bool ProbeOverdue(std::int64_t nowMs) const;
    // When the unanswered probe becomes overdue; -1 when none is outstanding.
    std::int64_t ProbeDueMs() const { return m_probeMs < 0 ? -1 : m_probeMs + m_probeAnswerMs; }
    // Joins since the first join of this session.
    int Reconnects() const { return m_reconnects; }
    // When the room was last joined, while connected; -1 in every other state.
    std::int64_t ConnectedSinceMs() const { return m_connectedSinceMs; }
    std::int64_t LastFrameMs() const { return m_lastFrameMs; }
    // After a rejoin that ended an outage: the outage in whole seconds, from the last frame
    // received before it to the join; -1 when there is none to tell. Cleared by reading.
    int TakeGapSeconds();
    // True once after the host came back on the air. Cleared by reading.
    bool TakeBackOnAir();

private:
    bool setState(LinkState state);
    void scheduleRetry(Step step);
    void startOutage();

    std::function<double()> m_random;
    LinkState m_state = LinkState::Lost;
    Step m_step = Step::None;
    bool m_wanted = false;
    bool m_linkUp = false;
    bool m_joinedOnce = false;
    bool m_wasOffAir = false;
    bool m_backOnAir = false;
    int m_attempt = 0;
    int m_retryMs = 0;
    int m_serverIndex = 0;
    int m_failuresHere = 0;  // failed connects to the current server
    int m_reconnects = 0;
    int m_probeAnswerMs = kProbeAnswerMs;
    int m_offAirCheckMs = kOffAirCheckMs;
    int m_gapSeconds = -1;
    std::int64_t m_lastFrameMs = 0;
    std::int64_t m_outageFromMs = -1;  // the last frame before the outage; -1: none running
    std::int64_t m_probeMs = -1;       // the unanswered probe; -1: none
    std::int64_t m_connectedSinceMs = -1;
};
