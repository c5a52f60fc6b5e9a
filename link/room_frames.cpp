#include "link/room_frames.h"

#include "netpacket/packet_enter_info.h"
#include "netpacket/packet_gift.h"
#include "netpacket/packet_public_chat.h"
#include "netpacket/packet_replies.h"
#include "netpacket/value_rules.h"

namespace talk {
namespace net {

namespace {

using netpacket::rules::find;
using PacketList = std::vector<std::unique_ptr<netpacket::PacketBase>>;

template <class Packet>
void decodeInto(const msgpack::object& value, PacketList& out) {
    auto packet = std::make_unique<Packet>();
    packet->Decode(value);
    out.push_back(std::move(packet));
}

// body -> "data" (a map) -> key, when body is a map.
const msgpack::object* inData(const msgpack::object& body, const char* key) {
    if (body.type != msgpack::type::MAP) return nullptr;
    const msgpack::object* data = find(body, "data");
    if (!data || data->type != msgpack::type::MAP) return nullptr;
    return find(*data, key);
}

void decodeChat(const msgpack::object& body, PacketList& out) {
    if (body.type != msgpack::type::MAP) return;
    for (std::uint32_t i = 0; i < body.via.map.size; ++i) {
        const msgpack::object_kv& kv = body.via.map.ptr[i];
        if (netpacket::rules::keyIs(kv.key, "msg") && kv.val.type == msgpack::type::ARRAY) {
            decodeInto<netpacket::PacketPublicChat>(kv.val, out);
            return;
        }
    }
}

}  // namespace

void DecodeRoomFrame(int sid, int cid, const msgpack::object& body, PacketList& out) {
    switch ((sid << 16) | cid) {
        case (0x1800 << 16) | 10:
            return decodeInto<netpacket::PacketUserCountRep>(body, out);
        case (0x1800 << 16) | 13:
            return decodeInto<netpacket::PacketUserInfoRsp>(body, out);
        case (0x1800 << 16) | 23:
            return decodeInto<netpacket::PacketLiveInfo>(body, out);
        case (0x0200 << 16) | 1:
            return decodeInto<netpacket::PacketJoinChannelRsp>(body, out);
        case (0x0200 << 16) | 0x8010: {
            const msgpack::object* list = inData(body, "msg_list");
            if (list && list->type == msgpack::type::ARRAY) {
                decodeInto<netpacket::PacketEnterInfo>(*list, out);
            }
            return;
        }
        case (0x0203 << 16) | 0x8011:
        case (0x0217 << 16) | 0x8001:
            return decodeChat(body, out);
        case (0xA001 << 16) | 4:
            if (body.type == msgpack::type::MAP)
                decodeInto<netpacket::packetRecreationGift>(body, out);
            return;
        case (0xA038 << 16) | 4:
            if (body.type == msgpack::type::MAP) decodeInto<netpacket::packetGameGift>(body, out);
            return;
        case (0xA002 << 16) | 3:
            return decodeInto<netpacket::PacketFollowInfo>(body, out);
        case (0xA0C7 << 16) | 1: {
            const msgpack::object* list = inData(body, "bc_list");
            if (!list || list->type != msgpack::type::ARRAY) return;
            for (std::uint32_t i = 0; i < list->via.array.size; ++i) {
                const msgpack::object& element = list->via.array.ptr[i];
                if (element.type == msgpack::type::MAP) {
                    decodeInto<netpacket::packetGameGift>(element, out);
                }
            }
            return;
        }
        default:
            return;
    }
}

}  // namespace net
}  // namespace talk
