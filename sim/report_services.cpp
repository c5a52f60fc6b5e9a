#include "sim/report_services.h"

#include "sim/sim_log.h"

#include <httplib.h>

namespace {

// Report texts come from outside: keep each on one log line.
std::string oneLine(const std::string& text, std::size_t limit) {
    std::string out;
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
    while (start <= target.size()) {
        std::size_t end = target.find('&', start);
        if (end == std::string::npos) end = target.size();
        const std::string part = target.substr(start, end - start);
        const auto eq = part.find('=');
        if (part.substr(0, eq) == key)
            return eq == std::string::npos ? std::string() : part.substr(eq + 1);
        start = end + 1;
    }
    return std::string();
}

}  // namespace

bool IsReportServiceRequest(const std::string& method, const std::string& path) {
    return (method == "GET" && path == "/query") || (method == "POST" && path == "/");
}

void RegisterReportServices(httplib::Server& server) {
    server.Get("/query", [](const httplib::Request& req, httplib::Response& res) {
        const bool core = rawParam(req.target, "subtype") == "core";
        SimLog("report %s c=%s ts=%s sig=%s data=%s", core ? "stats-core" : "user-log",
               oneLine(rawParam(req.target, "c"), 64).c_str(),
               oneLine(rawParam(req.target, "ts"), 32).c_str(),
               oneLine(rawParam(req.target, "sig"), 32).c_str(),
               oneLine(rawParam(req.target, "data"), 1200).c_str());
        res.set_content("{\"code\":0}", "application/json");
    });
    server.Post("/", [](const httplib::Request& req, httplib::Response& res) {
        SimLog("report legacy %zu bytes: %s", req.body.size(), oneLine(req.body, 1500).c_str());
        res.set_content("{\"code\":0}", "application/json");
    });
}
