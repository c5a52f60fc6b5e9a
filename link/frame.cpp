/*
 * Turns a head and body into a frame, puts the 4-byte length prefix in front for a whole message,
 * and splits such messages off a received stream. BuildMessage goes through AssembleFrame, and
 * TakeMessage's payload is what ReadHead expects.
 */
#include "link/frame.h"

#include "link/compress_buffer.h"

namespace talk {

void AssembleFrame(const HeadFrame& head, const Marshallable& body, sox::FrameBuffer& out) {
    // Binding at offset 0 empties out first, so the frame always starts at byte 0.
    Pack packer(out);
    head.marshal(packer);
    body.marshal(packer);
}

std::string AssembleFrame(const HeadFrame& head, const void* body, std::size_t n) {
    sox::FrameBuffer buffer;
    AssembleFrame(head, Rawmable(body, n), buffer);
    return std::string(buffer.data(), buffer.size());
}

std::string BuildMessage(std::uint16_t sid, std::uint16_t cid, const std::string& body,
                         std::size_t compressThreshold) {
    HeadFrame head(sid, cid);
    std::string frame;
    if (compressThreshold && body.size() >= compressThreshold) {
        CompressBuffer compressed;
        // A zlib failure yields an empty string, not an uncompressed message.
        if (!compressed.compress(body.data(), body.size())) return {};
        head.setCompressed();
        frame = AssembleFrame(head, compressed.compressedData(), compressed.totalLength());
    } else {
        frame = AssembleFrame(head, body.data(), body.size());
    }
    // The prefix counts itself: an 18-byte frame gives length 22, written as 16 00 00 00.
    const std::uint32_t length = static_cast<std::uint32_t>(frame.size() + kLengthPrefixSize);
    std::string message;
    message.reserve(length);
    for (int shift = 0; shift < 32; shift += 8)
        message.push_back(static_cast<char>(length >> shift));
    message += frame;
    return message;
}

int TakeMessage(std::string& stream, std::string& payload) {
    if (stream.size() < kLengthPrefixSize) return 0;
    Unpack reader(stream.data(), stream.size());
    const std::uint32_t length = reader.pop_uint32();
    if (length < kLengthPrefixSize || length > kMaxMessageLength) return -1;
    // Incomplete: the stream is left untouched, so the caller can append more bytes and call
    // again.
    if (stream.size() < length) return 0;
    payload.assign(stream, kLengthPrefixSize, length - kLengthPrefixSize);
    stream.erase(0, length);
    return 1;
}

bool ReadHead(const char* payload, std::size_t n, HeadFrame& head) {
    if (n < HeadFrame::kSize) return false;
    head.unmarshal(Unpack(payload, n));
    return true;
}

}  // namespace talk
