// The chat link's receive path on arbitrary server bytes: bytes -> (RC4) -> ring buffer ->
// messages -> frame head -> msgpack -> room packets, delivered as the link thread delivers them.
// Nothing may crash, leak or read out of bounds; every packet made must be whole enough to write
// itself out and to be read message by message.
//
// Input: byte 0 bit 0 turns the cipher on with the key in bytes 1-4; the rest arrives in chunks
// whose sizes come from byte 0's upper bits.

#include "link/tcp_client.h"
#include "link/web_link.h"
#include "netpacket/packet_base.h"
#include "netpacket/packet_public_chat.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

class Sink : public talk::net::ILinkCallback {
public:
    void OnConnectChange(int) override {}
    void OnPacket(int, int, netpacket::PacketBase* packet) override {
        std::unique_ptr<netpacket::PacketBase> owned(packet);
        (void)owned->toJson();
        if (auto* chat = dynamic_cast<netpacket::PacketPublicChat*>(packet)) {
            for (int i = 0; i <= chat->messageCount(); ++i) (void)chat->message(i);
        }
    }
};

}  // namespace

// The link writes a console line for every frame it drops; libFuzzer reports on standard error.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size < 1) return 0;
    static Sink sink;
    static talk::net::WebLink link(&sink, false);  // no thread; the key reply only re-keys
    const unsigned char mode = data[0];
    ++data;
    --size;

    CTcpClient client;
    if ((mode & 1) && size >= 4) {
        client.setKeys(data, 4);
        data += 4;
        size -= 4;
    }
    const std::size_t chunk = 1 + (std::size_t(mode >> 1) * 97);
    std::vector<char> area(65536);
    for (std::size_t at = 0; at < size; at += chunk) {
        client.acceptReceived(data + at, std::min(chunk, size - at));
        for (;;) {
            const int n = client.peek();
            if (n == 0 && client.dropEmptyMessage()) continue;
            if (n <= 0) {
                if (n < 0 && client.recv(nullptr, 0) != CTcpClient::kInvalidPrefix) std::abort();
                break;
            }
            if (n > int(area.size())) area.resize(std::size_t(n));
            const int got = client.recv(area.data(), area.size());
            if (got != n) std::abort();
            link.OnRecv(area.data(), got);
        }
    }
    return 0;
}
