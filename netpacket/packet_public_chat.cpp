/*
 * Decodes a list of chat messages into parallel per-field lists on PacketPublicChat and reads them
 * back one message at a time through message(). Each map message adds exactly one entry to each of
 * the eight attribute lists filled from MessageAttributes, while contents, time texts, nicknames
 * and VIP chat types grow only when their keys appear, so those lists can fall out of step with
 * the messages. Sender and badge data come from JSON text read by PickJsonFields; attributes come
 * from a nested msgpack map keyed by integers.
 */
#include "netpacket/packet_public_chat.h"

#include "netpacket/json_fields.h"
#include "netpacket/value_rules.h"

#include <algorithm>

namespace netpacket {

using namespace rules;

namespace {

// The per-message values that every message contributes, present or not.
struct MessageAttributes {
    std::string badgeName;
    int badgeLevel = 0;
    int horseVariant = 0;  // attribute 4
    int clientType = 0;    // 72
    int wealth = 0;        // 141
    int noble = 0;         // 142
    int guard = 0;         // 143
    int horseId = 0;       // largest value of 201
};

// The caller must already have checked that the value is a string.
std::string textOf(const msgpack::object& v) { return std::string(v.via.str.ptr, v.via.str.size); }

// Key 7 as text: {"nickname", "server", "vip_chat_type"}. Text that is not a JSON object still
// gives a (bracketed, empty) name.
void takeSender(const msgpack::object& v, PacketPublicChat& chat) {
    std::vector<JsonField> fields = {{"nickname", JsonField::kText},
                                     {"server", JsonField::kText},
                                     {"vip_chat_type", JsonField::kInteger}};
    // An empty path picks members of the root object itself.
    static const std::vector<const char*> root;
    // This also fails for valid JSON whose root is not an object.
    if (!PickJsonFields(v.via.str.ptr, v.via.str.size, root, fields)) {
        chat.nicknames.emplace_back("[]");
        chat.vipChatTypes.push_back(0);
        return;
    }
    // Missing members give empty text and 0: {"nickname":"Ann","server":"S1"} gives "Ann[S1]" with
    // VIP type 0, and {} gives "[]".
    chat.nicknames.push_back(fields[0].text + "[" + fields[1].text + "]");
    chat.vipChatTypes.push_back(fields[2].integer);
}

// Key 7 as map: the sender's attributes.
void takeAttributes(const msgpack::object& map, MessageAttributes& a) {
    for (std::uint32_t i = 0; i < map.via.map.size; ++i) {
        const msgpack::object& k = map.via.map.ptr[i].key;
        const msgpack::object& v = map.via.map.ptr[i].val;
        // Only non-negative integer keys are read; msgpack encodes those as POSITIVE_INTEGER.
        if (k.type != msgpack::type::POSITIVE_INTEGER) continue;
        switch (k.via.u64) {
            case 4:
                takePositive(v, a.horseVariant);
                break;
            case 72:
                takePositive(v, a.clientType);
                break;
            case 141:
                takePositive(v, a.wealth);
                break;
            case 142:
                takePositive(v, a.noble);
                break;
            case 143:
                takePositive(v, a.guard);
                break;
            case 201:
                // The horse map's keys are ignored; horseId becomes the largest integer value's
                // low 32 bits, never below 0. For example, {1: 7, 2: 12} gives 12.
                if (v.type == msgpack::type::MAP) {
                    for (std::uint32_t h = 0; h < v.via.map.size; ++h) {
                        const msgpack::object& horse = v.via.map.ptr[h].val;
                        if (isInteger(horse)) a.horseId = std::max(a.horseId, int(low32(horse)));
                    }
                }
                break;
            default:
                break;
        }
    }
}

// Key 99: {"badgeInfo": {"badgename", "level"}}.
void takeBadge(const msgpack::object& v, MessageAttributes& a) {
    std::vector<JsonField> fields = {{"badgename", JsonField::kText},
                                     {"level", JsonField::kInteger}};
    static const std::vector<const char*> path = {"badgeInfo"};
    // On failure, or when badgeInfo is missing or not an object, the badge keeps its empty name
    // and level 0.
    if (!PickJsonFields(v.via.str.ptr, v.via.str.size, path, fields)) return;
    // Each field is overwritten only when present with the right kind, so a second key 99 in one
    // message replaces only the fields it carries.
    if (fields[0].taken) a.badgeName = fields[0].text;
    if (fields[1].taken) a.badgeLevel = fields[1].integer;
}

template <class T>
T at(const std::vector<T>& list, int i) {
    // A negative or too-large index gives T(), an empty string or 0, so message() still returns a
    // value when a list is short.
    return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)]
                                                               : T();
}

}  // namespace

void PacketPublicChat::Decode(const msgpack::object& value) {
    if (value.type != msgpack::type::ARRAY) return;
    for (std::uint32_t m = 0; m < value.via.array.size; ++m) {
        const msgpack::object& message = value.via.array.ptr[m];
        if (message.type != msgpack::type::MAP) continue;
        // Fresh for each message, so a message without key 7 or 99 reports zeros and an empty
        // badge name.
        MessageAttributes a;
        for (std::uint32_t e = 0; e < message.via.map.size; ++e) {
            const msgpack::object& k = message.via.map.ptr[e].key;
            const msgpack::object& v = message.via.map.ptr[e].val;
            // String keys and negative integer keys are skipped.
            if (k.type != msgpack::type::POSITIVE_INTEGER) continue;
            const bool text = v.type == msgpack::type::STR;
            switch (k.via.u64) {
                case 4:
                    if (text) contents.push_back(textOf(v));
                    break;
                case 5:
                    // "YYYY-MM-DD hh:mm:ss": the clock part. substr throws std::out_of_range on a
                    // text shorter than 11 bytes, which drops the frame.
                    if (text) timeTexts.push_back("[" + textOf(v).substr(11, 9) + "]");
                    break;
                case 7:
                    if (text)
                        takeSender(v, *this);
                    else if (v.type == msgpack::type::MAP)
                        takeAttributes(v, a);
                    break;
                case 11:
                    // One label per packet: the last message that carries key 11 sets it.
                    if (text) vipLabel = textOf(v);
                    break;
                case 99:
                    if (text) takeBadge(v, a);
                    break;
                case 197:
                    // Adds a nickname with VIP type 0 next to any added by a text key 7, so one
                    // message can add two nicknames.
                    if (text) {
                        nicknames.push_back(textOf(v));
                        vipChatTypes.push_back(0);
                    }
                    break;
                default:
                    break;
            }
        }
        // Pushed for every map message, so these eight lists stay aligned with message order.
        badgeNames.push_back(a.badgeName);
        badgeLevels.push_back(a.badgeLevel);
        horseVariants.push_back(a.horseVariant);
        wealthLevels.push_back(a.wealth);
        nobleLevels.push_back(a.noble);
        guardLevels.push_back(a.guard);
        clientTypes.push_back(a.clientType);
        horseIds.push_back(a.horseId);
    }
}

// Each list is indexed on its own; where earlier messages lacked keys, the fields returned may
// come from different messages.
PublicChatMessage PacketPublicChat::message(int i) const {
    PublicChatMessage m;
    m.nickname = at(nicknames, i);
    m.content = at(contents, i);
    m.vipChatType = at(vipChatTypes, i);
    m.clientType = at(clientTypes, i);
    m.wealthLevel = at(wealthLevels, i);
    m.nobleLevel = at(nobleLevels, i);
    m.guardLevel = at(guardLevels, i);
    m.horseId = at(horseIds, i);
    m.horseVariant = at(horseVariants, i);
    m.badgeName = at(badgeNames, i);
    m.badgeLevel = at(badgeLevels, i);
    m.timeText = at(timeTexts, i);
    return m;
}

QJsonObject PacketPublicChat::toJson() const {
    return {{QStringLiteral("nicknames"), json(nicknames)},
            {QStringLiteral("contents"), json(contents)},
            {QStringLiteral("vipChatTypes"), json(vipChatTypes)},
            {QStringLiteral("vipLabel"), json(vipLabel)},
            {QStringLiteral("clientTypes"), json(clientTypes)},
            {QStringLiteral("wealthLevels"), json(wealthLevels)},
            {QStringLiteral("nobleLevels"), json(nobleLevels)},
            {QStringLiteral("guardLevels"), json(guardLevels)},
            {QStringLiteral("horseIds"), json(horseIds)},
            {QStringLiteral("horseVariants"), json(horseVariants)},
            {QStringLiteral("badgeNames"), json(badgeNames)},
            {QStringLiteral("badgeLevels"), json(badgeLevels)},
            {QStringLiteral("timeTexts"), json(timeTexts)}};
}

}  // namespace netpacket
