#pragma once
// The one place qxsim packs and reads the head of a chat-link frame (sid, cid, flags, all
// little-endian) and inflates a compressed request body. The length prefix and the cipher
// belong to the connection (chat_connection.h).

#include <cstddef>
#include <cstdint>
#include <string>

struct FrameHead {
    std::uint16_t sid = 0;
    std::uint16_t cid = 0;
    std::uint32_t flags = 0;
};

constexpr std::size_t kFrameHeadSize = 8;
constexpr std::uint32_t kCompressedBodyFlag = 0x20000;

// The message behind the length prefix: head (flags 0) followed by the body.
std::string PackFrame(std::uint16_t sid, std::uint16_t cid, const std::string& body);

// Reads the head from the start of a message; false when it holds fewer than 8 bytes.
bool ReadFrameHead(const std::string& message, FrameHead* head);

// A compressed body is the uncompressed length (4 bytes, little-endian) and a zlib stream.
// Inflates it when that length is at most `limit`; false when it is larger or malformed.
bool InflateBody(const char* data, std::size_t size, std::size_t limit, std::string* out);
