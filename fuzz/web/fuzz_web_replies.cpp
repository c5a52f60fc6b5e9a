// Every JSON answer handler of the web services on the same arbitrary body: the version list, the
// gift catalogue, the update check, the user lookup, the chat-server lookup and the address split
// of what the lookup returns. Nothing crashes, and the answers keep their promises.

#include "web/web_replies.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);

    (void)CatalogueUrlFromVersionList(body);

    GiftCatalogue catalogue;
    if (ParseGiftCatalogue(body, &catalogue)) {
        for (const auto& [saleId, gift] : catalogue)
            if (gift.saleId != saleId) std::abort();
    }

    if (const auto answer = ParseVersionCheck(body)) (void)IsNewerVersion(answer->version);
    (void)IsNewerVersion(body);

    (void)UidFromUserLookup(body);

    for (const std::string& server : ServersFromLookup(body)) {
        if (server.empty()) std::abort();
        const HostPort hp = SplitHostPort(server);
        if (hp.host.size() > server.size()) std::abort();
    }
    const HostPort hp = SplitHostPort(body);
    if (hp.host.size() > body.size()) std::abort();
    (void)LenientNumber(body);
    return 0;
}
