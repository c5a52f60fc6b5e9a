#pragma once
// The three report encodings and their building blocks, byte for byte:
//  - the hand-off from the program to the library: RC4 under a key derived from the time, plus a
//    byte sum of the plain text;
//  - the signed query the library sends for every report;
//  - the legacy POST body for reports to the statistics-core service.
// Free of Qt; shared by the library, the program and the simulator.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace beacon {

constexpr std::size_t kHandoffKeyLength = 33;
// A signed query URL is cut at this many characters.
constexpr std::size_t kMaxQueryUrlLength = 102399;

// RC4 of `bytes` under `key`; an empty key leaves the bytes unchanged.
std::string Rc4Apply(const std::string& key, const std::string& bytes);
// RFC 4648 Base64, standard alphabet, "=" padding, no line breaks.
std::string Base64Encode(const std::string& bytes);
// Accepts the standard alphabet only; padding optional. False on any other character.
bool Base64Decode(const std::string& text, std::string* bytes);
// CRC-32 of IEEE 802.3 as zlib computes it.
std::uint32_t Crc32(const std::string& bytes);
// MD5 as 32 lower-case hex digits.
std::string Md5Hex(const std::string& bytes);
// Unsigned decimal digits.
std::string Decimal(std::uint64_t n);

// The hand-off key: the base text (made 33 bytes long) with its last four bytes replaced by the
// four bytes of t, high first, each masked to 7 bits.
std::string HandoffKey(const std::string& base, std::uint32_t t);
// The sum of the bytes as unsigned values, modulo 2^32.
std::uint32_t ByteSum(const char* data, std::size_t length);
inline std::uint32_t ByteSum(const std::string& s) { return ByteSum(s.data(), s.size()); }

// "%Y%m%d%H%M%S" of `when` in local time.
std::string LocalTimestamp(std::time_t when);
// data = Base64(RC4(report key, text)) with "+" -> "-" and "/" -> "_", padding kept.
std::string SignedQueryData(const std::string& text, const std::string& reportKey);
// CRC-32 of ts + data + report key as a signed 32-bit number.
std::int32_t SignedQuerySig(const std::string& ts, const std::string& data,
                            const std::string& reportKey);
// The service URL with "?c=..&ts=..&sig=..&data=.." (or "&c=..." when it already holds "?"),
// cut at kMaxQueryUrlLength characters.
std::string SignedQueryUrl(const std::string& serviceUrl, const std::string& channel,
                           const std::string& text, const std::string& reportKey,
                           const std::string& ts);

// seed = decimal(t2) + legacy key + decimal(text length).
std::string LegacySeed(std::uint32_t t2, const std::string& legacyKey, std::size_t textLength);
// "content=" + Base32(RC4(legacy key, Base64(RC4(seed, text)) + "," + t2 + "," +
// MD5hex(text+seed))).
std::string LegacyBody(const std::string& text, const std::string& legacyKey, std::uint32_t t2);

}  // namespace beacon
