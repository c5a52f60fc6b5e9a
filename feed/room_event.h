#pragma once
// One room event: a room packet or a change on the link, read and decided once, on the GUI thread,
// when the feed takes it from its inbox. Every consumer reads the same record: the chat's
// messages, a gift with its host check, catalogue name, price and value already made, the viewers
// who entered, the counts, the login's replies, the link's state changes and gaps. An event never
// changes once made and is handed out as a shared pointer to const, so a consumer may keep it past
// its batch (a page's resume ring, the history's queue, a gift combo being merged).

#include "netpacket/packet_public_chat.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace netpacket {
class PacketBase;
}

// One chat message with every field in place; missing fields read as empty or 0.
using ChatMessage = netpacket::PublicChatMessage;

// One viewer entering; a field the packet lacks for this viewer stays empty or 0.
struct RoomEntry {
    std::string name;
    std::string motive;
    int wealthLevel = 0;
    int nobleLevel = 0;
    int guardLevel = 0;
    int clientType = 0;
};

// A gift counts for this room only when it went to the joined channel and to the host.
inline bool GiftIsForHost(int subCid, int toId, int joinedChannel, int hostUid) {
    return subCid == joinedChannel && toId == hostUid;
}

struct CatalogueGift {
    int saleId = 0;
    std::string name;  // empty: the catalogue does not know the sale id
    int price = 0;
    int bagValue = 0;
};
using GiftLookup = std::function<CatalogueGift(int saleId)>;

// What a gift is checked against: the joined channel and the host's uid.
struct RoomScope {
    int channelId = 0;
    int hostUid = 0;
};

// One joined room, from the join until the logout or the end of the program; reconnects within
// it belong to the same session.
struct RoomSession {
    int hostNumber = 0;  // the short number the host typed
    int hostUid = 0;
    int roomId = 0;
    int channelId = 0;
    std::string hostNick;
};

// ---- the event kinds ---------------------------------------------------------------------------

struct ChatEvent {
    std::vector<ChatMessage> messages;  // as the overlay counts them: one per content
    std::string vipLabel;               // the packet's, shared by its messages
};

struct GiftEvent {
    std::string fromNick;
    std::string toNick;
    int saleId = 0;
    int num = 0;
    int combo = 0;
    bool forHost = false;      // to the joined channel's host; other gifts are shown nowhere
    bool inCatalogue = false;  // the catalogue knows the sale id
    std::string giftName;      // the catalogue's; empty for a sale id it does not know
    int unitPrice = 0;         // the catalogue's
    int bagValue = 0;          // the catalogue's gold-ingot bag value
    std::int64_t value = 0;    // num × unit price, wide enough that a large count cannot wrap
};

struct EntryEvent {
    std::vector<RoomEntry> entries;
};

struct FollowerCountEvent {
    int count = 0;
};

struct ViewerCountEvent {
    int count = 0;
};

// The login's replies.
struct LiveStateReply {
    int isAlive = 0;
    int liveType = 0;
    int roomId = 0;
    int channelId = 0;
    std::string roomName;
};

struct JoinReply {
    int needPassword = 0;
    int userCount = 0;
};

struct UserInfoReply {
    int uid = 0;
    int gender = 0;
    std::string nickname;
    int ptype = 0;
    std::string purl;
    int cuteid = 0;
    std::string sign;
};

// A packet kind no consumer reads (the friend gift the link never makes, an unknown kind).
struct OtherPacket {};

// The link's state changed (a LinkStatus).
struct LinkChange {
    int status = 0;
};

using RoomEventBody =
    std::variant<ChatEvent, GiftEvent, EntryEvent, FollowerCountEvent, ViewerCountEvent,
                 LiveStateReply, JoinReply, UserInfoReply, OtherPacket, LinkChange>;

struct RoomEvent {
    int sid = 0;  // the frame's ids; 0 for a link change
    int cid = 0;
    int kind = 0;  // the packet kind; 0 for a link change
    RoomEventBody body;
    // The packet it was read from, for the printers that show it whole (qxroom's JSON lines);
    // null for a link change. Consumers read `body`.
    std::shared_ptr<const netpacket::PacketBase> packet;

    // The room's own traffic (chat, gifts, counts, entries), as opposed to the login's replies.
    bool isRoomTraffic() const;
    template <class T>
    const T* as() const {
        return std::get_if<T>(&body);
    }
};

using RoomEventPtr = std::shared_ptr<const RoomEvent>;

// Reads one packet into its event: the gift checked against `scope` and looked up with `lookup`
// (which may be empty: every sale id is then unknown).
RoomEventPtr MakeRoomEvent(int sid, int cid, std::shared_ptr<const netpacket::PacketBase> packet,
                           const RoomScope& scope, const GiftLookup& lookup);
RoomEventPtr MakeLinkEvent(int status);
