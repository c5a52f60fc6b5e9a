/*
 * Answers one chat link through three stages. A key request moves it from AwaitKey to AwaitJoin
 * and turns the cipher on; a join carrying the configured device token and webqxType 600 moves it
 * to LoggedIn. Only then are user info, live state, viewer count, room join and follower count
 * requests answered. Each answer is a msgpack map wrapped in a frame by reply, which sends nothing
 * while the mute period runs. A room join to a live account that is not locked by a password
 * creates a TrafficGenerator, which pump drives on a rate-based schedule with a backlog limit and
 * one optional mid-frame stall.
 */
#include "sim/chat_session.h"

#include "link/compress_buffer.h"
#include "sim/accounts.h"
#include "sim/frame_io.h"
#include "sim/request_body.h"
#include "sim/sim_log.h"

#include <msgpack.hpp>
#include <random>

namespace {

using Packer = msgpack::packer<msgpack::sbuffer>;

// Room traffic waits while this much is still unsent: the client is not reading.
constexpr std::size_t kMaxBacklog = 4u << 20;

std::string bytes(const msgpack::sbuffer& b) { return std::string(b.data(), b.size()); }

std::string makeKeyText() {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::string key;
    // sizeof counts the terminating NUL, so the modulus is 62 and each of the 16 characters is a
    // letter or a digit.
    for (int i = 0; i < 16; ++i) key += kAlphabet[device() % (sizeof(kAlphabet) - 1)];
    return key;
}

// The user's current viewer count drifts a little between answers.
int viewersOf(const SimAccount& a, bool live, std::mt19937& rng) {
    // A live account's count gets 0 to 49 added: a stored 3561 gives 3561 to 3610; an account that
    // is not live always gives 0.
    return live ? a.viewers + static_cast<int>(rng() % 50) : 0;
}

}  // namespace

ChatSession::ChatSession(std::unique_ptr<ChatConnection> connection, const ChatServerConfig& config)
    : m_connection(std::move(connection)), m_config(config) {}

ChatSession::~ChatSession() { logTally(); }

void ChatSession::logTally() {
    // Nothing is logged unless a room with traffic was joined.
    if (!m_traffic) return;
    const TrafficTally& t = m_traffic->tally();
    SimLog(
        "chat #%d sent room events total=%lld chat=%lld gift=%lld entry=%lld follow=%lld "
        "viewers=%lld value=%lld",
        m_connection->id(), t.total() + m_answeredFollow + m_answeredViewers, t.chat, t.gift,
        t.entry, t.follow + m_answeredFollow, t.viewers + m_answeredViewers, t.value);
}

bool ChatSession::dropDue(Clock::time_point now) const {
    // A dropAfter of 0 or less never drops; otherwise it is measured in seconds from the accept
    // time.
    return m_config.dropAfter > 0 &&
           now - m_connection->acceptedAt() >= std::chrono::duration<double>(m_config.dropAfter);
}

bool ChatSession::handleInput() {
    std::string message;
    for (;;) {
        const int got = m_connection->nextMessage(&message);
        // 0 leaves any partial message buffered until more bytes arrive.
        if (got == 0) return true;
        if (got < 0) {
            SimLog("chat #%d invalid length prefix; closing", m_connection->id());
            return false;
        }
        talk::HeadFrame head;
        if (!talk::ReadHead(message.data(), message.size(), head)) {
            SimLog("chat #%d recv %zu-byte message without a frame head; dropped",
                   m_connection->id(), message.size());
            // A message too short for a frame head is logged and skipped; only an invalid length
            // prefix closes the connection.
            continue;
        }
        std::string body = message.substr(talk::HeadFrame::kSize);
        if (head.isCompressed()) {
            std::string inflated;
            // Inflating is capped at the largest message length, and a body that fails is skipped
            // like a headless message.
            if (!talk::DecompressBody(body.data(), body.size(), inflated,
                                      talk::kMaxMessageLength)) {
                SimLog("chat #%d recv 0x%04X/%u with a bad compressed body; dropped",
                       m_connection->id(), head.sid, head.cid);
                continue;
            }
            body.swap(inflated);
        }
        handle(head, body);
    }
}

bool ChatSession::muted(Clock::time_point now) const {
    return m_config.mute.contains(now - m_config.startedAt);
}

bool ChatSession::liveNow(const SimAccount& a) const {
    // Reads the clock itself rather than taking a time, and the off-air period applies to account
    // 10001 only.
    if (a.cuteid == 10001 && m_config.offAir.contains(Clock::now() - m_config.startedAt))
        return false;
    return a.live;
}

void ChatSession::reply(std::uint16_t sid, std::uint16_t cid, const std::string& body) {
    // A muted server still reads and acts on what it reads, but answers nothing.
    if (muted(Clock::now())) return;
    m_connection->send(PackFrame(sid, cid, body));
}

void ChatSession::handle(const talk::HeadFrame& head, const std::string& body) {
    const int id = m_connection->id();
    const RequestBody request(body);
    const std::string shown = request.describe();
    const unsigned sid = head.sid, cid = head.cid;
    // Each path below ends in exactly one log line through this lambda, and `return log(...)` both
    // logs and leaves.
    const auto log = [&](const char* outcome) {
        SimLog("chat #%d recv 0x%04X/%u %s -> %s", id, sid, cid, shown.c_str(), outcome);
    };

    if (sid == 0x1800 && cid == 1) {
        // A second key request gets no answer, so the cipher keyed once stays in step with the
        // client.
        if (m_stage != Stage::AwaitKey) return log("key already given; ignored");
        const std::string key = makeKeyText();
        msgpack::sbuffer b;
        Packer pk(b);
        pk.pack_map(1);
        pk.pack(std::string("key"));
        pk.pack(key);
        // The reply is queued before setKey, so it goes out unenciphered; only bytes queued after
        // it are enciphered.
        reply(0x1800, 1, bytes(b));
        // The client keys both directions with the key's bytes each decreased by one, once it
        // has read this reply; so does the server, from the byte after it.
        std::string linkKey = key;
        // Each character drops by one code: 'B' becomes 'A' and '0' becomes '/'.
        for (char& c : linkKey) c = static_cast<char>(static_cast<unsigned char>(c) - 1);
        m_connection->setKey(linkKey);
        m_stage = Stage::AwaitJoin;
        return log("key reply; cipher on");
    }
    if (m_stage == Stage::AwaitKey) return log("before the key exchange; ignored");

    if (sid == 0x1800 && cid == 2) {
        // A missing webqxType compares unequal to 600, so the join is refused.
        const bool ok = request.text("device_token") == m_config.deviceToken &&
                        request.integer("webqxType") == 600;
        msgpack::sbuffer b;
        Packer pk(b);
        pk.pack_map(1);
        pk.pack(std::string("result"));
        // 0 accepts and 1 refuses; a refused join leaves the stage at AwaitJoin, so the client may
        // try again.
        pk.pack(ok ? 0 : 1);
        reply(0x1800, 2, bytes(b));
        if (ok) m_stage = Stage::LoggedIn;
        return log(ok ? "join accepted" : "join refused (device token or webqxType)");
    }
    if (m_stage != Stage::LoggedIn) return log("before the join; ignored");

    // Heartbeats are logged but get no reply.
    if (sid == 0x1800 && cid == 5) return log("heartbeat");
    if (sid == 0x1800 && cid == 13) {
        const std::string answer = answerUserInfo(request);
        if (answer.empty()) return log("not an account; no answer");
        reply(0x1800, 13, answer);
        return log("user info");
    }
    if (sid == 0x1800 && cid == 23) {
        reply(0x1800, 23, answerLiveState(request));
        return log("live state");
    }
    if (sid == 0x1800 && cid == 10) {
        std::mt19937 rng(static_cast<std::uint32_t>(m_config.seed + std::uint32_t(id)));
        // After a join this is the joined room's host; before it, the last account asked about
        // through user info; 0 when neither names an account.
        const SimAccount* a = FindAccountByUid(m_hostUid ? m_hostUid : m_askedUid);
        msgpack::sbuffer b;
        Packer pk(b);
        pk.pack_map(1);
        pk.pack(std::string("usercount"));
        pk.pack(a ? viewersOf(*a, liveNow(*a), rng) : 0);
        reply(0x1800, 10, bytes(b));
        // Counted only while traffic runs, so that logTally includes them.
        if (m_traffic) ++m_answeredViewers;
        return log("viewer count");
    }
    if (sid == 0x0200 && cid == 1) {
        reply(0x0200, 1, answerRoomJoin(request));
        if (m_traffic) return log("room joined; traffic on");
        // A host set without traffic means the room matched but is locked by a password.
        return log(m_hostUid ? "room locked by a password" : "no live room there");
    }
    if (sid == 0xA002 && cid == 3) {
        // A missing or unknown uid is answered with 0 followers.
        const SimAccount* a = FindAccountByUid(request.integer("uid").value_or(0));
        msgpack::sbuffer b;
        Packer pk(b);
        pk.pack_map(1);
        pk.pack(std::string("follower_num"));
        pk.pack(a ? a->followers : 0);
        reply(0xA002, 3, bytes(b));
        if (m_traffic) ++m_answeredFollow;
        return log("follower count");
    }
    log("not a request this server knows; ignored");
}

std::string ChatSession::answerUserInfo(const RequestBody& request) {
    const SimAccount* a = FindAccountByUid(request.integer("uid").value_or(0));
    // The empty string tells handle to send no reply at all.
    if (!a) return std::string();
    // Remembered so a viewer count request before any join can still name an account.
    m_askedUid = a->uid;
    msgpack::sbuffer b;
    Packer pk(b);
    // The count given to pack_map must equal the key-value pairs that follow, here 7.
    pk.pack_map(7);
    pk.pack(std::string("uid")), pk.pack(a->uid);
    pk.pack(std::string("cuteid")), pk.pack(a->cuteid);
    pk.pack(std::string("gender")), pk.pack(a->gender);
    pk.pack(std::string("ptype")), pk.pack(a->ptype);
    pk.pack(std::string("nickname")), pk.pack(std::string(a->nickname));
    pk.pack(std::string("purl"));
    // For cuteid 10001 this is the base URL followed by "/portrait/10001.png".
    pk.pack(m_config.baseUrl + "/portrait/" + std::to_string(a->cuteid) + ".png");
    pk.pack(std::string("sign")), pk.pack(std::string(a->sign));
    return bytes(b);
}

std::string ChatSession::answerLiveState(const RequestBody& request) {
    std::vector<const SimAccount*> known;
    for (const long long uid : request.integers("uids")) {
        // Unknown uids are left out and at most 64 accounts are answered; a uid listed twice is
        // added twice.
        if (const SimAccount* a = FindAccountByUid(uid); a && known.size() < 64) known.push_back(a);
    }
    msgpack::sbuffer b;
    Packer pk(b);
    pk.pack_map(1);
    pk.pack(std::string("data"));
    pk.pack_map(static_cast<std::uint32_t>(known.size()));
    for (const SimAccount* a : known) {
        pk.pack(a->uid);
        pk.pack_map(5);
        // live_type carries the same 0 or 1 as is_alive.
        const int live = liveNow(*a) ? 1 : 0;
        pk.pack(std::string("is_alive")), pk.pack(live);
        pk.pack(std::string("live_type")), pk.pack(live);
        pk.pack(std::string("room_id")), pk.pack(a->roomId);
        pk.pack(std::string("channel_id")), pk.pack(a->channelId);
        pk.pack(std::string("room_name")), pk.pack(std::string(a->roomName));
    }
    return bytes(b);
}

std::string ChatSession::answerRoomJoin(const RequestBody& request) {
    const long long channel = request.integer("cid").value_or(0);
    const long long roomId = request.integer("roomId").value_or(0);
    const SimAccount* room = nullptr;
    for (const SimAccount& a : SimAccounts()) {
        // An account that is not live never matches, and when several match, the last one wins.
        if (liveNow(a) && a.roomId == roomId && a.channelId == channel) room = &a;
    }
    // Any join, even one that fails, ends the previous room: its tally is logged before its
    // traffic and answer counts are reset.
    logTally();
    m_traffic.reset();
    m_answeredFollow = m_answeredViewers = 0;
    m_hostUid = room ? room->uid : 0;
    // Seeded with the configured seed alone, so the usercount in this answer does not depend on
    // the connection.
    std::mt19937 rng(m_config.seed);
    msgpack::sbuffer b;
    Packer pk(b);
    pk.pack_map(4);
    pk.pack(std::string("join_channel_need_pwd")), pk.pack(room && room->passwordLocked ? 1 : 0);
    pk.pack(std::string("usercount")), pk.pack(room ? viewersOf(*room, true, rng) : 0);
    pk.pack(std::string("name")), pk.pack(std::string(room ? room->roomName : ""));
    pk.pack(std::string("chname")), pk.pack(std::string(room ? room->roomName : ""));
    if (room && !room->passwordLocked) {
        TrafficRoom t;
        t.hostUid = room->uid;
        t.hostNick = room->nickname;
        t.roomId = room->roomId;
        t.channelId = room->channelId;
        t.followers = room->followers;
        t.viewers = room->viewers;
        t.baseUrl = m_config.baseUrl;
        m_traffic = std::make_unique<TrafficGenerator>(
            m_config.seed + static_cast<std::uint32_t>(m_connection->id()), t, m_config.hostile);
        m_traffic->setStamp(m_config.stamp);
        m_traffic->setMarkup(m_config.markup);
        m_traffic->setChatOnly(m_config.chatOnly);
        m_traffic->setViewers(m_config.viewers);
        // The first event is due at once, and the stall delay is counted from this same moment.
        m_nextEvent = Clock::now();
        m_joinedAt = m_nextEvent;
    }
    return bytes(b);
}

std::optional<ChatSession::Clock::time_point> ChatSession::pump(Clock::time_point now) {
    // Without traffic, or with a rate of 0 or less, nothing is scheduled and poll keeps its own
    // cap.
    if (!m_traffic || m_config.rate <= 0) return std::nullopt;
    const SimAccount* host = FindAccountByUid(m_hostUid);
    if (muted(now) || (host && !liveNow(*host))) {
        // Nothing is sent and nothing is owed: the traffic picks up afresh when this ends.
        m_nextEvent = now;
        // The session is looked at again within 100 ms.
        return now + std::chrono::milliseconds(100);
    }
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(m_config.burst / m_config.rate));
    // A stalled server does not make up for lost time in one flood.
    if (now - m_nextEvent > std::chrono::seconds(1)) m_nextEvent = now;
    while (m_nextEvent <= now) {
        // While more than 4 MiB waits unsent, each slot that comes due is skipped rather than
        // saved up, and the hold-back is logged once until it clears.
        if (m_connection->pending() > kMaxBacklog) {
            if (!m_backlogLogged)
                SimLog("chat #%d client is not reading; traffic held back", m_connection->id());
            m_backlogLogged = true;
        } else {
            m_backlogLogged = false;
            std::size_t lastWireSize = 0;
            for (int i = 0; i < m_config.burst; ++i) {
                for (const TrafficFrame& frame : m_traffic->next()) {
                    m_connection->send(frame.message);
                    // The 4 bytes are the length prefix that send adds.
                    lastWireSize = frame.message.size() + 4;
                    ++m_trafficFrames;
                }
            }
            if (lastWireSize > 0) maybeStall(now, lastWireSize);
        }
        // Advances one interval per slot, so on leaving the loop the next event lies just after
        // now.
        m_nextEvent += interval;
    }
    return m_nextEvent;
}

void ChatSession::maybeStall(Clock::time_point now, std::size_t lastWireSize) {
    // The stall happens at most once per connection, and only once stallAfter seconds have passed
    // since the join.
    if (m_stalled || m_config.stallAfter <= 0 ||
        now - m_joinedAt < std::chrono::duration<double>(m_config.stallAfter))
        return;
    m_stalled = true;
    // The client gets the frames before the last one and the first half of it, then nothing
    // until the stall is over.
    const std::size_t keep = m_connection->pending() - (lastWireSize + 1) / 2;
    const auto until = now + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(m_config.stallFor));
    m_connection->holdAfter(keep, until);
    SimLog("chat #%d stalls mid-frame for %.1f s (%zu of %zu bytes of a frame sent)",
           m_connection->id(), m_config.stallFor, lastWireSize - (lastWireSize + 1) / 2,
           lastWireSize);
}
