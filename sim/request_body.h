#pragma once
// Reading the msgpack bodies of the client's requests: a map with string keys whose values are
// integers, strings or arrays of integers. Unpacked with limits no larger than the body, so a
// hostile length inside the body cannot make the unpacker allocate more than the body's size.

#include <msgpack.hpp>
#include <optional>
#include <string>
#include <vector>

class RequestBody {
public:
    // Unpacks one value; valid() is false when the bytes are not msgpack.
    explicit RequestBody(const std::string& bytes);

    bool valid() const { return m_valid; }
    bool isMap() const { return m_valid && m_handle.get().type == msgpack::type::MAP; }
    std::optional<long long> integer(const char* key) const;
    std::optional<std::string> text(const char* key) const;
    std::vector<long long> integers(const char* key) const;  // integer elements of an array
    // A short readable form for the log, e.g. {uid:50010001}; strings under "device_token" are
    // replaced by their length.
    std::string describe() const;

private:
    const msgpack::object* find(const char* key) const;
    msgpack::object_handle m_handle;
    bool m_valid = false;
};
