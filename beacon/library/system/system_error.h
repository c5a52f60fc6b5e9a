#pragma once
// The library's one error object. Raised where a system resource the library cannot do without
// (a wake-up event) is refused; the exported entry points stop it and refuse the call.

#include <stdexcept>
#include <string>

class SystemError : public std::runtime_error {
public:
    explicit SystemError(const std::string& message) : std::runtime_error(message) {}
};

// Writes "library/system:<line>: error(<code>): <text>" to standard error, flushes it, then
// throws a SystemError carrying the same message. The line and code identify the failure.
[[noreturn]] void RaiseSystemError(int line, int code, const char* text);

// The failures the library knows.
constexpr int kEventCreateLine = 238;
constexpr int kEventCreateCode = 10001;
