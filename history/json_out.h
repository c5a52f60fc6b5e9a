#pragma once
// JSON text for bytes from the room: a quoted string, valid UTF-8 passed through, quotes,
// backslashes and control characters (NUL included) escaped, and each byte of an invalid UTF-8
// sequence written as U+FFFD (JSON text must be UTF-8).

#include <string>

void AppendJsonString(std::string* out, const std::string& bytes);
