// The page server's request reader: any bytes from a socket, fed whole and in pieces as they may
// arrive, then the query and the resume id the server reads from a parsed request.
#include "pagefeed/event_ring.h"
#include "pagefeed/http_request.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    static EventRing ring(8, 4, 1);
    if (ring.size() == 0)
        for (int i = 0; i < 12; ++i) ring.add("x");

    // As the server does: append what arrived, at most kMaxRequestHead bytes, and look again.
    QByteArray buffer;
    for (int at = 0; at < bytes.size() && buffer.size() < kMaxRequestHead; at += 97) {
        buffer += bytes.mid(at, 97).left(kMaxRequestHead - buffer.size());
        HttpRequest request;
        const HeadParse result = ParseRequestHead(buffer, request);
        if (result == HeadParse::Incomplete) continue;
        if (result == HeadParse::Done) {
            // What the router relies on: a path from the root, free of control bytes.
            if (!request.path.startsWith('/')) std::abort();
            for (char c : request.path)
                if (static_cast<unsigned char>(c) < 0x20) std::abort();
            QueryValue(request.query, "last");
            const ResumePlan plan = ring.resumeFrom(request.lastEventId);
            if (plan.events.size() > ring.size()) std::abort();
        }
        break;
    }
    return 0;
}
