#pragma once
// The link interfaces: commands posted to the link thread, the link itself, and what it reports to.

#include <memory>
#include <string>

namespace netpacket {
class PacketBase;
}

namespace talk {
namespace net {

class INetParam {
public:
    virtual ~INetParam() = default;
};

class ConnectParam : public INetParam {
public:
    ConnectParam(std::string host, int port) : host(std::move(host)), port(port) {}
    std::string host;
    int port = 0;
};

// Owned by the command queue until the link thread has carried it out.
struct Command {
    enum Type { kConnect = 1, kDisconnect = 2 };
    int type = kConnect;
    std::unique_ptr<INetParam> param;  // null for a disconnect
};

class ILink {
public:
    virtual ~ILink() = default;
    // Takes ownership of param.
    virtual bool Connect(INetParam* param) = 0;
    virtual void Disconnect() = 0;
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
