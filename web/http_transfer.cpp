#include "web/http_transfer.h"

#include <curl/curl.h>
#include <mutex>

namespace {

struct TransferState {
    const TransferSink* sink;
    const std::atomic<bool>* stop;
    long long maxBytes;
    long long received = 0;
};

size_t writeBlock(char* data, size_t size, size_t count, void* userData) {
    auto* state = static_cast<TransferState*>(userData);
    const size_t bytes = size * count;
    state->received += static_cast<long long>(bytes);
    if (state->received > state->maxBytes) return 0;  // libcurl reports a write error
    if (!(*state->sink)(data, bytes)) return 0;
    return bytes;
}

int progress(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* state = static_cast<TransferState*>(userData);
    return (state->stop && state->stop->load()) ? 1 : 0;
}

// Runs the transfer in short polls rather than with curl_easy_perform, whose idle wake-ups
// are about a second apart: a stop request must end a hanging transfer well within the owner's
// bounded wait.
CURLcode perform(CURL* curl, const std::atomic<bool>* stop) {
    CURLM* multi = curl_multi_init();
    if (!multi) return CURLE_OUT_OF_MEMORY;
    curl_multi_add_handle(multi, curl);
    CURLcode result = CURLE_OK;
    bool done = false;
    while (!done) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE) {
                result = msg->data.result;
                done = true;
            }
        }
        if (done || running == 0) break;
        if (stop && stop->load()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, 50, nullptr);
    }
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return result;
}

}  // namespace

void EnsureCurlGlobalInit() {
    static std::once_flag once;
    // Never cleaned up: another thread may still be in a transfer while the process exits.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int HttpGet(const std::string& url, const TransferSink& sink, const TransferOptions& options,
            const std::atomic<bool>* stop) {
    EnsureCurlGlobalInit();
    CURL* curl = curl_easy_init();
    if (!curl) return CURLE_FAILED_INIT;

    TransferState state{&sink, stop, options.maxBytes};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBlock);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    // Verbose output stays off: it would print the basic credentials.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    if (!options.credentials.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERPWD, options.credentials.c_str());
    }
    // URLs come from server answers too (the catalogue, icons, portraits): nothing but http(s).
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedLimitBytes);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.lowSpeedTimeSeconds);
    // Several threads transfer at once; signals would reach the wrong one.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);

    const CURLcode result = perform(curl, stop);
    curl_easy_cleanup(curl);
    return static_cast<int>(result);
}
