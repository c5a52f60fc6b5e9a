/*
 * Wraps one unpacked msgpack value and answers typed lookups on it by key. The constructor unpacks
 * once. find() scans the top-level map, and integer(), text() and integers() filter its result by
 * msgpack type, answering empty instead of throwing on a missing key or a wrong type. describe()
 * walks the same map on its own to build a log line.
 */
#include "sim/request_body.h"

#include "link/msgpack_body.h"

#include <cstring>

// Empty input leaves m_valid false without calling the unpacker, so describe() reports "(no
// body)".
RequestBody::RequestBody(const std::string& bytes) {
    if (bytes.empty()) return;
    const std::size_t n = bytes.size();
    try {
        m_handle = talk::UnpackBody(bytes.data(), n);
        m_valid = true;
    } catch (const std::exception&) {
        // Any standard exception from the unpacker marks the body invalid; isMap() and every
        // lookup then answer nothing.
        m_valid = false;
    }
}

const msgpack::object* RequestBody::find(const char* key) const {
    if (!isMap()) return nullptr;
    const msgpack::object_map& map = m_handle.get().via.map;
    const std::size_t keyLength = std::strlen(key);
    // Linear scan over the keys. With a duplicate key the first entry wins, and non-string keys
    // are skipped. The returned pointer points into m_handle, so it lives as long as this object.
    for (std::uint32_t i = 0; i < map.size; ++i) {
        const msgpack::object& k = map.ptr[i].key;
        if (k.type == msgpack::type::STR && k.via.str.size == keyLength &&
            std::memcmp(k.via.str.ptr, key, keyLength) == 0)
            return &map.ptr[i].val;
    }
    return nullptr;
}

std::optional<long long> RequestBody::integer(const char* key) const {
    const msgpack::object* v = find(key);
    if (!v) return std::nullopt;
    if (v->type == msgpack::type::POSITIVE_INTEGER) return static_cast<long long>(v->via.u64);
    if (v->type == msgpack::type::NEGATIVE_INTEGER) return v->via.i64;
    return std::nullopt;
}

std::optional<std::string> RequestBody::text(const char* key) const {
    const msgpack::object* v = find(key);
    if (!v || v->type != msgpack::type::STR) return std::nullopt;
    return std::string(v->via.str.ptr, v->via.str.size);
}

// Elements that are not integers are dropped silently: [1, "a", -2] gives {1, -2}.
std::vector<long long> RequestBody::integers(const char* key) const {
    std::vector<long long> out;
    const msgpack::object* v = find(key);
    if (!v || v->type != msgpack::type::ARRAY) return out;
    for (std::uint32_t i = 0; i < v->via.array.size; ++i) {
        const msgpack::object& e = v->via.array.ptr[i];
        if (e.type == msgpack::type::POSITIVE_INTEGER)
            out.push_back(static_cast<long long>(e.via.u64));
        else if (e.type == msgpack::type::NEGATIVE_INTEGER)
            out.push_back(e.via.i64);
    }
    return out;
}

std::string RequestBody::describe() const {
    if (!m_valid) return "(no body)";
    if (!isMap()) return "(not a map)";
    std::string out = "{";
    const msgpack::object_map& map = m_handle.get().via.map;
    // At most the first 8 entries are shown, so a 10-entry map prints 8 and then ", ...". Strings
    // are cut at 40 bytes.
    for (std::uint32_t i = 0; i < map.size && i < 8; ++i) {
        const msgpack::object& k = map.ptr[i].key;
        const msgpack::object& v = map.ptr[i].val;
        const std::string name =
            k.type == msgpack::type::STR ? std::string(k.via.str.ptr, k.via.str.size) : "?";
        if (i) out += ", ";
        out += name + ":";
        if (v.type == msgpack::type::POSITIVE_INTEGER) {
            out += std::to_string(v.via.u64);
        } else if (v.type == msgpack::type::NEGATIVE_INTEGER) {
            out += std::to_string(v.via.i64);
        } else if (v.type == msgpack::type::STR) {
            // The join carries the device token: only its length goes to the log.
            out +=
                name == "device_token"
                    ? "<" + std::to_string(v.via.str.size) + " chars>"
                    : "\"" +
                          std::string(v.via.str.ptr, std::min<std::uint32_t>(v.via.str.size, 40)) +
                          "\"";
        } else if (v.type == msgpack::type::ARRAY) {
            out += "[" + std::to_string(v.via.array.size) + " items]";
        } else {
            out += "?";
        }
    }
    if (map.size > 8) out += ", ...";
    return out + "}";
}
