/*
 * Accepts the two report uploads, a signed GET /query and a legacy POST /. Each is logged raw,
 * then decoded, and answered with code 0 or 1. The beacon decoders do the decoding, with keys
 * taken from the deployment config. IsReportServiceRequest names the same two method and path
 * pairs, which lets the HTTP service's credential check pass them through.
 */
#include "sim/report_services.h"

#include "beacon/report_decode.h"
#include "core/deploy_config.h"
#include "sim/sim_log.h"

#include <httplib.h>

namespace {

// Report texts come from outside: keep each on one log line.
std::string oneLine(const std::string& text, std::size_t limit) {
    std::string out;
    // Keeps `limit` bytes and appends "..." when more were cut; control bytes become '?'.
    for (const char c : text.substr(0, limit)) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7F) ? '?' : c;
    }
    if (text.size() > limit) out += "...";
    return out;
}

// A parameter of the raw query, as sent: the parsed parameters lose the "=" padding of Base64.
std::string rawParam(const std::string& target, const std::string& key) {
    const auto q = target.find('?');
    if (q == std::string::npos) return std::string();
    std::size_t start = q + 1;
    // After a trailing '&', start equals target.size(); the empty part matches no nonempty key,
    // and start then moves past the end, which ends the loop.
    while (start <= target.size()) {
        std::size_t end = target.find('&', start);
        if (end == std::string::npos) end = target.size();
        const std::string part = target.substr(start, end - start);
        const auto eq = part.find('=');
        // The first parameter with exactly that name wins, and its value is returned still
        // percent-encoded. A name with no '=' gives an empty string.
        if (part.substr(0, eq) == key)
            return eq == std::string::npos ? std::string() : part.substr(eq + 1);
        start = end + 1;
    }
    return std::string();
}

// The library does not look at the answer; the code tells a person with curl what happened.
void answer(httplib::Response& res, bool accepted) {
    res.set_content(accepted ? "{\"code\":0}" : "{\"code\":1}", "application/json");
}

}  // namespace

bool IsReportServiceRequest(const std::string& method, const std::string& path) {
    return (method == "GET" && path == "/query") || (method == "POST" && path == "/");
}

void RegisterReportServices(httplib::Server& server) {
    server.Get("/query", [](const httplib::Request& req, httplib::Response& res) {
        // subtype=core is labelled stats-core; any other or missing subtype is logged as user-log.
        const char* service = rawParam(req.target, "subtype") == "core" ? "stats-core" : "user-log";
        SimLog("report %s c=%s ts=%s sig=%s data=%s", service,
               oneLine(rawParam(req.target, "c"), 64).c_str(),
               oneLine(rawParam(req.target, "ts"), 32).c_str(),
               oneLine(rawParam(req.target, "sig"), 32).c_str(),
               oneLine(rawParam(req.target, "data"), 1200).c_str());
        beacon::DecodedQuery query;
        std::string error;
        // The raw target, not the parsed parameters: the signature covers the data as sent.
        const bool ok = beacon::DecodeSignedQuery(req.target, Deploy().report_key, &query, &error);
        if (ok) {
            SimLog("report %s decoded c=%s ts=%s text=%s", service,
                   oneLine(query.channel, 64).c_str(), query.ts.c_str(),
                   oneLine(query.text, 1500).c_str());
        } else {
            SimLog("report %s refused: %s", service, error.c_str());
        }
        answer(res, ok);
    });
    server.Post("/", [](const httplib::Request& req, httplib::Response& res) {
        SimLog("report legacy %zu bytes: %s", req.body.size(), oneLine(req.body, 1500).c_str());
        beacon::DecodedLegacy legacy;
        std::string error;
        // The legacy decoder takes the body as received, with its own key from the deployment
        // config.
        const bool ok = beacon::DecodeLegacyBody(req.body, Deploy().legacy_key, &legacy, &error);
        if (ok) {
            SimLog("report legacy decoded t=%u text=%s", legacy.time,
                   oneLine(legacy.text, 1500).c_str());
        } else {
            SimLog("report legacy refused: %s", error.c_str());
        }
        answer(res, ok);
    });
}
