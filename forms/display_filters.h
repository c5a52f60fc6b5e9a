#pragma once
// The overlay's display settings and the decisions made with them: which chat, entry and gift
// lines appear and which pictures they carry. Plain functions of plain data, so every rule can be
// tried from a table.

#include "core/display_settings.h"
#include "feed/room_event.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// A chat message is shown unless the wealth filter is on and its level is below the threshold.
bool ChatPassesWealth(const DisplayFilters& f, int wealthLevel);
// Wealth filter, then the route filter of the entry's motive; an empty motive always passes.
bool EntryPasses(const DisplayFilters& f, int wealthLevel, const std::string& motive);

struct GiftDecision {
    bool shown = false;
    std::int64_t total = 0;  // num × price, wide enough that a large count cannot wrap
};
// Channel and receiver must be the joined ones; then the free-gift and price filters.
GiftDecision DecideGift(const DisplayFilters& f, int subCid, int toId, int joinedChannel,
                        int hostUid, int num, int price, int bagValue);
// The same for a gift the feed has read: its host check and value are the event's.
GiftDecision DecideGift(const DisplayFilters& f, const GiftEvent& gift);
// Only the free-gift and price filters, for a gift known to be the host's (RoomEvents::gift).
GiftDecision DecideHostGift(const DisplayFilters& f, int num, int price, int bagValue);

// Pictures of a line; empty when the line carries none.
QString ClientIconPath(const DisplayFilters& f, int clientType);
QString WealthIconPath(const DisplayFilters& f, int wealthLevel);
QString NobleIconPath(const DisplayFilters& f, int nobleLevel);
QString GuardIconPath(const DisplayFilters& f, int guardLevel);
QString HorseIconPath(const DisplayFilters& f, int horseId, int variant);

// The fan badge's colour by level, and its picture.
QColor BadgeColor(int level);
QString BadgePath(int level);

// The follower label: "关注：9999999" up to 9,999,999, then tenths of ten thousands
// ("关注：1000w").
QString FollowerText(long long count);

// The interaction kinds, as the interaction window numbers them.
enum InteractionKind { KindTopic = 0, KindSong = 1, KindVoteOne = 2, KindVoteTwo = 3 };
// Whether `text` counts as a vote for `digit` (1 or 2): it must hold the digit; a text that is an
// integer above 1 counts only when it is made of that digit alone ("111" is a "1" vote, "121" is
// not); a text that is not exactly an integer's decimal form does not count.
bool VoteMatches(const QString& text, int digit);
// The kinds `plainText` is handed over as, in order (topic, song, vote 1, vote 2 as switched on).
std::vector<int> InteractionKinds(const DisplayFilters& f, const QString& plainText);
