#pragma once
// The room packets: typed records decoded from the msgpack bodies of received frames. Each is
// created and decoded once, on the link thread; the room feed then owns it and its subscribers on
// the GUI thread only read it.

#include <QJsonObject>

#include <cstdint>
#include <msgpack.hpp>

namespace netpacket {

enum PacketKind {
    kPublicChat = 1,
    kRecreationGift = 3,
    kGameGift = 4,
    kFriendGift = 5,
    kLiveInfo = 6,
    kJoinChannelRsp = 7,
    kUserInfoRsp = 8,
    kUserCountRep = 9,
    kEnterInfo = 10,
    kFollowInfo = 11,
};

class PacketBase {
public:
    explicit PacketBase(int type) : type(type) {}
    virtual ~PacketBase() = default;
    int GetType() const { return type; }
    // Fills the fields from one msgpack value; a value of the wrong shape leaves the defaults.
    virtual void Decode(const msgpack::object& value) { (void)value; }
    // The fields under their model names; texts as JSON strings (invalid UTF-8 becomes U+FFFD).
    virtual QJsonObject toJson() const { return {}; }

    int type;
};

}  // namespace netpacket
