#pragma once
// The small tagged value of request bodies and handshake replies, and a map of them.

#include <cstdint>
#include <map>
#include <msgpack.hpp>
#include <string>

namespace talk {

class Variant {
public:
    enum Type { kInt = 0, kString = 1 };

    Variant() = default;
    Variant(int value) : m_int(value) {}  // NOLINT: bodies read naturally as {"uid", 42}
    Variant(const char* text) : m_type(kString), m_text(text) {}             // NOLINT
    Variant(std::string text) : m_type(kString), m_text(std::move(text)) {}  // NOLINT

    Type type() const { return m_type; }
    bool isString() const { return m_type == kString; }
    std::int32_t toInt() const { return m_type == kInt ? m_int : 0; }
    const std::string& toString() const { return m_text; }

    // Integers before strings, then by value or byte-wise text.
    bool operator<(const Variant& other) const;
    bool operator==(const Variant& other) const;

private:
    Type m_type = kInt;
    std::int32_t m_int = 0;
    std::string m_text;
};

// Ordered by key, and packed in that order.
using VariantMap = std::map<Variant, Variant>;

// A msgpack map in key order; integers in their shortest form.
std::string PackVariantMap(const VariantMap& map);
void PackVariantMap(msgpack::packer<msgpack::sbuffer>& packer, const VariantMap& map);

// Strings stay strings; integers and booleans keep the low 32 bits of their value; any other
// value becomes 0. Throws msgpack::type_error ("bad cast") when the value is not a map.
VariantMap ToVariantMap(const msgpack::object& value);

}  // namespace talk
