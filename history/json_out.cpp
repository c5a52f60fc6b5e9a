/*
 * Turns arbitrary bytes into a quoted JSON string. AppendJsonString copies or escapes ASCII bytes
 * itself; from a byte of 0x80 up, validSequence decides whether a whole UTF-8 sequence is copied
 * or a single byte is replaced.
 */
#include "history/json_out.h"

#include <cstdio>

namespace {
// Length of the valid UTF-8 sequence starting at `i`, or 0.
std::size_t validSequence(const std::string& s, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    unsigned int min = 0;
    unsigned int cp = 0;
    // C0 and C1 could only start overlong two-byte forms, and bytes above F4 would go past
    // U+10FFFF, so none of them start a sequence.
    if (c >= 0xC2 && c <= 0xDF)
        n = 2, min = 0x80, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, min = 0x800, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, min = 0x10000, cp = c & 0x07;
    else
        return 0;
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800) and surrogates (ED A0 80 decodes
    // to 0xD800).
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}
}  // namespace

void AppendJsonString(std::string* out, const std::string& s) {
    out->push_back('"');
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
                case '"':
                    *out += "\\\"";
                    break;
                case '\\':
                    *out += "\\\\";
                    break;
                case '\n':
                    *out += "\\n";
                    break;
                case '\r':
                    *out += "\\r";
                    break;
                case '\t':
                    *out += "\\t";
                    break;
                default:
                    if (c < 0x20 || c == 0x7F) {
                        char esc[8];
                        std::snprintf(esc, sizeof(esc), "\\u%04x", c);
                        *out += esc;
                    } else {
                        out->push_back(static_cast<char>(c));
                    }
            }
            ++i;
            continue;
        }
        const std::size_t n = validSequence(s, i);
        if (n == 0) {
            *out += "\xEF\xBF\xBD";
            // Only one byte is consumed, so each continuation byte that follows gets its own
            // replacement.
            ++i;
        } else {
            out->append(s, i, n);
            i += n;
        }
    }
    out->push_back('"');
}
