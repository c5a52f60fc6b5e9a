/*
 * Keeps one process-wide FileLog that LogOpen opens and LogWrite formats into. FileLog guards one
 * raw file descriptor with one mutex, and each line goes out as a single write of time prefix,
 * text and CR LF. Until open succeeds, writeW returns without writing, so earlier LogWrite calls
 * are dropped.
 */
#include "log/file_log.h"

#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileLog::~FileLog() {
    if (m_fd >= 0) ::close(m_fd);
}

void FileLog::open(const QString& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd >= 0) return;
    const QByteArray native = path.toLocal8Bit();
    // No O_APPEND or O_TRUNC here: the size check below decides whether to keep the old content
    // and write after it or to empty the file first.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxKeptSize) {
        ::lseek(fd, 0, SEEK_END);
    } else if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
}

bool FileLog::isOpen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fd >= 0;
}

void FileLog::writeW(int level, bool flush, const QString& text) {
    if (level < kMinLevel) return;
    const QDateTime now = QDateTime::currentDateTime();  // read before the lock
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd < 0) return;
    QString line = LogLinePrefix(now);
    // Cut in UTF-16 units, so a long text loses its tail before CR LF is added.
    line += text.left(kMaxMessageUnits);
    line += QStringLiteral("\r\n");
    const QByteArray bytes = line.toUtf8();
    // A failed write also skips the sync; nothing is retried or reported.
    if (::write(m_fd, bytes.constData(), static_cast<size_t>(bytes.size())) < 0) return;
    if (flush) ::fdatasync(m_fd);
}

QString LogLinePrefix(const QDateTime& t) {
    const QDate d = t.date();
    const QTime tm = t.time();
    return QString::asprintf("[%4d-%02d-%02d %02d:%02d:%02d.%03d] ", d.year(), d.month(), d.day(),
                             tm.hour(), tm.minute(), tm.second(), tm.msec());
}

namespace {
FileLog& processLog() {
    static FileLog log;
    return log;
}

// Cuts a UTF-8 text that was cut at a byte limit back to its last whole character.
int wholeUtf8Length(const char* s, int len) {
    int i = len;
    int back = 0;
    // Steps back over at most four trailing continuation bytes (10xxxxxx). Example: a buffer
    // ending in E4 B8, the first two bytes of a three-byte character, gives back 1, lead E4 and
    // need 2, so the result drops both bytes.
    while (i > 0 && back < 4 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80) {
        --i;
        ++back;
    }
    if (i == 0) return len;
    const unsigned char lead = static_cast<unsigned char>(s[i - 1]);
    const int need = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    return need > back ? i - 1 : len;
}
}  // namespace

void LogOpen(const QString& path) { processLog().open(path); }

void LogWrite(const char* format, ...) {
    char buf[1024] = {};
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    // vsnprintf returns the length it wanted, so n above 1023 means the text was cut at 1,023
    // bytes, possibly inside a character; level 3 equals kMinLevel, so the line always passes the
    // level check.
    const int len = n < 0 ? 0 : (n > 1023 ? wholeUtf8Length(buf, 1023) : n);
    processLog().writeW(3, true, QString::fromUtf8(buf, len));
}
