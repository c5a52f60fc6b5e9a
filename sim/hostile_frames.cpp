#include "sim/frame_io.h"
#include "sim/traffic.h"

#include <msgpack.hpp>

namespace {

using Packer = msgpack::packer<msgpack::sbuffer>;

// A literal's bytes, embedded zero bytes included.
template <std::size_t N>
std::string lit(const char (&s)[N]) {
    return std::string(s, N - 1);
}

std::string bytes(const msgpack::sbuffer& b) { return std::string(b.data(), b.size()); }

// {"msg": [<one message built by fill>]}
template <typename Fill>
std::string chatBody(Fill fill) {
    msgpack::sbuffer b;
    Packer pk(b);
    pk.pack_map(1);
    pk.pack(std::string("msg"));
    pk.pack_array(1);
    fill(pk);
    return bytes(b);
}

}  // namespace

std::vector<TrafficFrame> HostileFrames(const TrafficRoom& room) {
    std::vector<TrafficFrame> out;
    const auto add = [&](std::uint16_t sid, std::uint16_t cid, const std::string& body,
                         const char* what) {
        out.push_back({PackFrame(sid, cid, body), std::string("hostile ") + what});
    };

    // A message too short to hold a head, and one with no payload at all.
    out.push_back({lit("\x03\x02\x11"), "hostile 3-byte message"});
    out.push_back({lit("\x03\x02\x11\x80\x00\x00\x00"), "hostile 7-byte message"});
    out.push_back({std::string(), "hostile empty message"});

    // A pair outside the accepted table, with a body that is not msgpack either.
    add(0x1800, 5, "\xc1\xc1\xc1", "heartbeat pair from the server");
    add(0x7777, 0x7777, "\x80", "unknown pair");

    // Truncated msgpack: a chat body cut in half.
    {
        const std::string whole = chatBody([](Packer& pk) {
            pk.pack_map(2);
            pk.pack(197);
            pk.pack(std::string("半截消息"));
            pk.pack(4);
            pk.pack(std::string("this text is cut off somewhere in the middle"));
        });
        add(0x0203, 0x8011, whole.substr(0, whole.size() / 2), "truncated chat body");
    }

    // Lengths inside the body far beyond the frame: array32, map32, str32 and bin32 headers.
    add(0x0203, 0x8011, lit("\x81\xa3msg\xdd\xff\xff\xff\xff"), "array of 4G items");
    add(0x0203, 0x8011, lit("\x81\xa3msg\xdf\x7f\xff\xff\xff"), "map of 2G pairs");
    add(0x0217, 0x8001, lit("\x81\xa3msg\x91\x81\x04\xdb\xff\xff\xff\xf0"), "string of 4G bytes");
    add(0x0203, 0x8011, lit("\x81\xa3msg\x91\x81\x04\xc6\x7f\xff\xff\xff"), "bin of 2G bytes");

    // Deep nesting: 300 one-element arrays.
    add(0x0203, 0x8011, lit("\x81\xa3msg") + std::string(300, '\x91') + '\x01',
        "300 nested arrays");

    // Wrong types where the decoder expects a map or an array.
    add(0x0203, 0x8011, lit("\x81\xa3msg\xa4oops"), "msg is a string");
    add(0x0217, 0x8001, lit("\x93\x01\x02\x03"), "chat body is an array");
    add(0xA0C7, 1, lit("\x92\x01\x02"), "broadcast body is an array");
    add(0x0200, 0x8010,
        lit("\x81\xa4"
            "data\x81\xa8msg_list\x93\x01\xa1x\xc0"),
        "entries that are not maps");

    // A time text shorter than 11 bytes makes the whole chat frame fail to decode.
    add(0x0203, 0x8011, chatBody([](Packer& pk) {
            pk.pack_map(3);
            pk.pack(197);
            pk.pack(std::string("短时间"));
            pk.pack(4);
            pk.pack(std::string("the time below is too short"));
            pk.pack(5);
            pk.pack(std::string("12:00"));
        }),
        "short time text");

    // Texts that must not reach a path, a line or the screen unchecked.
    add(0x0217, 0x8001, chatBody([](Packer& pk) {
            pk.pack_map(3);
            pk.pack(7);
            pk.pack(
                std::string("{\"nickname\":\"\xff\xfe\xc3(bad utf8\",\"server\":5,"
                            "\"vip_chat_type\":\"x\"}"));
            pk.pack(4);
            pk.pack(
                std::string("[emts]_fable_#../../../../etc/passwd[/emts]"
                            "[emts]_sys_99999[/emts][emts]_qx_-3[/emts][emts]_nope_1[/emts]"
                            "[emts]_fable_#%s%n[/emts][img][img][/img]\x01\x7f"));
            pk.pack(11);
            pk.pack(std::string("\xe4\xb8"));  // a cut multi-byte character
        }),
        "bad texts and emoticon names");
    add(0x0203, 0x8011, chatBody([](Packer& pk) {
            pk.pack_map(2);
            pk.pack(197);
            pk.pack(std::string(5000, 'W'));
            pk.pack(4);
            std::string text;
            for (int i = 0; i < 400; ++i) text += "[emts]_sys_1[/emts]";
            pk.pack(text);
        }),
        "5000-byte name and 400 emoticons");
    add(0x0217, 0x8001,
        chatBody([](Packer& pk) { pk.pack_map(1), pk.pack(7), pk.pack("not json"); }),
        "nickname JSON that is not JSON");

    // Levels outside every picture table, negative values and odd attribute types.
    add(0x0203, 0x8011, chatBody([](Packer& pk) {
            pk.pack_map(4);
            pk.pack(197);
            pk.pack(std::string("越界"));
            pk.pack(4);
            pk.pack(std::string("levels out of range"));
            pk.pack(7);
            pk.pack_map(7);
            pk.pack(141), pk.pack(9999);
            pk.pack(142), pk.pack(7);
            pk.pack(143), pk.pack(-5);
            pk.pack(72), pk.pack(std::string("1001"));
            pk.pack(4), pk.pack(1.5);
            pk.pack(201), pk.pack_map(2), pk.pack(1), pk.pack(-310), pk.pack(2), pk.pack(-1);
            pk.pack(-1), pk.pack(1);
            pk.pack(99);
            pk.pack(std::string("{\"badgeInfo\":{\"badgename\":\"\",\"level\":31}}"));
        }),
        "levels out of range");

    // Gift fields of the wrong types, and an entry with the wrong types.
    {
        msgpack::sbuffer b;
        Packer pk(b);
        pk.pack_map(9);
        pk.pack(std::string("fromnick")), pk.pack(12);
        pk.pack(std::string("tonick")), pk.pack_nil();
        pk.pack(std::string("giftname")), pk.pack(true);
        pk.pack(std::string("toid")), pk.pack(std::to_string(room.hostUid));
        pk.pack(std::string("num")), pk.pack(-1);
        pk.pack(std::string("saleid")), pk.pack(2.5);
        pk.pack(std::string("combo")), pk.pack(std::uint64_t(1) << 40);
        pk.pack(std::string("topcid")), pk.pack(room.roomId);
        pk.pack(std::string("subcid")), pk.pack(room.channelId);
        add(0xA038, 4, bytes(b), "gift fields of the wrong types");
    }
    {
        msgpack::sbuffer b;
        Packer pk(b);
        pk.pack_map(1);
        pk.pack(std::string("data"));
        pk.pack_map(1);
        pk.pack(std::string("bc_list"));
        pk.pack_array(3);
        pk.pack(1);
        pk.pack_nil();
        pk.pack_map(1), pk.pack(std::string("saleid")), pk.pack(-7);
        add(0xA0C7, 1, bytes(b), "broadcast list of odd elements");
    }
    // An unasked live state naming nobody, and a follower count that is not a number.
    add(0x1800, 23,
        lit("\x81\xa4"
            "data\x81\xa1x\x01"),
        "live state keyed by text");
    add(0xA002, 3,
        lit("\x81\xac"
            "follower_num\xa3lot"),
        "follower count as text");
    return out;
}
