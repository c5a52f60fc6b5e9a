#pragma once
// Little-endian writer and reader, and the marshallable pieces of a chat-link frame.
// Used by both ends of the link: the client packs requests and reads replies, a server (the
// simulator) does the reverse with the same classes.

#include "link/block_buffer.h"
#include "link/packet_error.h"

#include <cstddef>
#include <cstdint>

namespace talk {

// Appends to a block buffer. Binding resizes the buffer to `offset` (zero-filling any gap); every
// write then appends at the end. Throws CPacketError when the buffer cannot grow.
class Pack {
public:
    explicit Pack(sox::FrameBuffer& buffer, std::size_t offset = 0);
    Pack(const Pack&) = delete;
    Pack& operator=(const Pack&) = delete;

    Pack& push_uint16(std::uint16_t value);
    Pack& push_uint32(std::uint32_t value);
    Pack& push(const void* bytes, std::size_t n);

    sox::FrameBuffer& buffer() { return m_buffer; }
    const char* data() const { return m_buffer.data(); }
    std::size_t size() const { return m_buffer.size(); }

private:
    sox::FrameBuffer& m_buffer;
};

// Reads a byte range from the front. A failed read throws CPacketError and consumes nothing.
// Reading through a const reference is allowed (unmarshal takes one), so the cursor is mutable.
class Unpack {
public:
    Unpack(const void* data, std::size_t size)
        : m_data(static_cast<const char*>(data)), m_size(size) {}

    std::uint16_t pop_uint16() const;
    std::uint32_t pop_uint32() const;
    // Consumes n bytes (at most what is left).
    void skip(std::size_t n) const;

    const char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

private:
    mutable const char* m_data;
    mutable std::size_t m_size;
};

class Marshallable {
public:
    virtual void marshal(Pack& pack) const = 0;
    virtual void unmarshal(const Unpack& unpack) = 0;
    virtual ~Marshallable() = default;
};

// sid, cid, flags: the 8 bytes behind the length prefix.
class HeadFrame : public Marshallable {
public:
    static constexpr std::uint32_t kCompressedFlag = 0x20000;
    static constexpr std::size_t kSize = 8;

    HeadFrame() = default;
    HeadFrame(std::uint16_t sid, std::uint16_t cid) : sid(sid), cid(cid) {}

    void marshal(Pack& pack) const override;
    void unmarshal(const Unpack& unpack) override;

    void setCompressed() { flags |= kCompressedFlag; }
    bool isCompressed() const { return (flags & kCompressedFlag) != 0; }

    std::uint16_t sid = 0;
    std::uint16_t cid = 0;
    std::uint32_t flags = 0;
};

// A view of bytes that someone else owns. marshal appends them unchanged; unmarshal takes all
// that is left in the reader, without copying.
class Rawmable : public Marshallable {
public:
    Rawmable() = default;
    Rawmable(const void* data, std::size_t size)
        : data(static_cast<const char*>(data)), size(size) {}

    void marshal(Pack& pack) const override;
    void unmarshal(const Unpack& unpack) override;

    const char* data = nullptr;
    std::size_t size = 0;
};

}  // namespace talk
