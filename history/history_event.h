#pragma once
// What the history keeps: one record per room event and one per joined room (a session). Texts
// are the bytes as they arrived from the room.

#include <cstdint>
#include <string>

enum class HistoryKind : int { Chat = 1, Gift = 2, Entry = 3, Follow = 4, Viewers = 5, Gap = 6 };

// "chat", "gift", "entry", "follow", "viewers", "gap".
const char* HistoryKindName(HistoryKind kind);
// False for an unknown name.
bool HistoryKindFromName(const std::string& name, HistoryKind* kind);

struct HistoryEvent {
    HistoryKind kind = HistoryKind::Chat;
    std::int64_t tsMs = 0;    // when it reached the program, ms since the epoch
    std::string nick;         // chat, gift, entry
    std::string text;         // chat
    std::string gift;         // gift: the catalogue's name
    std::int64_t count = 0;   // gift
    std::int64_t value = 0;   // gift: unit price x count, 0 for a free or unknown gift
    std::int64_t number = 0;  // follow: followers; viewers: viewers; gap: seconds
};

struct HistorySessionStart {
    int hostNumber = 0;
    int hostUid = 0;
    int roomId = 0;
    int channelId = 0;
    std::string hostNick;
    std::int64_t startedMs = 0;
};
