#pragma once
// Public chat (kind 1): one entry per chat message in parallel lists. The lists fed by optional
// keys (nicknames, vipChatTypes, contents, timeTexts) can be shorter than the others or out of
// step with them: read a message through message(i), which never reads past a list's end.

#include "netpacket/packet_base.h"

#include <string>
#include <vector>

namespace netpacket {

// One chat message with every field in place; missing list entries read as empty or 0.
struct PublicChatMessage {
    std::string nickname;
    std::string content;
    int vipChatType = 0;
    int clientType = 0;
    int wealthLevel = 0;
    int nobleLevel = 0;
    int guardLevel = 0;
    int horseId = 0;
    int horseVariant = 0;
    std::string badgeName;
    int badgeLevel = 0;
    std::string timeText;
};

class PacketPublicChat : public PacketBase {
public:
    PacketPublicChat() : PacketBase(kPublicChat) {}
    // The value is the "msg" array. A time text (key 5) shorter than 11 bytes throws
    // std::out_of_range: the link drops such a frame.
    void Decode(const msgpack::object& value) override;
    QJsonObject toJson() const override;

    // The messages as the overlay counts them: one per entry of contents.
    int messageCount() const { return static_cast<int>(contents.size()); }
    PublicChatMessage message(int i) const;

    std::vector<std::string> nicknames;
    std::vector<std::string> contents;
    std::vector<int> vipChatTypes;
    std::string vipLabel;
    std::vector<int> clientTypes;
    std::vector<int> wealthLevels;
    std::vector<int> nobleLevels;
    std::vector<int> guardLevels;
    std::vector<int> horseIds;
    std::vector<int> horseVariants;
    std::vector<std::string> badgeNames;
    std::vector<int> badgeLevels;
    std::vector<std::string> timeTexts;
};

}  // namespace netpacket
