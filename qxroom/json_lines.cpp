/*
 * Builds each output line by joining fixed keys and numbers as strings. Only text goes through
 * Qt's JSON writer. A status name is wrapped in a one-element array, written compactly and
 * stripped of its brackets. A packet's fields come from its own toJson.
 */
#include "qxroom/json_lines.h"

#include "netpacket/packet_base.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

namespace {
// A JSON string literal (with its quotes) for UTF-8 text; bad bytes become U+FFFD.
std::string jsonString(const std::string& utf8) {
    const QByteArray array = QJsonDocument(QJsonArray{QString::fromUtf8(utf8)})
                                 .toJson(QJsonDocument::Compact);  // ["..."]
    // Example: for the name ab the array is written as ["ab"], which is 6 bytes. mid(1, 4) keeps
    // "ab" together with its quotes.
    return array.mid(1, array.size() - 2).toStdString();
}
}  // namespace

std::string StatusLine(int code, const std::string& name) {
    return "{\"t\":\"status\",\"code\":" + std::to_string(code) + ",\"name\":" + jsonString(name) +
           "}";
}

std::string LinkLine(const char* state, int attempt, int retryMs) {
    return std::string("{\"t\":\"link\",\"state\":\"") + state +
           "\",\"attempt\":" + std::to_string(attempt) +
           ",\"retry_ms\":" + std::to_string(retryMs) + "}";
}

std::string GapLine(int seconds) {
    return "{\"t\":\"gap\",\"seconds\":" + std::to_string(seconds) + "}";
}

std::string PacketLine(int sid, int cid, const netpacket::PacketBase& packet) {
    // The packet's object is embedded as compact JSON, so the whole record stays on one line.
    const QByteArray fields = QJsonDocument(packet.toJson()).toJson(QJsonDocument::Compact);
    return "{\"t\":\"packet\",\"sid\":" + std::to_string(sid) + ",\"cid\":" + std::to_string(cid) +
           ",\"kind\":" + std::to_string(packet.GetType()) + ",\"packet\":" + fields.toStdString() +
           "}";
}
