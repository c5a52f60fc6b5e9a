#include "link/room_service.h"

#include "link/frame_ids.h"
#include "link/web_link.h"
#include "log/console_trace.h"
#include "netpacket/packet_base.h"

RoomService* RoomService::instance() {
    // Lives until the process ends, with its link and the link's thread.
    static RoomService* service = new RoomService;
    return service;
}

RoomService::RoomService() : m_link(new talk::net::WebLink(this)) {}

RoomService::~RoomService() {
    disconnect_all();
    delete m_link;
}

std::string RoomService::StatusName(int code) {
    switch (code) {
        case kLinkConnected:
            return "连接成功";
        case kLinkClosed:
            return "连接正常断开";
        case kLinkLost:
            return "连接异常成功";
        case kLinkConnectFailed:
            return "连接失败";
        case kLinkNoKey:
            return "获取签名失败";
        case kLinkJoined:
            return "登录成功";
        case kLinkJoinRefused:
            return "登录失败";
        default:
            return std::string();
    }
}

void RoomService::Shutdown() { m_link->Shutdown(); }

void RoomService::ConnectTo(const char* host, int port) { m_link->ConnectTo(host, port); }

void RoomService::Disconnect() { m_link->Close(); }

bool RoomService::IsConnected() const { return m_link->IsConnected(); }

void RoomService::JoinRoom(int roomId, int channelId) {
    // The map packs in key order, so "cid" goes before "roomId".
    m_link->SendMap(frame::kSidChannel, frame::kCidJoinRoom,
                    {{"roomId", roomId}, {"cid", channelId}});
}

void RoomService::SendUids(int sid, int cid, const std::vector<int>& uids) {
    m_link->SendUids(sid, cid, uids);
}

void RoomService::SendUid(int sid, int cid, int uid) { m_link->SendUid(sid, cid, uid); }

void RoomService::RequestUserCount() { m_link->RequestUserCount(); }

void RoomService::RequestFollowInfo(int uid) { m_link->RequestFollowInfo(uid); }

void RoomService::OnConnectChange(int code) {
    const std::string name = StatusName(code);
    statusSignal(code, name);
    ConsoleTrace("[RoomService] OnConnectChange %d %s", code, name.c_str());
}

void RoomService::OnPacket(int sid, int cid, netpacket::PacketBase* packet) {
    // The receiver owns the packet; with nobody listening it would be lost, so free it here.
    // (Signals are called, not emit()-ed: Qt defines emit as a macro.)
    if (packetSignal.connection_count() == 0) {
        delete packet;
        return;
    }
    packetSignal(sid, cid, packet);
}
