#include "web/room_service_requests.h"

#include "link/room_service.h"
#include "web/network_proxy.h"

void RoomServiceRequests::ConnectTo(const std::string& host, int port) {
    m_service->ConnectTo(host.c_str(), port);
}
void RoomServiceRequests::SendUid(int sid, int cid, int uid) { m_service->SendUid(sid, cid, uid); }
void RoomServiceRequests::SendUids(int sid, int cid, const std::vector<int>& uids) {
    m_service->SendUids(sid, cid, uids);
}
void RoomServiceRequests::RequestUserCount() { m_service->RequestUserCount(); }
void RoomServiceRequests::RequestFollowInfo(int uid) { m_service->RequestFollowInfo(uid); }
void RoomServiceRequests::JoinRoom(int roomId, int channelId) {
    m_service->JoinRoom(roomId, channelId);
}

NetworkProxy* NetworkProxy::Instance() {
    // Created on the window thread before any worker exists; destroyed at process exit, which
    // stops its threads with bounded waits.
    static RoomServiceRequests requests(RoomService::instance());
    static NetworkProxy proxy(WebServiceConfig::FromDeploy(), &requests);
    static const bool wired = [] {
        RoomService::instance()->statusSignal.connect(&proxy, &NetworkProxy::OnLinkStatus);
        proxy.EnqueueStartupRequests();
        return true;
    }();
    (void)wired;
    return &proxy;
}
