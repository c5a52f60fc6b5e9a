#pragma once
// qxsim's log: one readable line per request or frame it receives, on standard output.
// Any thread may call it; each line is written and flushed whole, so a parent process that
// reads the pipe sees it at once. Credentials, the device token and the keys never go here.

#if defined(__GNUC__)
#define QX_SIM_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define QX_SIM_PRINTF(fmt, args)
#endif

// Prefixes the line with the wall-clock time (HH:MM:SS.mmm); cut at 2,000 bytes.
void SimLog(const char* format, ...) QX_SIM_PRINTF(1, 2);
