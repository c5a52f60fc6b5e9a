/*
 * Reverses the two network encodings for the receiving side. DecodeSignedQuery picks c, ts, sig
 * and data out of a query string and checks their shapes. It recomputes the CRC signature from the
 * data as sent, and only then undoes the URL-safe swap, the Base64 and the RC4. DecodeLegacyBody
 * strips "content=", undoes the Base32 and the outer RC4, and splits the envelope at its commas.
 * It then rebuilds the seed from t2 and the inner length, deciphers, and compares the MD5 digest.
 * Both write their output only on success and report the first failure as a short text.
 */
#include "beacon/report_decode.h"

#include "beacon/report_codec.h"
#include "core/codec/base32.h"

#include <cstdlib>
#include <vector>

namespace beacon {

namespace {

// Lets each check fail in one statement; error may be null.
bool fail(std::string* error, const char* text) {
    if (error) *error = text;
    return false;
}

bool allDigits(const std::string& s, std::size_t maxLength) {
    if (s.empty() || s.size() > maxLength) return false;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return false;
    }
    return true;
}

// Keeps empty pieces: "a,,b" gives three parts and "" gives one empty part, so every stray
// separator changes the count.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

bool DecodeSignedQuery(const std::string& target, const std::string& reportKey, DecodedQuery* out,
                       std::string* error) {
    const std::size_t q = target.find('?');
    if (q == std::string::npos) return fail(error, "no query");
    bool haveC = false, haveTs = false, haveSig = false, haveData = false;
    std::string sigText, data;
    DecodedQuery d;
    // Pairs without "=" are ignored and a repeated key keeps its last value; values are taken as
    // they are, with no percent-decoding.
    for (const std::string& pair : split(target.substr(q + 1), '&')) {
        const std::size_t eq = pair.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = pair.substr(0, eq);
        const std::string value = pair.substr(eq + 1);
        if (key == "c")
            d.channel = value, haveC = true;
        else if (key == "ts")
            d.ts = value, haveTs = true;
        else if (key == "sig")
            sigText = value, haveSig = true;
        else if (key == "data")
            data = value, haveData = true;
    }
    if (!haveC || !haveTs || !haveSig || !haveData) return fail(error, "missing field");
    // allDigits alone would accept a shorter text, so the exact length of 14 is checked as well.
    if (d.ts.size() != 14 || !allDigits(d.ts, 14)) return fail(error, "bad ts");
    const bool negative = !sigText.empty() && sigText[0] == '-';
    // Allows up to ten digits after an optional minus, which strtoll reads without overflow; the
    // range check then refuses, for example, 9999999999.
    if (!allDigits(negative ? sigText.substr(1) : sigText, 10)) return fail(error, "bad sig");
    const long long sig = std::strtoll(sigText.c_str(), nullptr, 10);
    if (sig < INT32_MIN || sig > INT32_MAX) return fail(error, "bad sig");
    d.sig = static_cast<std::int32_t>(sig);
    // The signature is checked over the URL-safe data text exactly as received, before any
    // decoding.
    if (SignedQuerySig(d.ts, data, reportKey) != d.sig) return fail(error, "signature mismatch");
    std::string standard = data;
    for (char& ch : standard) {
        if (ch == '-')
            ch = '+';
        else if (ch == '_')
            ch = '/';
    }
    std::string cipher;
    if (!Base64Decode(standard, &cipher)) return fail(error, "bad data");
    d.text = Rc4Apply(reportKey, cipher);
    *out = std::move(d);
    return true;
}

bool DecodeLegacyBody(const std::string& body, const std::string& legacyKey, DecodedLegacy* out,
                      std::string* error) {
    static const std::string kPrefix = "content=";
    if (body.compare(0, kPrefix.size(), kPrefix) != 0) return fail(error, "no content=");
    std::string cipher;
    if (!Base32Decode(body.substr(kPrefix.size()), &cipher)) return fail(error, "bad base32");
    // Base64 text and a hex digest never hold a comma, so a well-formed envelope splits into
    // exactly three parts.
    const std::vector<std::string> parts = split(Rc4Apply(legacyKey, cipher), ',');
    if (parts.size() != 3) return fail(error, "bad envelope");
    if (!allDigits(parts[1], 10)) return fail(error, "bad time");
    const unsigned long long t2 = std::strtoull(parts[1].c_str(), nullptr, 10);
    if (t2 > UINT32_MAX) return fail(error, "bad time");
    std::string inner;
    if (!Base64Decode(parts[0], &inner)) return fail(error, "bad inner");
    // The seed uses the deciphered length, which equals the original text length because RC4 keeps
    // the length.
    const std::string seed = LegacySeed(static_cast<std::uint32_t>(t2), legacyKey, inner.size());
    const std::string text = Rc4Apply(seed, inner);
    if (Md5Hex(text + seed) != parts[2]) return fail(error, "digest mismatch");
    // out is written only after every check has passed.
    out->time = static_cast<std::uint32_t>(t2);
    out->text = text;
    return true;
}

}  // namespace beacon
