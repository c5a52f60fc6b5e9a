#pragma once
// The value rules every Decode is written in, so that each Decode reads like its key table.

#include <QJsonArray>
#include <QString>

#include <cstdint>
#include <msgpack.hpp>
#include <string>
#include <vector>

namespace netpacket {
namespace rules {

inline bool isInteger(const msgpack::object& v) {
    return v.type == msgpack::type::POSITIVE_INTEGER || v.type == msgpack::type::NEGATIVE_INTEGER;
}
// The low 32 bits of any msgpack integer.
inline std::int32_t low32(const msgpack::object& v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v.via.u64));
}
// Integer field: any msgpack integer; other types leave the field as it is.
inline void takeInt(const msgpack::object& v, int& field) {
    if (isInteger(v)) field = low32(v);
}
// "Positive only": a msgpack positive integer, nothing else.
inline void takePositive(const msgpack::object& v, int& field) {
    if (v.type == msgpack::type::POSITIVE_INTEGER) field = low32(v);
}
// Text field: the bytes of a msgpack string, unconverted.
inline void takeText(const msgpack::object& v, std::string& field) {
    if (v.type == msgpack::type::STR) field.assign(v.via.str.ptr, v.via.str.size);
}
inline void appendInt(const msgpack::object& v, std::vector<int>& list) {
    if (isInteger(v)) list.push_back(low32(v));
}
inline void appendText(const msgpack::object& v, std::vector<std::string>& list) {
    if (v.type == msgpack::type::STR) list.emplace_back(v.via.str.ptr, v.via.str.size);
}
inline bool keyIs(const msgpack::object& key, const char* name, std::size_t length) {
    return key.type == msgpack::type::STR && key.via.str.size == length &&
           std::char_traits<char>::compare(key.via.str.ptr, name, length) == 0;
}
template <std::size_t N>
inline bool keyIs(const msgpack::object& key, const char (&name)[N]) {
    return keyIs(key, name, N - 1);
}
// The value under a string key of a map, or null.
const msgpack::object* find(const msgpack::object& map, const char* name);

// JSON forms for toJson.
inline QString json(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
QJsonArray json(const std::vector<std::string>& list);
QJsonArray json(const std::vector<int>& list);

}  // namespace rules
}  // namespace netpacket
