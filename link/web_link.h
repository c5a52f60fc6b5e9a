#pragma once
// talk::net::WebLink: the chat-link protocol over TcpLinkBase. Opens the connection, asks for
// the link key and turns RC4 on, joins with the device token, sends a heartbeat every 3,000
// ticks, sends requests with msgpack bodies (compressed from 1,024 bytes) and turns the server's
// frames into room packets for its callback. OnConnectChange reports a LinkStatus.

#include "link/frame_ids.h"
#include "link/tcp_link_base.h"
#include "link/variant.h"

#include <cstdint>
#include <memory>
#include <msgpack.hpp>
#include <string>
#include <vector>

namespace talk {
namespace net {

class WebLink : public TcpLinkBase {
public:
    static constexpr std::uint32_t kHeartbeatTicks = 3000;
    static constexpr std::size_t kCompressFrom = 1024;

    // With startThread false the caller drives the link with Tick().
    explicit WebLink(ILinkCallback* callback, bool startThread = true);
    ~WebLink() override;

    // Any thread.
    virtual void ConnectTo(const char* host, int port);
    virtual void SendMap(int sid, int cid, const VariantMap& body);
    virtual bool IsConnected() const;
    virtual void Close();
    virtual void SendUids(int sid, int cid, const std::vector<int>& uids);
    virtual void SendUid(int sid, int cid, int uid);
    virtual void RequestUserCount();
    virtual void RequestFollowInfo(int uid);

    // Sends an already packed msgpack body (empty: a frame without a body). Any thread.
    void SendBody(int sid, int cid, const std::string& packedBody);

    void OnTimer() override;
    void HandleConnectCommand(const Command& command) override;
    void OnConnect(bool ok) override;
    void OnDisconnect(int reason) override;
    void OnRecv(const char* data, int length) override;

private:
    void report(int status);
    void handleKeyReply(const msgpack::object& body);
    void handleJoinReply(const msgpack::object& body);
};

}  // namespace net
}  // namespace talk
