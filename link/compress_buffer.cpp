/*
 * Builds and reverses the compressed body format. compress writes a 4-byte little-endian length
 * prefix into the frame buffer and lets zlib fill the reserved space behind it; DecompressBody
 * reads that prefix back to size the output and check it.
 */
#include "link/compress_buffer.h"

#include <cstring>
#include <zlib.h>

namespace talk {

bool CompressBuffer::compress(const void* source, std::size_t n) {
    m_total = 0;
    clear();
    const uLong bound = compressBound(static_cast<uLong>(n));
    // Space for the prefix and zlib's worst case must exist before zlib writes through data(),
    // past the buffer's size. Past the block limit, reserve throws CPacketError rather than
    // returning false.
    reserve(bound + 4);
    const std::uint32_t count = static_cast<std::uint32_t>(n);
    const unsigned char prefix[4] = {
        static_cast<unsigned char>(count & 0xFF), static_cast<unsigned char>((count >> 8) & 0xFF),
        static_cast<unsigned char>((count >> 16) & 0xFF), static_cast<unsigned char>(count >> 24)};
    append(prefix, 4);
    uLongf written = bound;
    const int rc = ::compress(reinterpret_cast<Bytef*>(data() + 4), &written,
                              static_cast<const Bytef*>(source), static_cast<uLong>(n));
    if (rc != Z_OK) return false;
    m_total = 4 + written;
    return true;
}

bool DecompressBody(const char* data, std::size_t n, std::string& out, std::size_t maxLength) {
    if (n < 4) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const std::size_t count =
        static_cast<std::size_t>(p[0]) | (static_cast<std::size_t>(p[1]) << 8) |
        (static_cast<std::size_t>(p[2]) << 16) | (static_cast<std::size_t>(p[3]) << 24);
    // Checked before allocating, so a large declared length costs nothing.
    if (count > maxLength) return false;
    out.assign(count, '\0');
    uLongf produced = static_cast<uLongf>(count);
    const int rc =
        ::uncompress(reinterpret_cast<Bytef*>(out.data()), &produced,
                     reinterpret_cast<const Bytef*>(data + 4), static_cast<uLong>(n - 4));
    if (rc != Z_OK || produced != count) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace talk
