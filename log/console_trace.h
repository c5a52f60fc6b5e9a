#pragma once
// The console trace: one untimed printf-style line per call on standard output. The network
// code writes its "[net] ", "[WebLink] ", "[RoomService] " and "[download] " lines here.
// Any thread may call it; each line is written whole.

#if defined(__GNUC__)
#define QX_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define QX_PRINTF_FORMAT(fmt, args)
#endif

// Formats at most 1,023 characters (a longer result is cut there), then prints it and "\n".
bool ConsoleTrace(const char* format, ...) QX_PRINTF_FORMAT(1, 2);
