/*
 * Loads the reporting library lazily and forwards enciphered report texts to its query object.
 * Each sending entry point goes through SendReport. SendReport enciphers outside the lock, then
 * under the lock loads the library if needed and calls Report. The handle, the export and the
 * object are each kept once found, so a failed load is tried again at the next report.
 */
#include "reporting/report_bridge.h"

#include "beacon/report_codec.h"
#include "core/deploy_config.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <dlfcn.h>
#include <memory>
#include <new>
#include <unistd.h>

namespace {

std::string programFolder() {
    char path[4096];
    // readlink adds no terminator, so the length n is used and one byte is kept spare. Example:
    // /a/b/prog gives /a/b/.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return std::string();
    std::string folder(path, static_cast<std::size_t>(n));
    const std::size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

}  // namespace

const char* ProgramVersionText() { return QX_VERSION_TEXT; }

ReportBridge::ReportBridge(std::vector<std::string> libraryFiles)
    : m_libraryFiles(std::move(libraryFiles)) {}

ReportBridge& ReportBridge::Instance() {
    // Lives until the process ends: the library is never unloaded.
    static ReportBridge* bridge =
        new ReportBridge({programFolder() + BEACON_LIBRARY_FILE, BEACON_LIBRARY_FILE});
    return *bridge;
}

int ReportBridge::LoadReporter() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return loadLocked();
}

int ReportBridge::loadLocked() {
    // Each step resumes where an earlier failed call stopped: library, then export, then object.
    if (m_object) return kLoaded;
    if (!m_handle) {
        for (const std::string& file : m_libraryFiles) {
            m_handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (m_handle) break;
        }
        if (!m_handle) {
            ConsoleTrace("Error to load %s", BEACON_LIBRARY_FILE);
            return kNoLibrary;
        }
    }
    if (!m_create) {
        m_create = reinterpret_cast<CreateQueryObjectFn>(dlsym(m_handle, BEACON_EXPORT_NAME));
        if (!m_create) return kNoExport;
    }
    m_object = m_create();
    return m_object ? kLoaded : kNoObject;
}

void ReportBridge::SendReport(const std::string& name, const std::string& url,
                              const std::string& text, int wait) {
    // Texts longer than INT_MAX are dropped, because Report takes the length as an int.
    if (text.size() > static_cast<std::size_t>(INT_MAX)) return;
    // The same second t goes into the key and is passed to Report.
    const auto t = static_cast<std::uint32_t>(std::time(nullptr));
    std::string cipher;
    try {
        cipher = beacon::Rc4Apply(beacon::HandoffKey(Deploy().handoff_base, t), text);
    } catch (const std::bad_alloc&) {
        return;
    }
    // The checksum is taken over the plain text, not the cipher.
    const std::uint32_t checksum = beacon::ByteSum(text);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (loadLocked() != kLoaded) return;
    m_object->Report(name.c_str(), url.c_str(), cipher.data(), static_cast<int>(cipher.size()), t,
                     checksum, wait);
}

void ReportBridge::ReportUserLog(const std::string& text) {
    SendReport("STAT", Deploy().userLogUrl(), text, 0);
}

bool ReportBridge::FormatCoreText(std::string* text, const char* format, va_list args) {
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kReportBufferSize]);
    if (!buffer) return false;
    // The formatted part is cut so that the version suffix still fits the buffer.
    const std::string suffix = std::string(" version=") + ProgramVersionText();
    // Example: with a 14-byte suffix, vsnprintf may write at most 102,385 characters plus the
    // terminator. Adding the suffix gives 102,399 bytes, which is kReportBufferSize - 1.
    const int n = std::vsnprintf(buffer.get(), kReportBufferSize - suffix.size(), format, args);
    // On an encoding error vsnprintf returns a negative value. The text then becomes the suffix
    // alone.
    if (n < 0) buffer[0] = '\0';
    *text = buffer.get();
    *text += suffix;
    return true;
}

int ReportBridge::ReportCore(const char* name, const char* format, ...) {
    std::string text;
    va_list args;
    va_start(args, format);
    const bool ok = FormatCoreText(&text, format, args);
    va_end(args);
    // Nothing is sent when the buffer could not be allocated.
    if (!ok) return kNoBuffer;
    SendReport(name, Deploy().statsCoreUrl(), text, 0);
    return 0;
}
