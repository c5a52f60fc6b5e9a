#include "log/console_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

bool ConsoleTrace(const char* format, ...) {
    char line[1025];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, 1024, format, args);
    va_end(args);
    std::size_t len = n < 0 ? 0 : (n > 1023 ? 1023 : static_cast<std::size_t>(n));
    line[len++] = '\n';
    // One write per line, under the stream's own lock, so lines from threads never interleave.
    flockfile(stdout);
    std::fwrite(line, 1, len, stdout);
    std::fflush(stdout);
    funlockfile(stdout);
    return true;
}
