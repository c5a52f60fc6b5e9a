#pragma once
// The compressed form of a frame body: the uncompressed length as 4 little-endian bytes, then
// the zlib stream of compress() (default level, zlib header included).

#include "link/block_buffer.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace talk {

class CompressBuffer : public sox::FrameBuffer {
public:
    // Fills the buffer with the compressed form of the source; false when zlib fails.
    // The buffer's own size stays at the 4-byte prefix; totalLength() covers prefix and stream.
    bool compress(const void* source, std::size_t n);

    std::size_t totalLength() const { return m_total; }
    const char* compressedData() const { return data(); }

private:
    std::size_t m_total = 0;
};

// Reverses CompressBuffer for whoever receives a compressed body (the simulator's side).
// Fails on a short or corrupt input and on a declared length above maxLength.
bool DecompressBody(const char* data, std::size_t n, std::string& out, std::size_t maxLength);

}  // namespace talk
