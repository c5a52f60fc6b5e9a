/*
 * Turns the "msg_list" array into six parallel lists: within each viewer map, every recognized key
 * hands its value to an append helper for the matching list. Elements that are not maps are
 * skipped, and a value that is not an array leaves every list empty.
 */
#include "netpacket/packet_enter_info.h"

#include "netpacket/value_rules.h"

namespace netpacket {

using namespace rules;

void PacketEnterInfo::Decode(const msgpack::object& value) {
    if (value.type != msgpack::type::ARRAY) return;
    for (std::uint32_t i = 0; i < value.via.array.size; ++i) {
        const msgpack::object& viewer = value.via.array.ptr[i];
        if (viewer.type != msgpack::type::MAP) continue;
        for (std::uint32_t e = 0; e < viewer.via.map.size; ++e) {
            const msgpack::object& k = viewer.via.map.ptr[e].key;
            const msgpack::object& v = viewer.via.map.ptr[e].val;
            // A list grows only for viewers that carry its key, so index i in names and index i in
            // wealthLevels can belong to different viewers; a key repeated within one map is
            // handed over each time.
            if (keyIs(k, "name"))
                appendText(v, names);
            else if (keyIs(k, "motive"))
                appendText(v, motives);
            else if (keyIs(k, "clienttype"))
                appendInt(v, clientTypes);
            else if (keyIs(k, "wealth"))
                appendInt(v, wealthLevels);
            else if (keyIs(k, "noble"))
                appendInt(v, nobleLevels);
            else if (keyIs(k, "protect"))
                appendInt(v, protectLevels);
        }
    }
}

QJsonObject PacketEnterInfo::toJson() const {
    return {{QStringLiteral("names"), json(names)},
            {QStringLiteral("motives"), json(motives)},
            {QStringLiteral("clientTypes"), json(clientTypes)},
            {QStringLiteral("wealthLevels"), json(wealthLevels)},
            {QStringLiteral("nobleLevels"), json(nobleLevels)},
            {QStringLiteral("protectLevels"), json(protectLevels)}};
}

}  // namespace netpacket
