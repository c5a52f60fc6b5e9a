#pragma once
// The receiving side of the report encodings: what the statistics services do with a signed
// query or a legacy body. The simulator logs what these return; the tests check round trips.
// Error texts never contain a key.

#include <cstdint>
#include <string>

namespace beacon {

struct DecodedQuery {
    std::string channel;  // "c"
    std::string ts;       // fourteen digits
    std::int32_t sig = 0;
    std::string text;  // the report text, deciphered
};

// `target` is a request target or URL holding "?...c=..&ts=..&sig=..&data=..". Checks the
// signature against the report key, then deciphers the data.
bool DecodeSignedQuery(const std::string& target, const std::string& reportKey, DecodedQuery* out,
                       std::string* error);

struct DecodedLegacy {
    std::uint32_t time = 0;  // t2, the sender's Unix time
    std::string text;
};

// `body` is the POST body "content=...". Deciphers the envelope with the legacy key, the inner
// part with the seed, and checks the MD5 digest.
bool DecodeLegacyBody(const std::string& body, const std::string& legacyKey, DecodedLegacy* out,
                      std::string* error);

}  // namespace beacon
