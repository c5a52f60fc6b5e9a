/*
 * Wraps msgpack so each unpack is bounded by the size of its input, and strings and integers pack
 * into one shared buffer.
 */
#include "link/msgpack_body.h"

namespace talk {

msgpack::unpack_limit BodyUnpackLimit(std::size_t bytes) {
    return msgpack::unpack_limit(bytes, bytes, bytes, bytes, bytes, kMaxBodyDepth);
}

msgpack::object_handle UnpackBody(const char* data, std::size_t n) {
    std::size_t offset = 0;
    // offset is local, so callers never learn where the value ended.
    return msgpack::unpack(data, n, offset, nullptr, nullptr, BodyUnpackLimit(n));
}

BodyWriter& BodyWriter::str(const std::string& text) {
    m_packer.pack_str(static_cast<std::uint32_t>(text.size()));
    m_packer.pack_str_body(text.data(), static_cast<std::uint32_t>(text.size()));
    return *this;
}

BodyWriter& BodyWriter::integer(std::int64_t value) {
    m_packer.pack_int64(value);
    return *this;
}

}  // namespace talk
