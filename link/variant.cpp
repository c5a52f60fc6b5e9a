/*
 * Orders and compares Variant values so that they can key VariantMap, and converts VariantMap to
 * and from msgpack. Packing writes each key and value as a msgpack string or integer, in the map's
 * key order. Unpacking turns each msgpack map entry back into a pair of Variants.
 */
#include "link/variant.h"

namespace talk {

bool Variant::operator<(const Variant& other) const {
    // The type tag is compared first, so every kInt sorts before every kString (99 < "a"), and the
    // unused member of each side is never compared.
    if (m_type != other.m_type) return m_type < other.m_type;
    if (m_type == kInt) return m_int < other.m_int;
    return m_text < other.m_text;
}

bool Variant::operator==(const Variant& other) const {
    return m_type == other.m_type &&
           (m_type == kInt ? m_int == other.m_int : m_text == other.m_text);
}

namespace {
void packVariant(msgpack::packer<msgpack::sbuffer>& packer, const Variant& v) {
    if (v.isString()) {
        const std::string& text = v.toString();
        packer.pack_str(static_cast<std::uint32_t>(text.size()));
        packer.pack_str_body(text.data(), static_cast<std::uint32_t>(text.size()));
    } else {
        packer.pack_int32(v.toInt());  // msgpack-c picks the shortest encoding
    }
}

Variant fromObject(const msgpack::object& o) {
    switch (o.type) {
        case msgpack::type::STR:
            return Variant(std::string(o.via.str.ptr, o.via.str.size));
        case msgpack::type::POSITIVE_INTEGER:
        case msgpack::type::NEGATIVE_INTEGER:
            // Reads through the unsigned 64-bit field and keeps the low 32 bits: -1 comes back as
            // -1, and 4294967297 becomes 1.
            return Variant(static_cast<std::int32_t>(static_cast<std::uint32_t>(o.via.u64)));
        case msgpack::type::BOOLEAN:
            return Variant(o.via.boolean ? 1 : 0);
        default:
            // Other types have no integer to take; reading one out of their union would be garbage.
            return Variant(0);
    }
}
}  // namespace

void PackVariantMap(msgpack::packer<msgpack::sbuffer>& packer, const VariantMap& map) {
    packer.pack_map(static_cast<std::uint32_t>(map.size()));
    for (const auto& [key, value] : map) {
        packVariant(packer, key);
        packVariant(packer, value);
    }
}

std::string PackVariantMap(const VariantMap& map) {
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> packer(buffer);
    PackVariantMap(packer, map);
    return std::string(buffer.data(), buffer.size());
}

VariantMap ToVariantMap(const msgpack::object& value) {
    if (value.type != msgpack::type::MAP) throw msgpack::type_error();
    VariantMap map;
    for (std::uint32_t i = 0; i < value.via.map.size; ++i) {
        const msgpack::object_kv& kv = value.via.map.ptr[i];
        // Keys that collide after conversion, such as a float key and the integer 0, which both
        // become 0, keep only the last value.
        map[fromObject(kv.key)] = fromObject(kv.val);
    }
    return map;
}

}  // namespace talk
