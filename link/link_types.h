#pragma once
// The commands posted to the link thread, and the interface the link reports to.

#include <memory>
#include <string>

namespace netpacket {
class PacketBase;
}

namespace talk {
namespace net {

struct ConnectParam {
    ConnectParam(std::string host, int port) : host(std::move(host)), port(port) {}
    std::string host;
    int port = 0;
};

// Owned by the command queue until the link thread has carried it out.
struct Command {
    enum Type { kConnect = 1, kDisconnect = 2 };
    int type = kConnect;
    std::unique_ptr<ConnectParam> param;  // null for a disconnect
};

class ILinkCallback {
public:
    virtual ~ILinkCallback() = default;
    /// Runs on the link thread.
    virtual void OnConnectChange(int code) = 0;
    /// Runs on the link thread. The packet now belongs to the callee.
    virtual void OnPacket(int sid, int cid, netpacket::PacketBase* packet) = 0;
};

}  // namespace net
}  // namespace talk
