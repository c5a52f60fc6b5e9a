/*
 * Implements the growable ring. Writes wrap at the end of storage and grow it when short, reads
 * copy out in up to two pieces, and growth moves the contents to the start of new storage.
 */
#include "link/ring_buf.h"

#include <algorithm>
#include <cstring>
#include <new>

CRingBuf::~CRingBuf() { delete[] m_data; }

std::size_t CRingBuf::used() const {
    // Wrapped case: with size 9, read 6 and write 2, the bytes at 6..8 and 0..1 give 5.
    return m_write >= m_read ? m_write - m_read : m_size - m_read + m_write;
}

std::size_t CRingBuf::free() const { return m_size ? m_size - 1 - used() : 0; }

std::size_t CRingBuf::grownCapacity(std::size_t needed) {
    std::size_t requested = 1;
    while (requested < needed) requested <<= 1;
    // needed 100 gives 128 + 8 = 136; needed 1 gives 64 + 8 = 72.
    return (std::max<std::size_t>(requested, 64) + 8) & ~static_cast<std::size_t>(7);
}

void CRingBuf::grow(std::size_t needed) {
    const std::size_t capacity = grownCapacity(needed);
    // One extra byte, so the usable capacity equals the computed capacity.
    char* fresh = new char[capacity + 1];
    const std::size_t n = used();
    // Runs while the old storage and indices are still in place; on the first write there is
    // nothing to copy.
    peek(fresh, n);
    delete[] m_data;
    m_data = fresh;
    m_size = capacity + 1;
    m_read = 0;
    m_write = n;
}

void CRingBuf::write(const void* data, std::size_t n) {
    if (n == 0) return;
    if (free() < n) grow(used() + n);
    const char* in = static_cast<const char*>(data);
    const std::size_t first = std::min(n, m_size - m_write);
    std::memcpy(m_data + m_write, in, first);
    if (first < n) std::memcpy(m_data, in + first, n - first);
    m_write = (m_write + n) % m_size;
}

std::size_t CRingBuf::peek(void* out, std::size_t n) const {
    n = std::min(n, used());
    if (n == 0) return 0;
    char* dst = static_cast<char*>(out);
    const std::size_t first = std::min(n, m_size - m_read);
    std::memcpy(dst, m_data + m_read, first);
    if (first < n) std::memcpy(dst + first, m_data, n - first);
    return n;
}

std::size_t CRingBuf::read(void* out, std::size_t n) {
    n = peek(out, n);
    drop(n);
    return n;
}

void CRingBuf::drop(std::size_t n) {
    n = std::min(n, used());
    if (n) m_read = (m_read + n) % m_size;
}

void CRingBuf::clear() { m_read = m_write = 0; }

const char* CRingBuf::front(std::size_t* contiguous) const {
    *contiguous = m_write >= m_read ? m_write - m_read : m_size - m_read;
    return m_data ? m_data + m_read : nullptr;
}
