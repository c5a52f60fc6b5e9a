/*
 * Builds a reproducible stretch of framed msgpack room traffic from one seeded mt19937, enciphered
 * with RC4 under the returned key. The helpers pack chat, enter and gift bodies into msgpack
 * buffers. MakeRoomTraffic draws a kind for each frame, wraps the body with talk::BuildMessage and
 * appends it to wire. Only after every frame is in place is the whole wire enciphered in one pass,
 * so the keystream runs across frame boundaries and a reader must decipher from the first byte
 * onward.
 */
#include "room_traffic.h"

#include "core/codec/rc4.h"
#include "link/frame.h"

#include <msgpack.hpp>
#include <random>

namespace {

using Packer = msgpack::packer<msgpack::sbuffer>;

// Writes a msgpack string header carrying the byte length, then the raw bytes; the size is
// narrowed to 32 bits to fit the msgpack string length.
void str(Packer& p, const std::string& text) {
    p.pack_str(static_cast<std::uint32_t>(text.size()));
    p.pack_str_body(text.data(), static_cast<std::uint32_t>(text.size()));
}

// The map size is declared before its entries, so the rng() % 4 draw for the badge must come
// first: one message in four on average declares 6 entries and adds key 99 at the end, the rest
// declare 5.
void chatMessage(Packer& p, std::mt19937& rng, int n) {
    const bool badge = rng() % 4 == 0;
    p.pack_map(badge ? 6 : 5);
    p.pack_int(4);
    str(p, "主播好厉害 [img]smile_" + std::to_string(rng() % 40) + "[/img] 666 来一首歌 #" +
               std::to_string(n));
    p.pack_int(5);
    str(p, "2024-03-05 07:08:" + std::to_string(10 + rng() % 50));
    p.pack_int(7);
    str(p, "{\"nickname\":\"观众" + std::to_string(rng() % 100000) + "\",\"server\":\"S" +
               std::to_string(rng() % 9) + "\",\"vip_chat_type\":" + std::to_string(rng() % 3) +
               "}");
    p.pack_int(7);
    // The nested map declares exactly six entries, keys 4, 72, 141, 142, 143 and 201, and key 201
    // holds a two-entry map.
    p.pack_map(6);
    p.pack_int(4).pack_int(int(rng() % 3));
    p.pack_int(72).pack_int(int(rng() % 4));
    p.pack_int(141).pack_int(int(rng() % 30));
    p.pack_int(142).pack_int(int(rng() % 5));
    p.pack_int(143).pack_int(int(rng() % 3));
    p.pack_int(201)
        .pack_map(2)
        .pack_int(1)
        .pack_int(300 + int(rng() % 20))
        .pack_int(2)
        .pack_int(305);
    p.pack_int(11);
    str(p, "VIP");
    if (badge) {
        p.pack_int(99);
        str(p, "{\"badgeInfo\":{\"badgename\":\"铁粉\",\"level\":" + std::to_string(rng() % 20) +
                   "}}");
    }
}

// The top level is a two-entry map, "type" set to 1 and "msg" holding an array whose declared
// length must equal the number of chatMessage calls that follow.
std::string chatBody(std::mt19937& rng, int messages) {
    msgpack::sbuffer b;
    Packer p(b);
    p.pack_map(2);
    str(p, "type");
    p.pack_int(1);
    str(p, "msg");
    p.pack_array(static_cast<std::uint32_t>(messages));
    for (int i = 0; i < messages; ++i) chatMessage(p, rng, i);
    return std::string(b.data(), b.size());
}

std::string enterBody(std::mt19937& rng) {
    msgpack::sbuffer b;
    Packer p(b);
    // Each enter body lists between 1 and 3 viewers, and each viewer is a six-entry map.
    const int viewers = 1 + int(rng() % 3);
    p.pack_map(1);
    str(p, "data");
    p.pack_map(1);
    str(p, "msg_list");
    p.pack_array(static_cast<std::uint32_t>(viewers));
    for (int i = 0; i < viewers; ++i) {
        p.pack_map(6);
        str(p, "name");
        str(p, "进场观众" + std::to_string(rng() % 100000));
        str(p, "motive");
        // Half the viewers carry an empty motive string.
        str(p, rng() % 2 ? "座驾" : "");
        str(p, "clienttype");
        p.pack_int(int(rng() % 4));
        str(p, "wealth");
        p.pack_int(int(rng() % 30));
        str(p, "noble");
        p.pack_int(int(rng() % 5));
        str(p, "protect");
        p.pack_int(int(rng() % 3));
    }
    return std::string(b.data(), b.size());
}

void giftMap(Packer& p, std::mt19937& rng) {
    // The declared count of 9 must match the nine key/value pairs written below; num falls between
    // 1 and 99.
    p.pack_map(9);
    str(p, "fromnick");
    str(p, "土豪" + std::to_string(rng() % 1000));
    str(p, "tonick");
    str(p, "主播");
    str(p, "giftname");
    str(p, "玫瑰");
    str(p, "num");
    p.pack_int(1 + int(rng() % 99));
    str(p, "combo");
    p.pack_int(int(rng() % 10));
    str(p, "saleid");
    p.pack_int(int(rng() % 500));
    str(p, "topcid");
    p.pack_int(1);
    str(p, "subcid");
    p.pack_int(2);
    str(p, "toid");
    p.pack_int(10001);
}

// With list false the body is one bare gift map; with list true the same map is nested under data
// and bc_list as an array of exactly three.
std::string giftBody(std::mt19937& rng, bool list) {
    msgpack::sbuffer b;
    Packer p(b);
    if (!list) {
        giftMap(p, rng);
    } else {
        p.pack_map(1);
        str(p, "data");
        p.pack_map(1);
        str(p, "bc_list");
        p.pack_array(3);
        for (int i = 0; i < 3; ++i) giftMap(p, rng);
    }
    return std::string(b.data(), b.size());
}

}  // namespace

RoomTraffic MakeRoomTraffic(int frames, std::uint32_t seed) {
    std::mt19937 rng(seed);
    RoomTraffic t;
    t.key = "bench\xFFkey";
    t.frames = frames;
    for (int i = 0; i < frames; ++i) {
        // The pick runs from 0 to 999, so the branches split roughly as follows: 0.5% large chat,
        // 1% compressed, 63.5% small chat, 20% enter, 10% single gift, 3% gift list and 2% the
        // fixed short body.
        const int pick = int(rng() % 1000);
        std::string message;
        if (pick < 5) {
            // A burst of chat in one large frame (beyond the 64 KiB receive area now and then).
            message = talk::BuildMessage(0x0203, 0x8011, chatBody(rng, pick < 2 ? 400 : 120));
        } else if (pick < 15) {
            // Compressed bodies: the link does not inflate them, so they fail to decode.
            message = talk::BuildMessage(0x0203, 0x8011, chatBody(rng, 20), 1024);
        } else if (pick < 650) {
            // An odd pick uses the first header pair and an even pick the second, so small chat is
            // spread about evenly over both pairs.
            message = talk::BuildMessage(pick % 2 ? 0x0203 : 0x0217, pick % 2 ? 0x8011 : 0x8001,
                                         chatBody(rng, 1 + int(rng() % 3)));
        } else if (pick < 850) {
            message = talk::BuildMessage(0x0200, 0x8010, enterBody(rng));
        } else if (pick < 950) {
            message = talk::BuildMessage(0xA038, 4, giftBody(rng, false));
        } else if (pick < 980) {
            message = talk::BuildMessage(0xA0C7, 1, giftBody(rng, true));
        } else {
            message = talk::BuildMessage(0xA002, 3, "\x81\xAC" "follower_num" "\xCD\x30\x39");
        }
        // The first four bytes of each message are excluded, so largest counts payload bytes only;
        // for example a 1,204-byte message gives 1,200.
        t.largest = std::max(t.largest, message.size() - 4);
        t.wire += message;
    }
    // The whole wire is enciphered with a single cipher state after every frame has been appended.
    Rc4 server(reinterpret_cast<const std::uint8_t*>(t.key.data()), t.key.size());
    server.process(reinterpret_cast<std::uint8_t*>(t.wire.data()), t.wire.size());
    return t;
}
