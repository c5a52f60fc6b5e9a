#pragma once
// The program's side of libBeacon.so: loads the library on first use (again at every report
// while it is missing), and hands each report text over under the time-derived hand-off
// encoding. Nothing here is ever unloaded or released. Called on the window thread; the calls
// are serialised by a lock all the same.

#include "beacon/query_object.h"
#include "log/console_trace.h"

#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class ReportBridge {
public:
    // The library files tried in order; the first that loads is kept.
    explicit ReportBridge(std::vector<std::string> libraryFiles);
    // The program's bridge: libBeacon.so from the program folder, then by the normal search order.
    static ReportBridge& Instance();

    enum LoadResult { kLoaded = 0, kNoLibrary = -100, kNoExport = -200, kNoObject = -300 };
    // 0 once the query object is known. A failed load writes "Error to load libBeacon.so".
    int LoadReporter();

    // Enciphers `text` for the hand-off and passes it to the library's Report; the result of
    // Report is not used (the library's refusals are ignored).
    void SendReport(const std::string& name, const std::string& url, const std::string& text,
                    int wait);
    // To the user-log service, channel "STAT".
    void ReportUserLog(const std::string& text);
    // Formats into the 102,400-byte report buffer, appends " version=1.2.0" and sends the text
    // to the statistics-core service. -10000 when the buffer cannot be had, else 0.
    int ReportCore(const char* name, const char* format, ...) QX_PRINTF_FORMAT(3, 4);

    // The text ReportCore sends: at most kReportBufferSize - 1 bytes, the version suffix always
    // whole at its end. False when the buffer cannot be had.
    static bool FormatCoreText(std::string* text, const char* format, va_list args)
        QX_PRINTF_FORMAT(2, 0);

    static constexpr std::size_t kReportBufferSize = 102400;
    static constexpr int kNoBuffer = -10000;

private:
    int loadLocked();

    std::mutex m_mutex;
    std::vector<std::string> m_libraryFiles;
    void* m_handle = nullptr;
    CreateQueryObjectFn m_create = nullptr;
    const BeaconQueryObject* m_object = nullptr;
};

// The program's version text, carried by every report.
const char* ProgramVersionText();
