/*
 * Keeps an RC4 permutation and two indexes. setKey resets them and runs the key schedule, and each
 * process call continues the key stream where the last one stopped.
 */
#include "core/codec/rc4.h"

#include <utility>

void Rc4::setKey(const std::uint8_t* key, std::size_t keyLength) {
    m_i = m_j = 0;
    m_keyed = keyLength > 0;
    for (int k = 0; k < 256; ++k) m_s[k] = static_cast<std::uint8_t>(k);
    // An empty key leaves the identity permutation in place and isKeyed false.
    if (!m_keyed) return;
    std::uint8_t j = 0;
    for (int k = 0; k < 256; ++k) {
        j = static_cast<std::uint8_t>(j + m_s[k] + key[k % keyLength]);
        std::swap(m_s[k], m_s[j]);
    }
}

void Rc4::process(const std::uint8_t* in, std::uint8_t* out, std::size_t length) {
    std::uint8_t i = m_i, j = m_j;
    for (std::size_t n = 0; n < length; ++n) {
        i = static_cast<std::uint8_t>(i + 1);
        j = static_cast<std::uint8_t>(j + m_s[i]);
        std::swap(m_s[i], m_s[j]);
        out[n] = in[n] ^ m_s[static_cast<std::uint8_t>(m_s[i] + m_s[j])];
    }
    m_i = i;
    m_j = j;
}

// Each byte is read before its output is written, so in-place use works.
void Rc4::process(std::uint8_t* data, std::size_t length) { process(data, data, length); }
