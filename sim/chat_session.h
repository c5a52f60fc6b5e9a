#pragma once
// The server's side of one chat link: the key exchange, the join, the answers to the client's
// requests and, once a live room is joined, the generated room traffic. Owned and driven by the
// chat server's thread.

#include "sim/chat_connection.h"
#include "sim/traffic.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// A period counted from the server's start: from `after` seconds for `lasts` seconds; an
// `after` of 0 means never.
struct SimPeriod {
    double after = 0;
    double lasts = 0;
    bool contains(std::chrono::steady_clock::duration sinceStart) const {
        const double s = std::chrono::duration<double>(sinceStart).count();
        return after > 0 && s >= after && s < after + lasts;
    }
};

struct ChatServerConfig {
    std::string deviceToken;  // what a join must carry
    std::string baseUrl;      // the HTTP service
    double rate = 5.0;
    int burst = 1;
    std::uint32_t seed = 1;
    double dropAfter = 0;
    bool hostile = false;
    bool stamp = false;     // stamped chat texts
    bool markup = false;    // markup texts and nicknames now and then
    bool chatOnly = false;  // one chat message per room event, nothing else
    int viewers = 0;        // chat from this many viewers only; 0 every nickname
    double stallAfter = 0;  // seconds after the join; 0 never
    double stallFor = 20;
    SimPeriod mute;    // nothing is sent on any connection
    SimPeriod offAir;  // 10001 is not live
    std::chrono::steady_clock::time_point startedAt = std::chrono::steady_clock::now();
};

class RequestBody;
struct SimAccount;
namespace talk {
class HeadFrame;
}

class ChatSession {
public:
    using Clock = std::chrono::steady_clock;

    ChatSession(std::unique_ptr<ChatConnection> connection, const ChatServerConfig& config);
    // Logs what the room was sent (logTally).
    ~ChatSession();

    ChatConnection& connection() { return *m_connection; }
    // Handles every whole message received so far; false when the connection must close.
    bool handleInput();
    // Queues the traffic that is due; returns when the next event is due (if any).
    std::optional<Clock::time_point> pump(Clock::time_point now);
    // Whether --drop-after has run out for this connection.
    bool dropDue(Clock::time_point now) const;
    long long trafficFrames() const { return m_trafficFrames; }

private:
    enum class Stage { AwaitKey, AwaitJoin, LoggedIn };

    void handle(const talk::HeadFrame& head, const std::string& body);
    void reply(std::uint16_t sid, std::uint16_t cid, const std::string& body);
    std::string answerUserInfo(const RequestBody& request);
    std::string answerLiveState(const RequestBody& request);
    std::string answerRoomJoin(const RequestBody& request);
    bool muted(Clock::time_point now) const;
    // Whether `a` is live now: --offair-after takes 10001 off the air for a while.
    bool liveNow(const SimAccount& a) const;
    // Starts the --stall-after stall once it is due, cutting the frame just queued in two.
    void maybeStall(Clock::time_point now, std::size_t lastWireSize);
    // "chat #N sent room events total=T chat=C gift=G entry=E follow=F viewers=V value=P": the
    // room events of the joined room (traffic and the count answers after the join), once the
    // room is left or the connection ends.
    void logTally();

    std::unique_ptr<ChatConnection> m_connection;
    const ChatServerConfig& m_config;
    Stage m_stage = Stage::AwaitKey;
    int m_hostUid = 0;   // the room joined, by its host; 0 until a join succeeds
    int m_askedUid = 0;  // the last account asked about: the viewer count before a join
    std::unique_ptr<TrafficGenerator> m_traffic;
    Clock::time_point m_nextEvent;
    Clock::time_point m_joinedAt;
    bool m_stalled = false;  // the one mid-frame stall of this connection has begun
    bool m_backlogLogged = false;
    long long m_trafficFrames = 0;
    long long m_answeredFollow = 0;   // follower count answers since the join
    long long m_answeredViewers = 0;  // viewer count answers since the join
};
