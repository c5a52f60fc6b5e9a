#pragma once
// Deeply nested texts for the tests that prove every reader of outside text bounds its nesting.

#include <string>

namespace nested {

// The depths every reader is tried with: within the bound, at it, just past it, and far past it
// (a million levels is a 1 MB text, well under the chat link's frame cap).
constexpr int kDepths[] = {63, 64, 65, 10000, 1000000};

// "[[...]]" nested `depth` levels.
inline std::string JsonArrays(int depth) {
    return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']');
}

// {"a":{"a":...{}}} nested `depth` levels.
inline std::string JsonObjects(int depth) {
    std::string text;
    text.reserve(std::size_t(depth) * 6);
    for (int i = 1; i < depth; ++i) text += "{\"a\":";
    text += "{}";
    text.append(std::size_t(depth - 1), '}');
    return text;
}

// A JSON object holding `members` (text like "\"k\":1") and a value under "deep" that brings the
// whole text to `depth` levels of nesting.
inline std::string JsonObjectWithDeepMember(const std::string& members, int depth,
                                            bool arrays = false) {
    const int inner = depth - 1;
    return "{" + members + ",\"deep\":" + (arrays ? JsonArrays(inner) : JsonObjects(inner)) + "}";
}

// <open><open>...</close></close>: `depth` elements, each opened by `open` and closed by `close`.
inline std::string Repeated(const std::string& open, const std::string& close, int depth) {
    std::string text;
    text.reserve(std::size_t(depth) * (open.size() + close.size()));
    for (int i = 0; i < depth; ++i) text += open;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

}  // namespace nested
