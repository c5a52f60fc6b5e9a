/*
 * Writes and reads a fixed frame head in little-endian byte order, and inflates zlib bodies that
 * carry their own decoded length. PackFrame lays out sid, cid and a zero flags word ahead of the
 * body. ReadFrameHead reads those three fields back from the same offsets. InflateBody checks the
 * declared size against a limit before it allocates.
 */
#include "sim/frame_io.h"

#include <zlib.h>

namespace {

// Appends the low `bytes` bytes of v, least significant first; e.g. v=0x0203 with bytes=2 appends
// 0x03, then 0x02.
void putLe(std::string* out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint32_t getLe(const char* p, int bytes) {
    std::uint32_t v = 0;
    // Casting to unsigned char before widening keeps a byte of 0x80 or above from sign-extending
    // into the upper bits.
    for (int i = 0; i < bytes; ++i) v |= std::uint32_t(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

}  // namespace

std::string PackFrame(std::uint16_t sid, std::uint16_t cid, const std::string& body) {
    std::string message;
    message.reserve(kFrameHeadSize + body.size());
    putLe(&message, sid, 2);
    putLe(&message, cid, 2);
    putLe(&message, 0, 4);
    message += body;
    return message;
}

bool ReadFrameHead(const std::string& message, FrameHead* head) {
    // On a short message, head is left untouched.
    if (message.size() < kFrameHeadSize) return false;
    head->sid = static_cast<std::uint16_t>(getLe(message.data(), 2));
    head->cid = static_cast<std::uint16_t>(getLe(message.data() + 2, 2));
    head->flags = getLe(message.data() + 4, 4);
    return true;
}

bool InflateBody(const char* data, std::size_t size, std::size_t limit, std::string* out) {
    if (size < 4) return false;
    const std::uint32_t expected = getLe(data, 4);
    // The limit is checked before any allocation, so a prefix of 0xFFFFFFFF cannot force a 4 GB
    // buffer.
    if (expected > limit) return false;
    out->assign(expected, '\0');
    uLongf produced = expected;
    const int rc =
        uncompress(reinterpret_cast<Bytef*>(out->data()), &produced,
                   reinterpret_cast<const Bytef*>(data + 4), static_cast<uLong>(size - 4));
    // A body that inflates to fewer bytes than declared is refused even when zlib reports success.
    if (rc != Z_OK || produced != expected) return false;
    return true;
}
