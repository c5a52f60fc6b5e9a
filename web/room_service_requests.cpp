/*
 * Forwards each IRoomRequests call to the RoomService given at construction, one call each with
 * the same arguments; nothing is checked or translated on the way.
 */
#include "web/room_service_requests.h"

#include "link/room_service.h"

void RoomServiceRequests::ConnectTo(const std::string& host, int port) {
    // The host goes on as host.c_str(), a pointer into the caller's string.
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
