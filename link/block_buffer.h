#pragma once
// sox::BlockBuffer: the growable byte buffer behind every outgoing frame. Storage is one
// contiguous malloc'd run of whole blocks; the buffer refuses to grow past MaxBlocks blocks.

#include "link/packet_error.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace sox {

template <std::size_t BlockSize>
struct default_block_allocator_malloc_free {
    static constexpr std::size_t requested_size = BlockSize;
    static char* ordered_malloc(std::size_t blocks) {
        return static_cast<char*>(std::malloc(blocks * BlockSize));
    }
    static void ordered_free(char* block) { std::free(block); }
};

template <class Allocator, std::uint32_t MaxBlocks>
class BlockBuffer {
public:
    static constexpr std::size_t kBlockSize = Allocator::requested_size;
    static constexpr std::uint32_t kMaxBlocks = MaxBlocks;
    static constexpr std::size_t kMaxBytes = kBlockSize * MaxBlocks;

    BlockBuffer() = default;
    BlockBuffer(const BlockBuffer&) = delete;
    BlockBuffer& operator=(const BlockBuffer&) = delete;
    virtual ~BlockBuffer() { release(); }

    char* data() { return m_data; }
    const char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::uint32_t blocks() const { return m_blocks; }
    std::size_t capacity() const { return static_cast<std::size_t>(m_blocks) * kBlockSize; }

    // Each throws talk::CPacketError with its own message when the buffer cannot grow.
    void append(const void* bytes, std::size_t n) {
        if (!increase_capacity(n)) throw talk::CPacketError("append buffer overflow");
        if (n) std::memcpy(m_data + m_size, bytes, n);
        m_size += static_cast<std::uint32_t>(n);
    }
    void resize(std::size_t n) {
        if (n > m_size) {
            if (!increase_capacity(n - m_size)) throw talk::CPacketError("resize buffer overflow");
            std::memset(m_data + m_size, 0, n - m_size);
        }
        m_size = static_cast<std::uint32_t>(n);
    }
    void reserve(std::size_t n) {
        if (n > capacity() && !increase_capacity(n - m_size))
            throw talk::CPacketError("reserve buffer overflow");
    }
    // Forgets the contents and keeps the storage.
    void clear() { m_size = 0; }

    // The blocks held by all buffers of this type together, and the most ever held at once.
    // Relaxed atomics: frames are built on the link thread and on the threads that send requests.
    static std::uint32_t current_total_blocks() {
        return s_current.load(std::memory_order_relaxed);
    }
    static std::uint32_t peak_total_blocks() { return s_peak.load(std::memory_order_relaxed); }

    // The block count after growing by n bytes from (blocks, size); 0 when that would pass the
    // limit. Pure arithmetic, so the limit can be checked without holding a gibibyte.
    static std::uint64_t blocks_after_growth(std::uint32_t blocks, std::size_t size,
                                             std::size_t n) {
        const std::uint64_t have = static_cast<std::uint64_t>(blocks) * kBlockSize;
        const std::uint64_t want = static_cast<std::uint64_t>(size) + n;
        if (n == 0 || want <= have) return blocks;
        const std::uint64_t missing = want - have;
        const std::uint64_t grown = blocks + (missing + kBlockSize - 1) / kBlockSize;
        return grown > MaxBlocks ? 0 : grown;
    }

protected:
    bool increase_capacity(std::size_t n) {
        if (n > kMaxBytes) return false;
        const std::uint64_t grown = blocks_after_growth(m_blocks, m_size, n);
        if (grown == 0) return false;
        if (grown == m_blocks) return true;
        char* fresh = Allocator::ordered_malloc(static_cast<std::size_t>(grown));
        if (!fresh) return false;
        if (m_size) std::memcpy(fresh, m_data, m_size);
        if (m_blocks) Allocator::ordered_free(m_data);
        const std::uint32_t added = static_cast<std::uint32_t>(grown) - m_blocks;
        m_data = fresh;
        m_blocks = static_cast<std::uint32_t>(grown);
        const std::uint32_t now = s_current.fetch_add(added, std::memory_order_relaxed) + added;
        std::uint32_t peak = s_peak.load(std::memory_order_relaxed);
        while (now > peak && !s_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
        }
        return true;
    }

private:
    void release() {
        if (!m_blocks) return;
        Allocator::ordered_free(m_data);
        s_current.fetch_sub(m_blocks, std::memory_order_relaxed);
        m_data = emptySentinel();
        m_blocks = 0;
        m_size = 0;
    }
    static char* emptySentinel() {
        static char sentinel[1] = {0};
        return sentinel;
    }

    char* m_data = emptySentinel();
    std::uint32_t m_size = 0;
    std::uint32_t m_blocks = 0;

    static inline std::atomic<std::uint32_t> s_current{0};
    static inline std::atomic<std::uint32_t> s_peak{0};
};

// The buffer every frame is built in: blocks of 16 KiB, at most 65,536 of them (1 GiB).
using FrameBuffer = BlockBuffer<default_block_allocator_malloc_free<16384>, 65536>;

}  // namespace sox
