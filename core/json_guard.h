#pragma once
// Every JSON text that comes from outside the program (chat packets' fields, the web services'
// answers, a usage event's extra text) passes this check before a JSON reader sees it. It guards
// against two faults of the reader we use:
// - it reads nested values recursively, so a text nested a few hundred thousand levels deep (a
//   1 MB chat frame is enough) overflows the stack of the thread that reads it;
// - it miscounts a number whose exponent is near the int limit ("1.5e-2147483639" with fraction
//   digits wraps its power of ten and reads past a table).
// A text nested deeper than kMaxJsonDepth, or with a number whose exponent has more than five
// digits (beyond what any double can hold), is unreadable and handled like any other malformed
// text. The check is one linear pass with no recursion; brackets and exponent-like text inside
// strings are left alone.

#include <cstddef>

constexpr int kMaxJsonDepth = 64;

inline bool JsonTextReadable(const char* text, std::size_t length) {
    constexpr int kMaxExponentDigits = 5;
    int depth = 0;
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
        switch (c) {
            case '"':
                inString = true;
                continue;
            case '[':
            case '{':
                if (++depth > kMaxJsonDepth) return false;
                continue;
            case ']':
            case '}':
                // Unbalanced closers make the text malformed; the reader refuses it.
                if (depth > 0) --depth;
                continue;
            case 'e':
            case 'E':
                break;
            default:
                continue;
        }
        // Outside strings an 'e' after a digit or point starts an exponent ("true" and "false"
        // have theirs after letters).
        if (i == 0) continue;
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
