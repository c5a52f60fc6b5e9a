// libBeacon.so: the one export, the entry points of its table, and what happens at load and
// unload. Every other symbol of the library is hidden.

#include "beacon/library/system/critical_section.h"
#include "beacon/library/system/system_error.h"
#include "beacon/query_object.h"
#include "beacon/report_codec.h"
#include "beacon/report_sender.h"
#include "core/deploy_config.h"
#include "core/log_folder.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Library-wide state, created at load and destroyed at unload.
struct Library {
    std::atomic<bool> enabled{true};
    std::string handoffBase;
    std::string reportKey;
    std::string statsCoreUrl;
    CriticalSection queryLock;
    std::unique_ptr<beacon::HttpReport> query;  // created on the first signed query
    std::unique_ptr<beacon::ReportNetOld> legacy;
};

Library* g_library = nullptr;

// Nothing uses the data behind the reserved pointers; they only have to point somewhere.
const char kReservedData[2] = {0, 0};

bool SetEnabled(int mode) {
    g_library->enabled = mode == 1;
    return g_library->enabled;
}

// Queues the signed query; false when the path does not take it.
bool sendSignedQuery(const char* name, const char* url, const std::string& text, bool wait) {
    Library& lib = *g_library;
    if (!lib.enabled) return false;
    try {
        const std::string query = beacon::SignedQueryUrl(
            url, name, text, lib.reportKey, beacon::LocalTimestamp(std::time(nullptr)));
        beacon::HttpReport* sender = nullptr;
        {
            CriticalSectionScoped guard(lib.queryLock);
            if (!lib.query) lib.query = std::make_unique<beacon::HttpReport>();
            sender = lib.query.get();
        }
        return sender->ReportSend(query, wait);
    } catch (const SystemError&) {
        return false;  // already written to standard error
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void sendLegacy(const std::string& text, bool wait) {
    try {
        g_library->legacy->ReportSend(text, wait);
    } catch (const SystemError&) {
    } catch (const std::bad_alloc&) {
    }
}

// name and url: NUL-terminated; data: `length` bytes under the hand-off encoding for `time`;
// checksum: the byte sum of the plain text; wait: non-zero for a bounded wait until sent.
int Report(const char* name, const char* url, const char* data, int length, std::uint32_t time,
           std::uint32_t checksum, int wait) {
    if (!name || !url || length < 0 || (!data && length > 0)) return -3;
    std::string text;
    try {
        text.assign(data ? data : "", static_cast<std::size_t>(length));
        text = beacon::Rc4Apply(beacon::HandoffKey(g_library->handoffBase, time), text);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (beacon::ByteSum(text) != checksum) return -2;
    for (char& ch : text) {
        if (ch == '\n' || ch == '\r') ch = ' ';
    }
    const bool queued = sendSignedQuery(name, url, text, wait != 0);
    if (g_library->statsCoreUrl == url) sendLegacy(text, wait != 0);
    return queued ? 0 : -3;
}

void Finish() {
    Library& lib = *g_library;
    {
        CriticalSectionScoped guard(lib.queryLock);
        if (lib.query) lib.query->WaitFinish();
    }
    lib.legacy->WaitFinish();
}

const BeaconQueryObject kQueryObject = {
    "StatLog", 0, &SetEnabled, kReservedData, kReservedData + 1, &Report, 0, 0, &Finish,
};

// The library keeps a "logs" folder where the program keeps its own: beside the executable, or
// in the user's state folder when the program folder cannot be written.
void prepareLogFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return;
    std::string folder(path, static_cast<std::size_t>(n));
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return;
    folder.resize(slash);
    PrepareLogFolder(folder.empty() ? std::string("/") : folder);
}

__attribute__((constructor)) void onLoad() {
    const DeployConfig& deploy = Deploy();
    g_library = new Library;
    g_library->handoffBase = deploy.handoff_base;
    g_library->reportKey = deploy.report_key;
    g_library->statsCoreUrl = deploy.statsCoreUrl();
    g_library->legacy =
        std::make_unique<beacon::ReportNetOld>(deploy.legacyUrl(), deploy.legacy_key);
    prepareLogFolder();
}

// The legacy sender stops first, then the query sender; both stops are bounded.
__attribute__((destructor)) void onUnload() {
    if (!g_library) return;
    g_library->legacy.reset();
    g_library->query.reset();
    delete g_library;
    g_library = nullptr;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const BeaconQueryObject* CreateQueryObject() {
    return &kQueryObject;
}
