/*
 * Encodes and decodes the little-endian fields of a frame. Pack appends to a FrameBuffer, Unpack
 * advances a cursor over borrowed bytes, and HeadFrame and Rawmable marshal through the one and
 * unmarshal through the other.
 */
#include "link/pack.h"

namespace talk {

Pack::Pack(sox::FrameBuffer& buffer, std::size_t offset) : m_buffer(buffer) {
    // Also truncates a longer buffer, discarding anything past offset.
    m_buffer.resize(offset);
}

Pack& Pack::push_uint16(std::uint16_t value) {
    // Low byte first: 0x1234 is written as 34 12.
    const unsigned char bytes[2] = {static_cast<unsigned char>(value & 0xFF),
                                    static_cast<unsigned char>(value >> 8)};
    return push(bytes, sizeof bytes);
}

Pack& Pack::push_uint32(std::uint32_t value) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>((value >> 8) & 0xFF),
        static_cast<unsigned char>((value >> 16) & 0xFF), static_cast<unsigned char>(value >> 24)};
    return push(bytes, sizeof bytes);
}

Pack& Pack::push(const void* bytes, std::size_t n) {
    m_buffer.append(bytes, n);
    return *this;
}

std::uint16_t Unpack::pop_uint16() const {
    // The size check comes before any move, which is how a failed read consumes nothing.
    if (m_size < 2) throw CPacketError("pop_uint16: not enough data");
    const auto* p = reinterpret_cast<const unsigned char*>(m_data);
    const std::uint16_t value = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    m_data += 2;
    m_size -= 2;
    return value;
}

std::uint32_t Unpack::pop_uint32() const {
    if (m_size < 4) throw CPacketError("pop_uint32: not enough data");
    const auto* p = reinterpret_cast<const unsigned char*>(m_data);
    const std::uint32_t value =
        static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    m_data += 4;
    m_size -= 4;
    return value;
}

void Unpack::skip(std::size_t n) const {
    if (n > m_size) n = m_size;
    m_data += n;
    m_size -= n;
}

void HeadFrame::marshal(Pack& pack) const {
    // Eight bytes in this order; sid 0x0203, cid 0x8011 with the compressed flag gives 03 02 11 80
    // 00 00 02 00.
    pack.push_uint16(sid).push_uint16(cid).push_uint32(flags);
}

void HeadFrame::unmarshal(const Unpack& unpack) {
    // Fields are assigned one at a time, so a short input throws after the earlier ones have
    // changed.
    sid = unpack.pop_uint16();
    cid = unpack.pop_uint16();
    flags = unpack.pop_uint32();
}

void Rawmable::marshal(Pack& pack) const { pack.push(data, size); }

void Rawmable::unmarshal(const Unpack& unpack) {
    data = unpack.data();
    size = unpack.size();
    unpack.skip(size);
}

}  // namespace talk
