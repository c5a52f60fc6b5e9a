/*
 * Looks up map values by string key, and turns decoded lists into JSON arrays for toJson.
 */
#include "netpacket/value_rules.h"

#include <cstring>

namespace netpacket {
namespace rules {

const msgpack::object* find(const msgpack::object& map, const char* name) {
    if (map.type != msgpack::type::MAP) return nullptr;
    // The length is taken once, so keyIs compares exact lengths, and a name that is only a prefix
    // of a key does not match.
    const std::size_t length = std::strlen(name);
    for (std::uint32_t i = 0; i < map.via.map.size; ++i) {
        // On duplicate keys the first match is returned.
        if (keyIs(map.via.map.ptr[i].key, name, length)) return &map.via.map.ptr[i].val;
    }
    return nullptr;
}

QJsonArray json(const std::vector<std::string>& list) {
    QJsonArray array;
    for (const std::string& text : list) array.append(json(text));
    return array;
}

QJsonArray json(const std::vector<int>& list) {
    QJsonArray array;
    for (int value : list) array.append(value);
    return array;
}

}  // namespace rules
}  // namespace netpacket
