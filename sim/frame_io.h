#pragma once
// qxsim packs and reads its frames with the link's own frame code (link/frame.h); this is the
// one shorthand it adds.

#include "link/frame.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The message behind the length prefix: head (flags 0) followed by the body.
inline std::string PackFrame(std::uint16_t sid, std::uint16_t cid, const std::string& body) {
    return talk::AssembleFrame(talk::HeadFrame(sid, cid), body.data(), body.size());
}
inline std::string PackFrame(std::uint16_t sid, std::uint16_t cid, const char* body,
                             std::size_t size) {
    return talk::AssembleFrame(talk::HeadFrame(sid, cid), body, size);
}
