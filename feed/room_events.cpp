#include "feed/room_events.h"

#include "core/assistant_logic.h"
#include "netpacket/packet_enter_info.h"
#include "netpacket/packet_gift.h"
#include "netpacket/packet_replies.h"

namespace {
template <class List>
typename List::value_type at(const List& list, std::size_t i) {
    return i < list.size() ? list[i] : typename List::value_type();
}
}  // namespace

RoomEntry EntryAt(const netpacket::PacketEnterInfo& packet, std::size_t i) {
    RoomEntry e;
    e.name = at(packet.names, i);
    e.motive = at(packet.motives, i);
    e.wealthLevel = at(packet.wealthLevels, i);
    e.nobleLevel = at(packet.nobleLevels, i);
    e.guardLevel = at(packet.protectLevels, i);
    e.clientType = at(packet.clientTypes, i);
    return e;
}

RoomEvents::RoomEvents(RoomFeed* feed, GiftLookup lookup, QObject* parent)
    : QObject(parent), m_feed(feed), m_lookup(std::move(lookup)) {
    m_feed->Subscribe(this);
}

RoomEvents::~RoomEvents() { m_feed->Unsubscribe(this); }

void RoomEvents::TellSessionStarted(const RoomSession& session) {
    if (m_inSession) emit sessionEnded();
    m_inSession = true;
    emit sessionStarted(session);
}

void RoomEvents::TellSessionEnded() {
    if (!m_inSession) return;
    m_inSession = false;
    emit sessionEnded();
}

void RoomEvents::onRoomPacket(const RoomArrival& arrival) {
    const netpacket::PacketBase* packet = arrival.packet;
    switch (packet->GetType()) {
        case netpacket::kPublicChat: {
            const auto& chat = static_cast<const netpacket::PacketPublicChat&>(*packet);
            for (int i = 0; i < chat.messageCount(); ++i)
                emit chatLine(ChatLine{chat.message(i), chat.vipLabel});
            break;
        }
        case netpacket::kRecreationGift:
        case netpacket::kGameGift: {
            const auto& g = static_cast<const netpacket::packetGift&>(*packet);
            int roomId = 0;
            int channelId = 0;
            AssistantLogic* logic = AssistantLogic::Instance();
            logic->GetRoom(&roomId, &channelId);
            if (!GiftIsForHost(g.subCid, g.toId, channelId, logic->GetUid())) break;
            const CatalogueGift record = m_lookup ? m_lookup(g.saleId) : CatalogueGift();
            RoomGift out;
            out.fromNick = g.fromNick;
            out.giftName = record.name;
            out.saleId = g.saleId;
            out.unitPrice = record.price;
            out.bagValue = record.bagValue;
            out.num = g.num;
            emit gift(out);
            break;
        }
        case netpacket::kEnterInfo: {
            const auto& e = static_cast<const netpacket::PacketEnterInfo&>(*packet);
            for (std::size_t i = 0; i < e.names.size(); ++i) emit entry(EntryAt(e, i));
            break;
        }
        case netpacket::kFollowInfo:
            emit followerCount(
                static_cast<const netpacket::PacketFollowInfo&>(*packet).followerCount);
            break;
        case netpacket::kUserCountRep:
            emit viewerCount(static_cast<const netpacket::PacketUserCountRep&>(*packet).userCount);
            break;
        default:
            break;
    }
}
