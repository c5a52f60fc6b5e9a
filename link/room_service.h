#pragma once
// RoomService: the one room-level entry point to the chat link. Owns the link (created with its
// thread on first use, alive until the process ends), turns its status codes into statusSignal
// with a display name, and passes every room packet on through packetSignal.
// Both signals are emitted on the link thread: slots must not touch widgets.

#include "core/sigslot.h"
#include "core/xsignals.h"
#include "link/link_types.h"

#include <string>
#include <vector>

namespace talk {
namespace net {
class WebLink;
}
}  // namespace talk

class RoomService : public talk::net::ILinkCallback, public sigslot::has_slots {
public:
    static RoomService* instance();

    // Any thread.
    void ConnectTo(const char* host, int port);
    void Disconnect();
    bool IsConnected() const;
    // Sends 0x0200/1 with {"cid": channelId, "roomId": roomId}.
    void JoinRoom(int roomId, int channelId);
    void SendUids(int sid, int cid, const std::vector<int>& uids);
    void SendUid(int sid, int cid, int uid);
    void RequestUserCount();
    void RequestFollowInfo(int uid);

    // The display name of a status code (UTF-8); empty for unknown codes.
    static std::string StatusName(int code);

    /// Emitted on the link thread with (code, display name).
    xsignals::signal<void(int, const std::string&)> statusSignal;
    /// Emitted on the link thread with (sid, cid, packet); the one receiver (the room feed) owns
    /// the packet.
    xsignals::signal<void(int, int, netpacket::PacketBase*)> packetSignal;

    talk::net::WebLink* link() { return m_link; }

    // The program is ending: the link thread stops and the connection closes, before main
    // returns and static objects the thread uses are destroyed. Nothing is received afterwards.
    void Shutdown();

    /// Runs on the link thread.
    void OnConnectChange(int code) override;
    /// Runs on the link thread.
    void OnPacket(int sid, int cid, netpacket::PacketBase* packet) override;

private:
    RoomService();
    ~RoomService() override;

    talk::net::WebLink* m_link;
};
