#pragma once
// The file log: time-stamped UTF-8 lines ending in CR LF in "qxassistant.log" in the logs folder
// (core/log_folder.h). Only a handful of milestones and layout failures go here. Any thread may
// write; one lock keeps lines whole. When the file cannot be opened the log is off for the run.

#include "log/console_trace.h"

#include <QDateTime>
#include <QString>

#include <mutex>

class FileLog {
public:
    static constexpr qint64 kMaxKeptSize = 4194304;  // a larger file starts afresh at open
    static constexpr int kMinLevel = 3;
    static constexpr int kMaxMessageUnits = 511999;  // the wide format buffer, less its terminator

    FileLog() = default;
    ~FileLog();
    FileLog(const FileLog&) = delete;
    FileLog& operator=(const FileLog&) = delete;

    // Acts only while the log is off: a second call after a successful open does nothing.
    void open(const QString& path);
    bool isOpen() const;
    // Writes prefix + text + CR LF in one write; flushes it to disk when asked.
    void writeW(int level, bool flush, const QString& text);

private:
    mutable std::mutex m_mutex;
    int m_fd = -1;
};

// "[%4d-%02d-%02d %02d:%02d:%02d.%03d] " for the given local time.
QString LogLinePrefix(const QDateTime& localTime);

// The process's file log.
void LogOpen(const QString& path);
// printf-style, at most 1,023 characters; written with level 3 and flushed. The formatted text is
// written as it is: a percent sign in it is not read as a directive again.
void LogWrite(const char* format, ...) QX_PRINTF_FORMAT(1, 2);
