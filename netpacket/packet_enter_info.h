#pragma once
// Viewers entering the room (kind 10, 0x0200/0x8010): parallel lists, one entry per viewer for
// each key that viewer carries.

#include "netpacket/packet_base.h"

#include <string>
#include <vector>

namespace netpacket {

class PacketEnterInfo : public PacketBase {
public:
    PacketEnterInfo() : PacketBase(kEnterInfo) {}
    // The value is the "msg_list" array.
    void Decode(const msgpack::object& value) override;
    QJsonObject toJson() const override;

    std::vector<std::string> names;
    std::vector<std::string> motives;
    std::vector<int> clientTypes;
    std::vector<int> wealthLevels;
    std::vector<int> nobleLevels;
    std::vector<int> protectLevels;
};

}  // namespace netpacket
