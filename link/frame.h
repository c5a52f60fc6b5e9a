#pragma once
// One chat-link message on the wire, before the stream cipher:
//   length (4, LE, counts itself) | sid (2) | cid (2) | flags (4) | body
// The client's CTcpClient writes and strips the length; these helpers serve code that handles
// whole messages itself (a server, tests, tools).

#include "link/pack.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace talk {

constexpr std::size_t kLengthPrefixSize = 4;
// The largest length prefix we accept from a peer. Anything above is treated like a prefix
// below 4: the connection is closed, instead of buffering without end for a message that a
// hostile or broken server may never finish.
constexpr std::uint32_t kMaxMessageLength = 16u * 1024u * 1024u;

// head + body, without the length prefix (what CTcpClient::send takes). Throws CPacketError.
void AssembleFrame(const HeadFrame& head, const Marshallable& body, sox::FrameBuffer& out);
std::string AssembleFrame(const HeadFrame& head, const void* body, std::size_t n);

// The frame with its length prefix in front. Bodies of `compressThreshold` bytes or more are
// compressed and flagged, as the client does for its requests (0 turns that off).
std::string BuildMessage(std::uint16_t sid, std::uint16_t cid, const std::string& body,
                         std::size_t compressThreshold = 0);

// Takes the next whole message off the front of a byte stream.
// Returns 1 with `payload` (sid onward) filled, 0 when the message is not complete yet, -1 when
// the length prefix is invalid (below 4 or above kMaxMessageLength).
int TakeMessage(std::string& stream, std::string& payload);

// Reads the head of a payload. False when fewer than 8 bytes are there.
bool ReadHead(const char* payload, std::size_t n, HeadFrame& head);

}  // namespace talk
