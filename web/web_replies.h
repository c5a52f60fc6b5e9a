#pragma once
// The platform's JSON answers and the decisions taken on them, as pure functions. NetworkProxy's
// reply handlers are these plus the state they change. Bodies are UTF-8 byte strings.

#include <map>
#include <optional>
#include <string>
#include <vector>

// The program's own version, against which update answers are compared.
inline constexpr const char* kOwnVersion = "1.2.0";

struct GiftRecord {
    int saleId = 0;
    std::string name;
    std::string iconUrl;
    int price = 0;
    int goldIngotBag = 0;
};

using GiftCatalogue = std::map<int, GiftRecord>;

// The version list: the "url" of the first element whose "name" is exactly "game_gift_config".
// The walk stops at that element even when it has no "url" (then nothing is found).
std::optional<std::string> CatalogueUrlFromVersionList(const std::string& body);

// The gift catalogue: every element of "conf" stored under its "saleid" (0 when missing; a sale
// id seen again replaces the earlier record). False when the body is not JSON.
bool ParseGiftCatalogue(const std::string& body, GiftCatalogue* catalogue);

struct VersionAnswer {
    bool needed = false;
    std::string version;
};
// The update check: nothing unless the body parses, "code" is 0 and "version" is there.
std::optional<VersionAnswer> ParseVersionCheck(const std::string& body);

// Byte-wise comparison as a standard string comparison does it: 1.10.0 is not newer than 1.2.0.
bool IsNewerVersion(const std::string& offered, const std::string& own = kOwnVersion);

// The user lookup: "uinfo"."uid" when it is there and is a 32-bit integer.
std::optional<int> UidFromUserLookup(const std::string& body);

// The chat-server lookup: every element of "data" that is a non-empty text, in the answer's
// order (the order to try them in); empty when "data" is missing or names none.
std::vector<std::string> ServersFromLookup(const std::string& body);

struct HostPort {
    std::string host;
    int port = 0;
};
// host = the text before the first ":", port = the leading digits after it (0 when none). A text
// without ":" is all host, and its own leading digits are the port.
HostPort SplitHostPort(const std::string& text);

// Leading decimal digits with an optional sign; 0 when there are none. Saturates at the int range.
int LenientNumber(const std::string& text);
