/*
 * Converts bytes to and from standard Base32, with each five bytes becoming eight characters and
 * decoding accepting only capitals and the digits 2 to 7.
 */
#include "core/codec/base32.h"

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
}

std::string Base32Encode(const unsigned char* data, std::size_t length) {
    std::string out;
    out.reserve((length + 4) / 5 * 8);
    for (std::size_t i = 0; i < length; i += 5) {
        const std::size_t n = length - i < 5 ? length - i : 5;
        unsigned long long block = 0;
        // Packs up to five bytes big-endian into 40 bits and zero-fills a short tail. For the
        // single byte 0x66, the block is 0x66 shifted left by 32, the two characters are M and Y,
        // and six '=' follow.
        for (std::size_t k = 0; k < 5; ++k) block = (block << 8) | (k < n ? data[i + k] : 0);
        // 5 bytes give 8 characters; fewer bytes give 2, 4, 5 or 7 characters and padding.
        static const int kChars[] = {0, 2, 4, 5, 7, 8};
        for (int c = 0; c < 8; ++c) {
            out += c < kChars[n] ? kAlphabet[(block >> (35 - 5 * c)) & 31] : '=';
        }
    }
    return out;
}

bool Base32Decode(const std::string& text, std::string* bytes) {
    bytes->clear();
    unsigned int buffer = 0;
    int bits = 0;
    for (char ch : text) {
        // Decoding stops at the first '=', so padding and anything after it are ignored.
        // Lower-case letters fail.
        if (ch == '=') break;
        int v;
        if (ch >= 'A' && ch <= 'Z')
            v = ch - 'A';
        else if (ch >= '2' && ch <= '7')
            v = ch - '2' + 26;
        else
            return false;
        buffer = (buffer << 5) | static_cast<unsigned>(v);
        bits += 5;
        if (bits >= 8) {
            // Only the low bits of buffer are used. Fewer than eight bits left at the end are
            // padding and are dropped.
            bits -= 8;
            bytes->push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return true;
}
