#pragma once
// What the web services and the login flow ask of the room service. The program's implementation
// forwards to RoomService (room_service_requests.cpp); tests put a recorder in its place.

#include "link/frame_ids.h"

#include <string>
#include <vector>

class IRoomRequests {
public:
    virtual ~IRoomRequests() = default;
    virtual void ConnectTo(const std::string& host, int port) = 0;
    virtual void SendUid(int sid, int cid, int uid) = 0;
    virtual void SendUids(int sid, int cid, const std::vector<int>& uids) = 0;
    virtual void RequestUserCount() = 0;
    virtual void RequestFollowInfo(int uid) = 0;
    virtual void JoinRoom(int roomId, int channelId) = 0;
};
