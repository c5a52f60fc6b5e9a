#pragma once
// Generated room traffic for one joined connection: public chat on both frame kinds, viewer
// entries, gifts on all three gift frames, viewer and follower counts. Gifts are addressed to
// the joined channel and the host. Deterministic for a given seed.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

struct TrafficRoom {
    int hostUid = 0;
    std::string hostNick;
    int roomId = 0;
    int channelId = 0;
    int followers = 0;
    int viewers = 0;
    std::string baseUrl;  // the HTTP service, for [img] references
};

// Room events sent so far, counted as the client reads them: one per chat message, per viewer
// entry, per gift for the joined host (with its catalogue value, unit price x count), per follower
// and per viewer count.
struct TrafficTally {
    long long chat = 0;
    long long gift = 0;
    long long entry = 0;
    long long follow = 0;
    long long viewers = 0;
    long long value = 0;
    long long total() const { return chat + gift + entry + follow + viewers; }
};

struct TrafficFrame {
    std::string message;  // head and body, as the connection sends it behind the length prefix
    std::string what;     // a short name for the log
};

class TrafficGenerator {
public:
    TrafficGenerator(std::uint32_t seed, TrafficRoom room, bool hostile);

    // From now on every chat text starts with "#<sequence>@<microseconds since the epoch>", the
    // moment its frame is made (just before it is queued for sending); the sequence counts from 1.
    void setStamp(bool on) { m_stamp = on; }
    // From now on about one chat text and one nickname in ten is HTML-like markup (kMarkupTexts),
    // for pages that must show such text literally; a markup text carries no stamp.
    void setMarkup(bool on) { m_markup = on; }
    // From now on every event is one public chat frame carrying exactly one message, so the
    // event rate is the chat rate.
    void setChatOnly(bool on) { m_chatOnly = on; }
    // From now on chat comes from the first `n` nicknames only (0: all), always on the first chat
    // frame kind: the second kind adds the server to the name, which would make more viewers.
    void setViewers(int n) { m_viewers = n; }

    // The frames of the next room event (usually one).
    std::vector<TrafficFrame> next();

    // Building blocks, public for the tests.
    TrafficFrame publicChat(bool secondKind);
    TrafficFrame entries();
    TrafficFrame gameGift();
    TrafficFrame broadcastGifts();
    TrafficFrame recreationGift();
    TrafficFrame followerCount();
    TrafficFrame userCount();
    std::string chatText();
    std::string nickname();

    const TrafficTally& tally() const { return m_tally; }

private:
    std::string plainChatText();
    int range(int lo, int hi);  // inclusive
    template <typename T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        return items[range(0, int(N) - 1)];
    }
    bool chance(int percent) { return range(1, 100) <= percent; }
    const std::string& timeText();

    TrafficTally m_tally;
    std::mt19937 m_rng;
    TrafficRoom m_room;
    bool m_hostile;
    bool m_stamp = false;
    bool m_markup = false;
    bool m_chatOnly = false;
    int m_viewers = 0;
    std::uint64_t m_stamps = 0;  // stamped texts so far
    std::string m_timeText;
    std::int64_t m_timeTextOf = -1;  // the second m_timeText shows
    std::vector<TrafficFrame> m_hostileFrames;
    std::size_t m_nextHostile = 0;
};

// Malformed and out-of-range frames the link must survive without closing; none of them
// carries a length prefix above 16 MiB (that one closes the link by design).
std::vector<TrafficFrame> HostileFrames(const TrafficRoom& room);
