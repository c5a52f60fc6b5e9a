#pragma once
// msgpack helpers shared by the client, the packets and the simulator.
// Every unpack of bytes from a peer goes through UnpackBody: with msgpack's default limits a
// handful of hostile bytes can announce a four-billion-element array, so the limits here are no
// larger than the bytes at hand (an element takes at least one byte).

#include <cstddef>
#include <cstdint>
#include <msgpack.hpp>
#include <string>

namespace talk {

// Nesting deeper than this is refused; real bodies nest four or five levels.
constexpr std::size_t kMaxBodyDepth = 64;

msgpack::unpack_limit BodyUnpackLimit(std::size_t bytes);

// Unpacks the first msgpack value of the bytes (anything behind it is ignored).
// Throws the msgpack library's exceptions on malformed or truncated input.
msgpack::object_handle UnpackBody(const char* data, std::size_t n);

// Packs into a std::string (the form the senders take).
class BodyWriter {
public:
    BodyWriter() : m_packer(m_buffer) {}
    msgpack::packer<msgpack::sbuffer>& packer() { return m_packer; }
    BodyWriter& str(const std::string& text);
    BodyWriter& integer(std::int64_t value);  // shortest form
    std::string take() const { return std::string(m_buffer.data(), m_buffer.size()); }

private:
    msgpack::sbuffer m_buffer;
    msgpack::packer<msgpack::sbuffer> m_packer;
};

}  // namespace talk
