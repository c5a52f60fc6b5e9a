#pragma once
// Gifts: recreation gifts (kind 3, 0xA001/4), game gifts (kind 4, 0xA038/4 and the elements of
// 0xA0C7/1) and friend gifts (kind 5, not produced by the link).

#include "netpacket/packet_base.h"

#include <string>

namespace netpacket {

class packetGift : public PacketBase {
public:
    explicit packetGift(int type) : PacketBase(type) {}
    QJsonObject toJson() const override;

    std::string fromNick;
    std::string toNick;
    std::string giftName;
    int num = 0;
    int combo = 0;
    int saleId = 0;
    int topCid = 0;
    int subCid = 0;
    int toId = 0;
};

class packetRecreationGift : public packetGift {
public:
    packetRecreationGift() : packetGift(kRecreationGift) {}
    void Decode(const msgpack::object& value) override;
};

class packetGameGift : public packetGift {
public:
    packetGameGift() : packetGift(kGameGift) {}
    // Reads the keys at the top of the map, then again inside "data" when that is a map.
    void Decode(const msgpack::object& value) override;
};

class packetFriendGift : public packetGift {
public:
    packetFriendGift() : packetGift(kFriendGift) {}
};

}  // namespace netpacket
