#pragma once
// The chat link's service (sid) and command (cid) numbers and its status codes, named once for
// the link, the frame table, the room service and the login flow.

namespace frame {

// Services.
inline constexpr int kSidLogin = 0x1800;       // key, join, heartbeat, user queries
inline constexpr int kSidChannel = 0x0200;     // room join and viewer entries
inline constexpr int kSidPublicChat = 0x0203;  // chat
inline constexpr int kSidVipChat = 0x0217;     // chat of the VIP channel
inline constexpr int kSidRecreationGift = 0xA001;
inline constexpr int kSidFollow = 0xA002;
inline constexpr int kSidGameGift = 0xA038;
inline constexpr int kSidGameGiftList = 0xA0C7;

// Commands of kSidLogin.
inline constexpr int kCidKey = 1;
inline constexpr int kCidJoinLink = 2;
inline constexpr int kCidHeartbeat = 5;
inline constexpr int kCidUserCount = 10;
inline constexpr int kCidUserInfo = 13;
inline constexpr int kCidLiveState = 23;
// Commands of kSidChannel.
inline constexpr int kCidJoinRoom = 1;
inline constexpr int kCidLeaveRoom = 2;
inline constexpr int kCidEnterInfo = 0x8010;
// Commands of the chat services.
inline constexpr int kCidPublicChat = 0x8011;
inline constexpr int kCidVipChat = 0x8001;
// Commands of the gift and follow services.
inline constexpr int kCidGift = 4;
inline constexpr int kCidFollowInfo = 3;
inline constexpr int kCidGiftList = 1;

}  // namespace frame

// What the chat link reports when its state changes.
enum LinkStatus {
    kLinkConnected = 0,
    kLinkClosed = 1,  // on request, or replaced by a new attempt
    kLinkLost = 2,    // dropped unexpectedly; join again
    kLinkConnectFailed = 3,
    kLinkNoKey = 4,
    kLinkJoined = 5,
    kLinkJoinRefused = 6,
};
