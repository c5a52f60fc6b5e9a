#pragma once
// The JSON reader we use miscounts a number whose exponent is near the int limit
// ("1.5e-2147483639" with fraction digits wraps its power of ten and reads past a table), and
// such text can come from the servers. Texts are checked with this before they are parsed: a
// number whose exponent has more than five digits, which no double can honour anyway, makes the
// whole text unreadable, as any other malformed answer is.

#include <cstddef>

inline bool JsonExponentsReadable(const char* text, std::size_t length) {
    constexpr int kMaxExponentDigits = 5;
    bool inString = false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;  // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        // Outside strings an 'e' after a digit or point starts an exponent ("true" and "false"
        // have theirs after letters).
        if ((c != 'e' && c != 'E') || i == 0) continue;
        const char before = text[i - 1];
        if (!((before >= '0' && before <= '9') || before == '.')) continue;
        std::size_t j = i + 1;
        if (j < length && (text[j] == '+' || text[j] == '-')) ++j;
        int digits = 0;
        while (j < length && text[j] >= '0' && text[j] <= '9') {
            if (++digits > kMaxExponentDigits) return false;
            ++j;
        }
    }
    return true;
}
