#pragma once
// The receive table: which room packets a frame's body becomes.

#include "netpacket/packet_base.h"

#include <memory>
#include <msgpack.hpp>
#include <vector>

namespace talk {
namespace net {

// Appends the packets the frame (sid, cid) yields from its unpacked body, in the order they are
// made; frames that yield none (0x0200/2, a chat body without "msg", ...) append nothing.
// The key and join replies (0x1800/1 and 2) are the link's own business and yield nothing here.
// Throws what decoding throws; the caller drops the frame and the packets made for it.
void DecodeRoomFrame(int sid, int cid, const msgpack::object& body,
                     std::vector<std::unique_ptr<netpacket::PacketBase>>& out);

}  // namespace net
}  // namespace talk
