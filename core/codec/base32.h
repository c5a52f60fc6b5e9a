#pragma once
// Base32 with the standard alphabet A-Z, 2-7 and "=" padding. Free of Qt: libBeacon.so links it.

#include <string>

std::string Base32Encode(const unsigned char* data, std::size_t length);
inline std::string Base32Encode(const std::string& bytes) {
    return Base32Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}
// Decodes padded or unpadded text; returns false on a character outside the alphabet.
bool Base32Decode(const std::string& text, std::string* bytes);
