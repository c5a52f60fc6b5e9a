/*
 * Turns the platform's JSON replies into plain values and splits host:port text. Every parser
 * first calls parse(), which turns away text that JsonTextReadable refuses before rapidjson sees
 * it. Members are then read only through member(), text() and integer(), so a missing member or
 * one of the wrong type becomes null, empty text or 0 and never fails the read. Each function
 * answers from its arguments alone and keeps no state.
 */
#include "web/web_replies.h"

#include "core/json_guard.h"

#include <climits>
#include <cstring>
#include <rapidjson/document.h>

namespace {

using rapidjson::Document;
using rapidjson::Value;

bool parse(const std::string& body, Document* doc) {
    if (!JsonTextReadable(body.data(), body.size())) return false;
    doc->Parse(body.data(), body.size());
    return !doc->HasParseError();
}

// Members are only looked up on objects: rapidjson asserts on any other value.
const Value* member(const Value& object, const char* name) {
    if (!object.IsObject()) return nullptr;
    const auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// A string member with another type reads as empty text.
std::string text(const Value* v) {
    return (v && v->IsString()) ? std::string(v->GetString(), v->GetStringLength()) : std::string();
}

int integer(const Value* v) { return (v && v->IsInt()) ? v->GetInt() : 0; }

}  // namespace

std::optional<std::string> CatalogueUrlFromVersionList(const std::string& body) {
    Document doc;
    if (!parse(body, &doc)) return std::nullopt;
    const Value* data = member(doc, "data");
    if (!data || !data->IsArray()) return std::nullopt;
    for (const Value& element : data->GetArray()) {
        const Value* name = member(element, "name");
        if (!name) continue;
        if (text(name) != "game_gift_config") continue;
        const Value* url = member(element, "url");
        if (!url) return std::nullopt;
        // A "url" that is not a string answers an empty string, not nullopt.
        return text(url);
    }
    return std::nullopt;
}

bool ParseGiftCatalogue(const std::string& body, GiftCatalogue* catalogue) {
    Document doc;
    if (!parse(body, &doc)) return false;
    const Value* conf = member(doc, "conf");
    // A parsed body without a "conf" array counts as an empty catalogue: the answer is true and
    // the catalogue is left as it was.
    if (!conf || !conf->IsArray()) return true;
    for (const Value& element : conf->GetArray()) {
        if (!element.IsObject()) continue;
        // Records are merged into what the catalogue already holds; nothing is cleared, so sale
        // ids from an earlier load that this body lacks stay.
        GiftRecord gift;
        gift.saleId = integer(member(element, "saleid"));
        gift.name = text(member(element, "name"));
        gift.iconUrl = text(member(element, "icon"));
        gift.price = integer(member(element, "price"));
        gift.goldIngotBag = integer(member(element, "goldingot_bag"));
        (*catalogue)[gift.saleId] = gift;
    }
    return true;
}

std::optional<VersionAnswer> ParseVersionCheck(const std::string& body) {
    Document doc;
    if (!parse(body, &doc)) return std::nullopt;
    const Value* code = member(doc, "code");
    // "code" must be an integer 0; a 0.0 read as a double fails IsInt and the answer is nothing.
    if (!code || !code->IsInt() || code->GetInt() != 0) return std::nullopt;
    const Value* version = member(doc, "version");
    if (!version) return std::nullopt;
    VersionAnswer answer;
    answer.version = text(version);
    // A "version" that is not a string reads as empty text, and "" is never newer than the own
    // version.
    answer.needed = IsNewerVersion(answer.version);
    return answer;
}

bool IsNewerVersion(const std::string& offered, const std::string& own) {
    // Example: "1.2.0a" against "1.2.0" is newer, because the shared prefix is equal and the
    // offered text is longer.
    return offered.compare(own) > 0;
}

std::optional<int> UidFromUserLookup(const std::string& body) {
    Document doc;
    if (!parse(body, &doc)) return std::nullopt;
    const Value* uinfo = member(doc, "uinfo");
    // When "uinfo" is not an object, member() gives null for "uid", so the answer is nothing.
    if (!uinfo) return std::nullopt;
    const Value* uid = member(*uinfo, "uid");
    // An id that is not a 32-bit integer would name some other account: treat it as missing.
    if (!uid || !uid->IsInt()) return std::nullopt;
    return uid->GetInt();
}

std::vector<std::string> ServersFromLookup(const std::string& body) {
    std::vector<std::string> servers;
    Document doc;
    if (!parse(body, &doc)) return servers;
    const Value* data = member(doc, "data");
    if (!data || !data->IsArray()) return servers;
    for (const Value& element : data->GetArray()) {
        // Elements that are not strings, numbers for example, read as empty text and are dropped.
        std::string address = text(&element);
        if (!address.empty()) servers.push_back(std::move(address));
    }
    return servers;
}

int LenientNumber(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    // The sign is taken only at position 0 and no space is skipped, so " 12" gives 0.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Holding the value at INT_MAX + 1 keeps the long long from overflowing and still lets a
        // negative text reach INT_MIN. Example: "-2147483648" gives INT_MIN, and "99999999999"
        // gives INT_MAX.
        if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

HostPort SplitHostPort(const std::string& text) {
    const std::size_t colon = text.find(':');
    // Example: "8080" gives host "8080" and port 8080, while "chat" gives host "chat" and port 0.
    if (colon == std::string::npos) return {text, LenientNumber(text)};
    // Only the first colon splits: "a:b:c" gives host "a", and the port text "b:c" gives 0.
    return {text.substr(0, colon), LenientNumber(text.substr(colon + 1))};
}
