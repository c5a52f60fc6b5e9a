#pragma once
// The room service seen through IRoomRequests: what the program's NetworkProxy and login flow use.

#include "web/room_requests.h"

class RoomService;

class RoomServiceRequests : public IRoomRequests {
public:
    explicit RoomServiceRequests(RoomService* service) : m_service(service) {}
    void ConnectTo(const std::string& host, int port) override;
    void SendUid(int sid, int cid, int uid) override;
    void SendUids(int sid, int cid, const std::vector<int>& uids) override;
    void RequestUserCount() override;
    void RequestFollowInfo(int uid) override;
    void JoinRoom(int roomId, int channelId) override;

private:
    RoomService* m_service;
};
