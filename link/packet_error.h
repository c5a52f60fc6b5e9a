#pragma once
// The marshalling layer's one exception. The receive path catches it and drops the frame.

#include <exception>

namespace talk {

class CPacketError : public std::exception {
public:
    // `message` must outlive the exception: every thrower passes a string literal.
    explicit CPacketError(const char* message) : m_message(message) {}
    const char* what() const noexcept override { return m_message; }

private:
    const char* m_message;
};

}  // namespace talk
