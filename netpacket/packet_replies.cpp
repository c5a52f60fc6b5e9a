/*
 * Decodes the small reply packets from msgpack maps into plain fields, and gives each back as a
 * JSON object. Each Decode walks the map's entries and sends each value to a rule from value_rules
 * chosen by its key. Unknown keys, and values of the wrong type, are skipped, so the field keeps
 * what it held. When a key repeats, the last acceptable value wins, because every entry is
 * visited.
 */
#include "netpacket/packet_replies.h"

#include "netpacket/value_rules.h"

namespace netpacket {

using namespace rules;

namespace {
// Calls take(key, value) for every entry of a map, in order; anything else is ignored.
template <class Take>
void forEachEntry(const msgpack::object& value, Take take) {
    // A value that is not a map, nil included, gives no calls at all and leaves the packet's
    // fields unchanged.
    if (value.type != msgpack::type::MAP) return;
    for (std::uint32_t i = 0; i < value.via.map.size; ++i) {
        take(value.via.map.ptr[i].key, value.via.map.ptr[i].val);
    }
}
}  // namespace

// "data" is a map keyed by user number; each user's map is written over the same fields until one
// user is live.
void PacketLiveInfo::Decode(const msgpack::object& value) {
    const msgpack::object* data = find(value, "data");
    if (!data || data->type != msgpack::type::MAP) return;
    for (std::uint32_t i = 0; i < data->via.map.size; ++i) {
        const msgpack::object_kv& user = data->via.map.ptr[i];
        // An entry whose key is not a positive integer, or whose value is not a map, is skipped
        // without touching any field.
        if (user.key.type != msgpack::type::POSITIVE_INTEGER ||
            user.val.type != msgpack::type::MAP) {
            continue;
        }
        forEachEntry(user.val, [this](const msgpack::object& k, const msgpack::object& v) {
            if (keyIs(k, "is_alive"))
                takeInt(v, isAlive);
            else if (keyIs(k, "live_type"))
                takeInt(v, liveType);
            else if (keyIs(k, "room_id"))
                takeInt(v, roomId);
            else if (keyIs(k, "channel_id"))
                takeInt(v, channelId);
            else if (keyIs(k, "room_name"))
                takeText(v, roomName);
        });
        // With user 5 (is_alive 0) then user 7 (is_alive 1), the fields end as user 7's. When no
        // user is live, the last user's values stand, but any key that user lacks keeps the value
        // of an earlier user.
        if (isAlive != 0) return;
    }
}

QJsonObject PacketLiveInfo::toJson() const {
    // roomName is held as raw bytes and only read as UTF-8 here.
    return {{QStringLiteral("isAlive"), isAlive},
            {QStringLiteral("liveType"), liveType},
            {QStringLiteral("roomId"), roomId},
            {QStringLiteral("channelId"), channelId},
            {QStringLiteral("roomName"), json(roomName)}};
}

void PacketJoinChannelRsp::Decode(const msgpack::object& value) {
    forEachEntry(value, [this](const msgpack::object& k, const msgpack::object& v) {
        // needPassword takes any integer, but userCount takes only positive ones, so a negative
        // usercount leaves it as it was.
        if (keyIs(k, "join_channel_need_pwd"))
            takeInt(v, needPassword);
        else if (keyIs(k, "usercount"))
            takePositive(v, userCount);
    });
}

QJsonObject PacketJoinChannelRsp::toJson() const {
    return {{QStringLiteral("needPassword"), needPassword},
            {QStringLiteral("userCount"), userCount}};
}

// Each numeric field takes only msgpack positive integers, keeping its low 32 bits. The texts stay
// raw bytes until toJson.
void PacketUserInfoRsp::Decode(const msgpack::object& value) {
    forEachEntry(value, [this](const msgpack::object& k, const msgpack::object& v) {
        if (keyIs(k, "uid"))
            takePositive(v, uid);
        else if (keyIs(k, "cuteid"))
            takePositive(v, cuteid);
        else if (keyIs(k, "gender"))
            takePositive(v, gender);
        else if (keyIs(k, "ptype"))
            takePositive(v, ptype);
        else if (keyIs(k, "nickname"))
            takeText(v, nickname);
        else if (keyIs(k, "purl"))
            takeText(v, purl);
        else if (keyIs(k, "sign"))
            takeText(v, sign);
    });
}

QJsonObject PacketUserInfoRsp::toJson() const {
    return {{QStringLiteral("uid"), uid},
            {QStringLiteral("gender"), gender},
            {QStringLiteral("nickname"), json(nickname)},
            {QStringLiteral("ptype"), ptype},
            {QStringLiteral("purl"), json(purl)},
            {QStringLiteral("cuteid"), cuteid},
            {QStringLiteral("sign"), json(sign)}};
}

void PacketUserCountRep::Decode(const msgpack::object& value) {
    forEachEntry(value, [this](const msgpack::object& k, const msgpack::object& v) {
        if (keyIs(k, "usercount")) takePositive(v, userCount);
    });
}

QJsonObject PacketUserCountRep::toJson() const {
    return {{QStringLiteral("userCount"), userCount}};
}

void PacketFollowInfo::Decode(const msgpack::object& value) {
    forEachEntry(value, [this](const msgpack::object& k, const msgpack::object& v) {
        // Any integer is taken here, negative ones too, unlike the counts in the other replies.
        if (keyIs(k, "follower_num")) takeInt(v, followerCount);
    });
}

QJsonObject PacketFollowInfo::toJson() const {
    return {{QStringLiteral("followerCount"), followerCount}};
}

}  // namespace netpacket
