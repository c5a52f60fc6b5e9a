#pragma once
// The frame table: every sid/cid pair the chat link accepts, the room packet kind it yields and
// the decoder that makes those packets from the frame's unpacked body. The link drops frames of
// pairs outside the table unread.

#include "netpacket/packet_base.h"

#include <cstddef>
#include <memory>
#include <msgpack.hpp>
#include <vector>

namespace talk {
namespace net {

using PacketList = std::vector<std::unique_ptr<netpacket::PacketBase>>;
// Appends the packets of one body, in the order they are made. Throws what decoding throws.
using FrameDecoder = void (*)(const msgpack::object& body, PacketList& out);

struct FrameRow {
    int sid;
    int cid;
    int kind;             // the packet kind it yields; 0: none
    FrameDecoder decode;  // null: yields nothing here (the link's own replies, 0x0200/2)
};

// The row of one pair (null when the pair is not accepted).
const FrameRow* FindFrame(int sid, int cid);

// Appends the packets the frame (sid, cid) yields from its unpacked body, in the order they are
// made; frames that yield none (0x0200/2, a chat body without "msg", ...) append nothing.
// The key and join replies (0x1800/1 and 2) are the link's own business and yield nothing here.
// Throws what decoding throws; the caller drops the frame and the packets made for it.
void DecodeRoomFrame(int sid, int cid, const msgpack::object& body, PacketList& out);

}  // namespace net
}  // namespace talk
