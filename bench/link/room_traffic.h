#pragma once
// A realistic stretch of room traffic as the chat server sends it: mostly public chat, viewers
// entering and gifts, a few large frames and a few with compressed bodies.

#include <cstdint>
#include <string>
#include <vector>

struct RoomTraffic {
    std::string wire;  // length-prefixed messages, enciphered with `key`
    std::string key;   // the link key
    int frames = 0;
    std::size_t largest = 0;  // payload bytes of the largest message
};

RoomTraffic MakeRoomTraffic(int frames, std::uint32_t seed);
