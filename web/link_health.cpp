#include "web/link_health.h"

#include <algorithm>

LinkHealth::LinkHealth(std::function<double()> unitRandom) : m_random(std::move(unitRandom)) {}

bool LinkHealth::setState(LinkState state) {
    if (m_state == state) return false;
    m_state = state;
    if (state != LinkState::Connected) m_connectedSinceMs = -1;
    return true;
}

void LinkHealth::scheduleRetry(Step step) {
    ++m_attempt;
    const int doublings = std::min(m_attempt - 1, 5);
    const int cap = std::min(kFirstRetryMs << doublings, kMaxRetryMs);
    const double draw = std::clamp(m_random ? m_random() : 0.0, 0.0, 1.0);
    m_retryMs = static_cast<int>(draw * cap);
    m_step = step;
}

void LinkHealth::startOutage() {
    // Only the first loss of a joined room starts the count; failed attempts inside it do not.
    if (m_joinedOnce && m_outageFromMs < 0) m_outageFromMs = m_lastFrameMs;
}

bool LinkHealth::Wanted(std::int64_t nowMs) {
    m_wanted = true;
    m_lastFrameMs = nowMs;
    return false;
}

bool LinkHealth::ConnectOk(std::int64_t /*nowMs*/) {
    m_linkUp = true;
    m_failuresHere = 0;
    // The room is asked for next; the flow does that as soon as the link is up.
    m_step = Step::None;
    m_retryMs = 0;
    return false;
}

bool LinkHealth::Dropped(std::int64_t /*nowMs*/) {
    m_linkUp = false;
    m_probeMs = -1;
    if (!m_wanted) return setState(LinkState::Lost);
    if (m_state == LinkState::Connected || m_state == LinkState::OffAir) startOutage();
    scheduleRetry(Step::Connect);
    return setState(LinkState::Reconnecting);
}

bool LinkHealth::ConnectRefused(std::int64_t /*nowMs*/) {
    m_linkUp = false;
    if (!m_wanted) return setState(LinkState::Lost);
    if (++m_failuresHere >= kFailuresPerServer) {
        m_failuresHere = 0;
        ++m_serverIndex;
        scheduleRetry(Step::Lookup);
    } else {
        scheduleRetry(Step::Connect);
    }
    return setState(LinkState::Reconnecting);
}

bool LinkHealth::LookupSlow(std::int64_t /*nowMs*/) {
    if (!m_wanted) return false;
    scheduleRetry(m_linkUp ? Step::CheckLive : Step::Lookup);
    // Before the first join there is nothing on screen to say "reconnecting" about.
    return m_joinedOnce ? setState(LinkState::Reconnecting) : false;
}

bool LinkHealth::LookupOffAir(std::int64_t /*nowMs*/) {
    if (!m_wanted) return false;
    m_wasOffAir = true;
    // An off-air host is not an outage of the link: its gap is told by the back-on-air line.
    m_outageFromMs = -1;
    m_attempt = 0;
    m_retryMs = m_offAirCheckMs;
    m_step = Step::CheckLive;
    return setState(LinkState::OffAir);
}

bool LinkHealth::LookupLive(std::int64_t /*nowMs*/) {
    if (!m_wanted) return false;
    m_step = Step::None;  // the join follows
    m_retryMs = 0;
    return false;
}

bool LinkHealth::RoomJoined(std::int64_t nowMs) {
    if (!m_wanted) return false;
    // Every join after the first in a session is a reconnect, whatever brought it.
    if (m_joinedOnce) ++m_reconnects;
    if (m_outageFromMs >= 0) {
        m_gapSeconds = static_cast<int>((nowMs - m_outageFromMs + 500) / 1000);
        m_outageFromMs = -1;
    }
    if (m_wasOffAir) {
        m_backOnAir = true;
        m_wasOffAir = false;
    }
    m_joinedOnce = true;
    m_linkUp = true;
    m_attempt = 0;
    m_retryMs = 0;
    m_step = Step::None;
    m_failuresHere = 0;
    m_probeMs = -1;
    m_lastFrameMs = nowMs;
    m_connectedSinceMs = nowMs;
    return setState(LinkState::Connected);
}

bool LinkHealth::JoinRefused(std::int64_t /*nowMs*/) {
    m_wanted = false;
    m_step = Step::None;
    m_attempt = 0;
    m_retryMs = 0;
    return setState(LinkState::Lost);
}

void LinkHealth::ProbeSent(std::int64_t nowMs) {
    if (m_probeMs < 0) m_probeMs = nowMs;
}

bool LinkHealth::ProbeOverdue(std::int64_t nowMs) const {
    return m_probeMs >= 0 && nowMs - m_probeMs >= m_probeAnswerMs;
}

bool LinkHealth::ProbeUnanswered(std::int64_t nowMs) {
    if (!m_wanted || !m_linkUp || !ProbeOverdue(nowMs)) return false;
    Dropped(nowMs);
    return true;
}

void LinkHealth::FrameReceived(std::int64_t nowMs) {
    m_lastFrameMs = nowMs;
    m_probeMs = -1;
}

bool LinkHealth::Logout(std::int64_t /*nowMs*/) {
    m_wanted = false;
    m_wasOffAir = false;
    m_step = Step::None;
    m_attempt = 0;
    m_retryMs = 0;
    m_outageFromMs = -1;
    m_probeMs = -1;
    m_joinedOnce = false;
    m_reconnects = 0;
    return setState(LinkState::Lost);
}

int LinkHealth::TakeGapSeconds() {
    const int gap = m_gapSeconds;
    m_gapSeconds = -1;
    return gap;
}

bool LinkHealth::TakeBackOnAir() {
    const bool back = m_backOnAir;
    m_backOnAir = false;
    return back;
}
