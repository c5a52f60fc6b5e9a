/*
 * Sorts packet kinds into the room's traffic or the login's.
 */
#include "feed/packet_routes.h"

#include "netpacket/packet_base.h"

PacketRoute RouteOf(int kind) {
    switch (kind) {
        case netpacket::kPublicChat:
        case netpacket::kRecreationGift:
        case netpacket::kGameGift:
        case netpacket::kUserCountRep:
        case netpacket::kEnterInfo:
        case netpacket::kFollowInfo:
            return PacketRoute::Room;
        // Any other kind, known or unknown, goes to the login flow.
        default:
            return PacketRoute::Login;
    }
}
