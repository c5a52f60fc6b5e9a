#pragma once
// What the web services and the login flow ask of the room service. The program's implementation
// forwards to RoomService (room_service_requests.cpp); tests put a recorder in its place.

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

// The chat link's user queries.
inline constexpr int kSidUser = 0x1800;
inline constexpr int kCidUserInfo = 13;
inline constexpr int kCidLiveState = 23;

// Chat-link status codes.
enum LinkStatus {
    kLinkConnected = 0,
    kLinkClosed = 1,
    kLinkLost = 2,
    kLinkConnectFailed = 3,
    kLinkNoKey = 4,
    kLinkJoined = 5,
    kLinkJoinRefused = 6,
};
