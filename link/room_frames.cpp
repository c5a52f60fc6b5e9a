/*
 * Maps each accepted sid/cid pair to a decoder that turns an unpacked msgpack body into room
 * packets. The decoders share decodeInto, which creates one packet, lets it decode the given value
 * and only then appends it. They differ in which part of the body they hand over and which shapes
 * they skip. FindFrame searches the table and DecodeRoomFrame runs the row's decoder.
 */
#include "link/room_frames.h"

#include "link/frame_ids.h"
#include "netpacket/packet_enter_info.h"
#include "netpacket/packet_gift.h"
#include "netpacket/packet_public_chat.h"
#include "netpacket/packet_replies.h"
#include "netpacket/value_rules.h"

namespace talk {
namespace net {

namespace {

using netpacket::rules::find;

template <class Packet>
void decodeInto(const msgpack::object& value, PacketList& out) {
    // If Decode throws, the unique_ptr frees the packet and nothing is appended for this value.
    auto packet = std::make_unique<Packet>();
    packet->Decode(value);
    out.push_back(std::move(packet));
}

// The body itself is the packet's value.
template <class Packet>
void decodeBody(const msgpack::object& body, PacketList& out) {
    decodeInto<Packet>(body, out);
}

// As decodeBody, for the gifts whose body must be a map.
template <class Packet>
void decodeMapBody(const msgpack::object& body, PacketList& out) {
    // A body of any other type yields nothing, without error.
    if (body.type == msgpack::type::MAP) decodeInto<Packet>(body, out);
}

// body -> "data" (a map) -> key, when body is a map.
const msgpack::object* inData(const msgpack::object& body, const char* key) {
    if (body.type != msgpack::type::MAP) return nullptr;
    const msgpack::object* data = find(body, "data");
    if (!data || data->type != msgpack::type::MAP) return nullptr;
    return find(*data, key);
}

void decodeEntries(const msgpack::object& body, PacketList& out) {
    const msgpack::object* list = inData(body, "msg_list");
    // The whole list becomes one PacketEnterInfo, not one packet per entry.
    if (list && list->type == msgpack::type::ARRAY)
        decodeInto<netpacket::PacketEnterInfo>(*list, out);
}

void decodeChat(const msgpack::object& body, PacketList& out) {
    if (body.type != msgpack::type::MAP) return;
    // Only the first "msg" key with an array value yields a packet; a "msg" of another type is
    // passed over and the walk goes on.
    for (std::uint32_t i = 0; i < body.via.map.size; ++i) {
        const msgpack::object_kv& kv = body.via.map.ptr[i];
        if (netpacket::rules::keyIs(kv.key, "msg") && kv.val.type == msgpack::type::ARRAY) {
            decodeInto<netpacket::PacketPublicChat>(kv.val, out);
            return;
        }
    }
}

void decodeGiftList(const msgpack::object& body, PacketList& out) {
    const msgpack::object* list = inData(body, "bc_list");
    if (!list || list->type != msgpack::type::ARRAY) return;
    // One packetGameGift per map element, in array order; other elements are skipped. If one
    // throws, those before it are already in out.
    for (std::uint32_t i = 0; i < list->via.array.size; ++i) {
        const msgpack::object& element = list->via.array.ptr[i];
        if (element.type == msgpack::type::MAP) decodeInto<netpacket::packetGameGift>(element, out);
    }
}

using namespace frame;

// Rows with a null decoder are accepted but yield nothing. Both chat services yield kPublicChat,
// and kCidGift appears under two sids, so a lookup must match both numbers. The heartbeat 0x1800/5
// has no row.
const FrameRow kFrames[] = {
    {kSidLogin, kCidKey, 0, nullptr},
    {kSidLogin, kCidJoinLink, 0, nullptr},
    {kSidLogin, kCidUserCount, netpacket::kUserCountRep, decodeBody<netpacket::PacketUserCountRep>},
    {kSidLogin, kCidUserInfo, netpacket::kUserInfoRsp, decodeBody<netpacket::PacketUserInfoRsp>},
    {kSidLogin, kCidLiveState, netpacket::kLiveInfo, decodeBody<netpacket::PacketLiveInfo>},
    {kSidChannel, kCidJoinRoom, netpacket::kJoinChannelRsp,
     decodeBody<netpacket::PacketJoinChannelRsp>},
    {kSidChannel, kCidLeaveRoom, 0, nullptr},
    {kSidChannel, kCidEnterInfo, netpacket::kEnterInfo, decodeEntries},
    {kSidPublicChat, kCidPublicChat, netpacket::kPublicChat, decodeChat},
    {kSidVipChat, kCidVipChat, netpacket::kPublicChat, decodeChat},
    {kSidRecreationGift, kCidGift, netpacket::kRecreationGift,
     decodeMapBody<netpacket::packetRecreationGift>},
    {kSidGameGift, kCidGift, netpacket::kGameGift, decodeMapBody<netpacket::packetGameGift>},
    {kSidFollow, kCidFollowInfo, netpacket::kFollowInfo, decodeBody<netpacket::PacketFollowInfo>},
    {kSidGameGiftList, kCidGiftList, netpacket::kGameGift, decodeGiftList},
};

}  // namespace

const FrameRow* FindFrame(int sid, int cid) {
    // Fourteen rows: a straight walk is as quick as any lookup structure.
    for (const FrameRow& row : kFrames) {
        if (row.sid == sid && row.cid == cid) return &row;
    }
    return nullptr;
}

void DecodeRoomFrame(int sid, int cid, const msgpack::object& body, PacketList& out) {
    const FrameRow* row = FindFrame(sid, cid);
    // An unknown pair and a row without a decoder both leave out unchanged.
    if (row && row->decode) row->decode(body, out);
}

}  // namespace net
}  // namespace talk
