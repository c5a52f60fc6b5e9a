/*
 * Builds each line in a local buffer and writes it under the stdout lock, so concurrent threads
 * never interleave lines.
 */
#include "sim/sim_log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <sys/time.h>

void SimLog(const char* format, ...) {
    char line[2048];
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    int used = std::snprintf(line, sizeof(line), "%02d:%02d:%02d.%03d ", local.tm_hour,
                             local.tm_min, local.tm_sec, static_cast<int>(now.tv_usec / 1000));
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line + used, 2000 - used, format, args);
    va_end(args);
    // vsnprintf returns the untruncated length. On overflow used becomes 1999, the end of the
    // written text, and the newline fills byte 1999: 2000 bytes in all.
    used += n < 0 ? 0 : (n >= 2000 - used ? 1999 - used : n);
    line[used++] = '\n';
    flockfile(stdout);
    std::fwrite(line, 1, static_cast<std::size_t>(used), stdout);
    std::fflush(stdout);
    funlockfile(stdout);
}
