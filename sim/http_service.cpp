/*
 * Serves the simulated platform HTTP API from one httplib server bound to 127.0.0.1. Gift icons
 * and portraits are drawn once in the constructor and served by list index. Every request first
 * passes a pre-routing hook: it applies the configured delay, lets the download page and the
 * report services through, and answers 401 to anything else that lacks the expected Basic
 * credentials. Callers bind, then start the serving thread; stop, which the destructor also runs,
 * ends the server and joins that thread. Answers that point at other resources build their URLs
 * from baseUrl, so those URLs carry the port that bind took.
 */
#include "sim/http_service.h"

#include "sim/accounts.h"
#include "sim/gift_catalogue.h"
#include "sim/json_text.h"
#include "sim/report_services.h"
#include "sim/sim_http_server.h"
#include "sim/sim_log.h"
#include "sim/sim_pictures.h"

#include <QByteArray>

#include <chrono>
#include <cstdlib>
#include <httplib.h>

namespace {

const char* kJson = "application/json; charset=utf-8";

// Request targets come from outside: keep the log line on one line and readable.
std::string printable(const std::string& text) {
    std::string out;
    for (const char c : text.substr(0, 300)) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7F) ? '?' : c;
    }
    if (text.size() > 300) out += "...";
    return out;
}

std::string errorJson(int code, const char* message) {
    JsonText json;
    json.beginObject().key("code").value(code).key("msg").value(message).endObject();
    return json.text();
}

// Compares without stopping at the first difference, so the time taken does not tell how much
// of a guessed password was right.
bool sameSecret(const std::string& a, const std::string& b) {
    // A length mismatch presets diff to 1, so a prefix of the secret never matches; the loop still
    // runs over the shorter length.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

long numberAt(const httplib::Request& req, std::size_t group) {
    // Returns 0 when the route pattern has no such capture group.
    if (req.matches.size() <= group) return 0;
    const std::string digits = req.matches[group].str();
    // More than nine digits gives -1, which matches no id and keeps strtol within a 32-bit long;
    // e.g. "1020" yields 1020, while "1234567890" yields -1.
    return digits.size() > 9 ? -1 : std::strtol(digits.c_str(), nullptr, 10);
}

}  // namespace

SimHttpService::SimHttpService(SimHttpConfig config)
    : m_config(std::move(config)), m_server(std::make_unique<SimHttpServer>()) {
    // Built once as "Basic " plus the Base64 of "name:password", so each request is compared as
    // one whole header string.
    m_expectedAuthorization =
        "Basic " + QByteArray::fromStdString(m_config.credentials).toBase64().toStdString();
    // Drawn once here; the icon and portrait routes then index these vectors by the same positions
    // as SimGifts() and SimAccounts().
    for (std::size_t i = 0; i < SimGifts().size(); ++i)
        m_giftIcons.push_back(DrawGiftIcon(static_cast<int>(i)));
    for (const SimAccount& a : SimAccounts()) m_portraits.push_back(DrawPortrait(a.cuteid));
    // Routes are registered before bind and start, so the server never runs without them.
    registerRoutes();
}

SimHttpService::~SimHttpService() { stop(); }

int SimHttpService::bind(int port) {
    if (port == 0) {
        // httplib picks a free port and returns it, or -1 on failure.
        m_port = m_server->bind_to_any_port("127.0.0.1");
    } else {
        // On success the requested port is stored; baseUrl reads m_port, so URLs are only
        // meaningful after a successful bind.
        m_port = m_server->bind_to_port("127.0.0.1", port) ? port : -1;
    }
    return m_port;
}

void SimHttpService::start() {
    // The thread captures this, so stop must join it before the object goes away; the destructor
    // does that.
    m_thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "qxsim-http");
        m_server->listen_after_bind();
    });
}

void SimHttpService::stop() {
    // Without start, or on a second call, the thread is not joinable and nothing happens.
    if (m_thread.joinable()) {
        // Stopping the server makes listen_after_bind return, so the join below can finish.
        m_server->stop();
        m_thread.join();
    }
}

std::string SimHttpService::baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

bool SimHttpService::authorized(const std::string& header) const {
    return sameSecret(header, m_expectedAuthorization);
}

void SimHttpService::registerRoutes() {
    httplib::Server& s = *m_server;

    // Runs on a server thread once the answer is written; the Authorization header stays out.
    s.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        SimLog("http %s %s -> %d (%zu bytes)", req.method.c_str(), printable(req.target).c_str(),
               res.status, res.body.size());
    });

    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        // A slow server: the request is read, the answer takes its time (one server thread
        // each, so requests wait side by side).
        if (m_config.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_config.delayMs));
        // The browser opens the download page and the reporting library sends no credentials.
        if (req.path == "/download" || IsReportServiceRequest(req.method, req.path))
            return httplib::Server::HandlerResponse::Unhandled;
        // The whole header must equal the expected value byte for byte; a missing header reads as
        // empty and fails.
        if (authorized(req.get_header_value("Authorization")))
            return httplib::Server::HandlerResponse::Unhandled;
        // Returning Handled ends routing here, so no route handler sees a request without
        // credentials.
        res.status = 401;
        res.set_header("WWW-Authenticate", "Basic realm=\"qx\"");
        res.set_content(errorJson(401, "unauthorized"), kJson);
        return httplib::Server::HandlerResponse::Handled;
    });

    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // Fills in a JSON body only when the handler left none. Routes that set their own 404
        // message keep it, while the icon and portrait routes, which set only a status, get "not
        // found".
        if (res.body.empty()) res.set_content(errorJson(res.status, "not found"), kJson);
    });

    // Each entry's URL points back at this server's own port through baseUrl.
    s.Get("/mshare/allversion", [this](const httplib::Request&, httplib::Response& res) {
        JsonText json;
        json.beginObject().key("code").value(0).key("data").beginArray();
        json.beginObject()
            .key("name")
            .value("game_gift_config")
            .key("version")
            .value(12)
            .key("url")
            .value(baseUrl() + "/mshare/game_gift_config.json")
            .endObject();
        json.beginObject()
            .key("name")
            .value("emoticon_config")
            .key("version")
            .value(3)
            .key("url")
            .value(baseUrl() + "/mshare/emoticon_config.json")
            .endObject();
        json.endArray().endObject();
        res.set_content(json.text(), kJson);
    });

    s.Get("/mshare/game_gift_config.json", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(GiftCatalogueJson(baseUrl()), kJson);
    });

    // The pattern admits only digits, so numberAt yields a non-negative number, or -1 past nine
    // digits; a sale id not in the list gets 404.
    s.Get(R"(/gift/icon/(\d+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
        const long saleId = numberAt(req, 1);
        const auto& gifts = SimGifts();
        for (std::size_t i = 0; i < gifts.size(); ++i) {
            if (gifts[i].saleId == saleId) {
                res.set_content(m_giftIcons[i], "image/png");
                return;
            }
        }
        res.status = 404;
    });

    s.Get("/client/subtitle", [this](const httplib::Request&, httplib::Response& res) {
        JsonText json;
        json.beginObject()
            .key("code")
            .value(0)
            .key("version")
            .value(m_config.offerVersion)
            .key("title")
            .value("QX直播弹幕助手")
            .endObject();
        res.set_content(json.text(), kJson);
    });

    // Answers only with ?format=json and a known cute id; every other case gets the same 404.
    s.Get(R"(/user/(\d+)/?)", [this](const httplib::Request& req, httplib::Response& res) {
        const SimAccount* a = FindAccountByCuteId(numberAt(req, 1));
        if (!a || req.get_param_value("format") != "json") {
            res.status = 404;
            res.set_content(errorJson(404, "no such user"), kJson);
            return;
        }
        JsonText json;
        json.beginObject().key("code").value(0).key("uinfo").beginObject();
        json.key("uid").value(a->uid).key("cuteid").value(a->cuteid);
        json.key("nickname").value(a->nickname).key("gender").value(a->gender);
        json.key("purl").value(baseUrl() + "/portrait/" + std::to_string(a->cuteid) + ".png");
        json.endObject().endObject();
        res.set_content(json.text(), kJson);
    });

    s.Get("/mlbs/getmoblink", [this](const httplib::Request&, httplib::Response& res) {
        JsonText json;
        json.beginObject().key("code").value(0).key("data").beginArray();
        // With a dead port configured, it is listed ahead of the real chat port, so a client
        // trying entries in order meets a refused connection first.
        if (m_config.deadPort > 0) json.value("127.0.0.1:" + std::to_string(m_config.deadPort));
        json.value("127.0.0.1:" + std::to_string(m_config.chatPort));
        json.endArray().endObject();
        res.set_content(json.text(), kJson);
    });

    s.Get(R"(/portrait/(\d+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
        const long cuteid = numberAt(req, 1);
        const auto& accounts = SimAccounts();
        for (std::size_t i = 0; i < accounts.size(); ++i) {
            if (accounts[i].cuteid == cuteid) {
                res.set_content(m_portraits[i], "image/png");
                return;
            }
        }
        res.status = 404;
    });

    // Reachable without credentials, because the pre-routing hook lets /download through.
    s.Get("/download", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>QX直播弹幕助手 下载"
            "</title></head><body><h1>QX直播弹幕助手</h1><p>最新版本 " +
                m_config.offerVersion +
                "</p><p>This is the platform simulator's download page.</p></body></html>",
            "text/html; charset=utf-8");
    });

    // The pre-routing hook lets these routes through because IsReportServiceRequest matches the
    // same method and path pairs.
    RegisterReportServices(s);
}
