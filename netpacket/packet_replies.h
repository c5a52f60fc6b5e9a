#pragma once
// The small replies: live state (6), room join (7), user information (8), viewer count (9) and
// follower count (11).

#include "netpacket/packet_base.h"

#include <string>

namespace netpacket {

// 0x1800/23: the first user of "data" who is live, or the last user when none is.
class PacketLiveInfo : public PacketBase {
public:
    PacketLiveInfo() : PacketBase(kLiveInfo) {}
    void Decode(const msgpack::object& value) override;
    QJsonObject toJson() const override;

    int isAlive = 0;
    int liveType = 0;
    int roomId = 0;
    int channelId = 0;
    std::string roomName;
};

// 0x0200/1
class PacketJoinChannelRsp : public PacketBase {
public:
    PacketJoinChannelRsp() : PacketBase(kJoinChannelRsp) {}
    void Decode(const msgpack::object& value) override;
    QJsonObject toJson() const override;

    int needPassword = 0;
    int userCount = 0;
};

// 0x1800/13
class PacketUserInfoRsp : public PacketBase {
public:
    PacketUserInfoRsp() : PacketBase(kUserInfoRsp) {}
    void Decode(const msgpack::object& value) override;
    QJsonObject toJson() const override;

    int uid = 0;
    int gender = 0;
    std::string nickname;
    int ptype = 0;
    std::string purl;
    int cuteid = 0;
    std::string sign;
};

// 0x1800/10
class PacketUserCountRep : public PacketBase {
public:
    PacketUserCountRep() : PacketBase(kUserCountRep) {}
    void Decode(const msgpack::object& value) override;
    QJsonObject toJson() const override;

    int userCount = 0;
};

// 0xA002/3
class PacketFollowInfo : public PacketBase {
public:
    PacketFollowInfo() : PacketBase(kFollowInfo) {}
    void Decode(const msgpack::object& value) override;
    QJsonObject toJson() const override;

    int followerCount = 0;
};

}  // namespace netpacket
