#pragma once
// One HTTP GET with libcurl, shared by the request worker, the icon thread and DownloadToFile.
// libcurl's global state is initialised once per process, before the first transfer.

#include <atomic>
#include <functional>
#include <string>

struct TransferOptions {
    // "name:password" for HTTP basic authentication; empty sends none.
    std::string credentials;
    // Without these a server that accepts the connection and never answers would hold the
    // worker, and every request queued behind it, forever.
    long connectTimeoutMs = 10000;
    long lowSpeedLimitBytes = 1;    // slower than this ...
    long lowSpeedTimeSeconds = 10;  // ... for this long ends the transfer (result 28)
    // A larger answer ends the transfer with result 23, so a hostile server cannot fill memory.
    long long maxBytes = 32LL * 1024 * 1024;
};

// Receives each block of the body; returns false to end the transfer.
using TransferSink = std::function<bool(const char* data, std::size_t size)>;

// Initialises libcurl's global state on the first call; later calls do nothing. Any thread.
void EnsureCurlGlobalInit();

// Fetches `url` over http or https only and feeds its body to `sink`. Returns libcurl's result
// code (0 success; the HTTP status is not looked at). `stop`, when given, is watched through the
// progress callback and ends the transfer promptly (result 42). Runs on the calling thread.
int HttpGet(const std::string& url, const TransferSink& sink, const TransferOptions& options,
            const std::atomic<bool>* stop = nullptr);
