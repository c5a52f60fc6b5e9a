#pragma once
// Which consumer takes a room packet of a kind: the room's own traffic (chat, gifts, viewer
// count, entries, follower count) goes to the overlay and is what qxroom counts; every other kind
// (live state, join response, user information, the friend gift the link never makes, unknown
// kinds) goes to the login flow, which ignores what it does not use.

enum class PacketRoute { Login, Room };

PacketRoute RouteOf(int kind);

inline bool IsRoomTraffic(int kind) { return RouteOf(kind) == PacketRoute::Room; }
