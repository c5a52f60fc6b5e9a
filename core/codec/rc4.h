#pragma once
// RC4 stream cipher. One state per direction of a link; also used by the report encodings.
// Free of Qt: libBeacon.so links it.

#include <cstddef>
#include <cstdint>

class Rc4 {
public:
    Rc4() = default;
    Rc4(const std::uint8_t* key, std::size_t keyLength) { setKey(key, keyLength); }
    // Key schedule; a key of length 0 leaves the cipher unkeyed.
    void setKey(const std::uint8_t* key, std::size_t keyLength);
    bool isKeyed() const { return m_keyed; }
    // XORs the key stream into data in place (encipher and decipher are the same operation).
    void process(std::uint8_t* data, std::size_t length);
    void process(const std::uint8_t* in, std::uint8_t* out, std::size_t length);

private:
    std::uint8_t m_s[256] = {};
    std::uint8_t m_i = 0;
    std::uint8_t m_j = 0;
    bool m_keyed = false;
};
