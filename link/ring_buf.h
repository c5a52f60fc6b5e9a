#pragma once
// CRingBuf: a circular byte queue that grows when a write needs room. One byte always stays
// free, so the usable capacity is size - 1. Not thread-safe: CTcpClient guards it.

#include <cstddef>

class CRingBuf {
public:
    CRingBuf() = default;
    ~CRingBuf();
    CRingBuf(const CRingBuf&) = delete;
    CRingBuf& operator=(const CRingBuf&) = delete;

    // Copies in, growing first when the free space is short. Throws std::bad_alloc.
    void write(const void* data, std::size_t n);
    // Copies out up to n bytes from the front; returns how many.
    std::size_t peek(void* out, std::size_t n) const;
    std::size_t read(void* out, std::size_t n);
    // Discards up to n bytes from the front.
    void drop(std::size_t n);
    void clear();

    std::size_t used() const;
    std::size_t free() const;
    std::size_t capacity() const { return m_size ? m_size - 1 : 0; }
    // The readable bytes that lie in one piece from the front (for sending without a copy).
    const char* front(std::size_t* contiguous) const;

    // The capacity a ring grows to when it must hold `needed` bytes: the next power of two at or
    // above it, at least 64, plus 8, rounded down to a multiple of 8.
    static std::size_t grownCapacity(std::size_t needed);

private:
    void grow(std::size_t needed);

    char* m_data = nullptr;
    std::size_t m_write = 0;
    std::size_t m_read = 0;
    std::size_t m_size = 0;
};
