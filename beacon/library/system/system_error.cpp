/*
 * Formats the failure as one line and prints and flushes it to standard error before throwing, so
 * the message is seen even if the exception is caught and dropped.
 */
#include "beacon/library/system/system_error.h"

#include <cstdio>

void RaiseSystemError(int line, int code, const char* text) {
    char message[512];
    std::snprintf(message, sizeof(message), "%s:%d: error(%d): %s", "library/system", line, code,
                  text);
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
    throw SystemError(message);
}
