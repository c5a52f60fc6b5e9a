/*
 * Reads each packet into the immutable event that every consumer shares. MakeRoomEvent hands the
 * packet to ReadBody, which dispatches on its kind to a per-kind reader that copies the fields.
 * For gifts, the reader also adds the host check and the catalogue's name, price and value. A kind
 * with no reader, or a class that does not match, becomes OtherPacket. MakeLinkEvent builds the
 * packet-less event for a link status change.
 */
#include "feed/room_event.h"

#include "feed/packet_routes.h"
#include "netpacket/packet_enter_info.h"
#include "netpacket/packet_gift.h"
#include "netpacket/packet_replies.h"

namespace {

// The entry packet's lists run beside its names and may be shorter: a missing index gives a
// value-initialised element, an empty string or 0, instead of reading past the end.
template <class List>
typename List::value_type at(const List& list, std::size_t i) {
    return i < list.size() ? list[i] : typename List::value_type();
}

ChatEvent ReadChat(const netpacket::PacketPublicChat& p) {
    ChatEvent e;
    e.messages.reserve(static_cast<std::size_t>(p.messageCount()));
    for (int i = 0; i < p.messageCount(); ++i) e.messages.push_back(p.message(i));
    e.vipLabel = p.vipLabel;
    return e;
}

GiftEvent ReadGift(const netpacket::packetGift& p, const RoomScope& scope,
                   const GiftLookup& lookup) {
    GiftEvent e;
    e.fromNick = p.fromNick;
    e.toNick = p.toNick;
    e.saleId = p.saleId;
    e.num = p.num;
    e.combo = p.combo;
    e.forHost = GiftIsForHost(p.subCid, p.toId, scope.channelId, scope.hostUid);
    // Without a lookup, or for an unknown id, the record stays default: saleId 0, empty name,
    // price 0.
    const CatalogueGift record = lookup ? lookup(p.saleId) : CatalogueGift();
    // Catalogue membership is judged by the record's sale id, not by its name.
    e.inCatalogue = record.saleId != 0;
    e.giftName = record.name;
    e.unitPrice = record.price;
    e.bagValue = record.bagValue;
    // Widened before multiplying: num 100000 at price 50000 gives 5,000,000,000, past int's limit,
    // but exact in 64 bits.
    e.value = static_cast<std::int64_t>(p.num) * record.price;
    return e;
}

EntryEvent ReadEntries(const netpacket::PacketEnterInfo& p) {
    EntryEvent e;
    // One entry per name, so the names list alone sets how many viewers the event holds.
    e.entries.reserve(p.names.size());
    for (std::size_t i = 0; i < p.names.size(); ++i) {
        RoomEntry r;
        r.name = at(p.names, i);
        r.motive = at(p.motives, i);
        r.wealthLevel = at(p.wealthLevels, i);
        r.nobleLevel = at(p.nobleLevels, i);
        r.guardLevel = at(p.protectLevels, i);
        r.clientType = at(p.clientTypes, i);
        e.entries.push_back(std::move(r));
    }
    return e;
}

// The one place that knows which record each packet is. The record's class is checked, not only
// its kind: a packet whose class does not go with its kind is read as no one's.
RoomEventBody ReadBody(const netpacket::PacketBase& p, const RoomScope& scope,
                       const GiftLookup& lookup) {
    switch (p.GetType()) {
        case netpacket::kPublicChat:
            if (const auto* chat = dynamic_cast<const netpacket::PacketPublicChat*>(&p))
                return ReadChat(*chat);
            break;
        // Both gift kinds are read with the same class and reader.
        case netpacket::kRecreationGift:
        case netpacket::kGameGift:
            if (const auto* gift = dynamic_cast<const netpacket::packetGift*>(&p))
                return ReadGift(*gift, scope, lookup);
            break;
        case netpacket::kEnterInfo:
            if (const auto* entries = dynamic_cast<const netpacket::PacketEnterInfo*>(&p))
                return ReadEntries(*entries);
            break;
        case netpacket::kFollowInfo:
            if (const auto* follow = dynamic_cast<const netpacket::PacketFollowInfo*>(&p))
                return FollowerCountEvent{follow->followerCount};
            break;
        case netpacket::kUserCountRep:
            if (const auto* count = dynamic_cast<const netpacket::PacketUserCountRep*>(&p))
                return ViewerCountEvent{count->userCount};
            break;
        case netpacket::kLiveInfo:
            if (const auto* live = dynamic_cast<const netpacket::PacketLiveInfo*>(&p))
                return LiveStateReply{live->isAlive, live->liveType, live->roomId, live->channelId,
                                      live->roomName};
            break;
        case netpacket::kJoinChannelRsp:
            if (const auto* join = dynamic_cast<const netpacket::PacketJoinChannelRsp*>(&p))
                return JoinReply{join->needPassword, join->userCount};
            break;
        case netpacket::kUserInfoRsp:
            if (const auto* info = dynamic_cast<const netpacket::PacketUserInfoRsp*>(&p))
                return UserInfoReply{info->uid,  info->gender, info->nickname, info->ptype,
                                     info->purl, info->cuteid, info->sign};
            break;
        default:
            break;
    }
    return OtherPacket{};
}

}  // namespace

// The packet check makes a link change never room traffic, whatever its kind 0 would route to.
bool RoomEvent::isRoomTraffic() const { return packet && IsRoomTraffic(kind); }

RoomEventPtr MakeRoomEvent(int sid, int cid, std::shared_ptr<const netpacket::PacketBase> packet,
                           const RoomScope& scope, const GiftLookup& lookup) {
    // A null packet yields a null event, which callers must check.
    if (!packet) return nullptr;
    auto event = std::make_shared<RoomEvent>();
    event->sid = sid;
    event->cid = cid;
    event->kind = packet->GetType();
    // The body is read before the packet moves into the event, since the move leaves the argument
    // null.
    event->body = ReadBody(*packet, scope, lookup);
    event->packet = std::move(packet);
    return event;
}

// Zero sid, cid and kind and a null packet mark the event as a link change.
RoomEventPtr MakeLinkEvent(int status) {
    auto event = std::make_shared<RoomEvent>();
    event->body = LinkChange{status};
    return event;
}
