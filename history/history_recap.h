#pragma once
// The figures of one session, read from the history database: what the recap window and
// `qxhistory recap` show. Gifts are merged here, not in the store: every gift of one kind from
// one viewer (a combo sends many) adds up to one line. Runs on any thread with its own
// connection; a 3-million-event session takes well under a second thanks to the indexes.

#include <cstdint>
#include <sqlite3.h>
#include <string>
#include <vector>

struct HistorySessionRow {
    std::int64_t id = 0;
    int hostNumber = 0;
    int roomId = 0;
    std::string hostNick;
    std::int64_t startedMs = 0;
    std::int64_t endedMs = 0;  // 0: not ended (still running, or the program was killed)
};

struct GiftTotal {
    std::string gift;
    std::int64_t count = 0;
    std::int64_t value = 0;
};

struct Gifter {
    std::string nick;
    std::int64_t value = 0;
    std::vector<GiftTotal> gifts;  // by value, largest first
};

struct HistoryRecap {
    HistorySessionRow session;
    std::int64_t lengthMs = 0;  // start to end, or to the last event of a session without an end
    std::int64_t chatMessages = 0;
    std::int64_t chatters = 0;       // distinct nicknames that chatted
    std::int64_t peakPerMinute = 0;  // chat messages in the busiest clock minute
    std::int64_t peakMinuteMs = 0;   // when that minute began
    bool haveFollowers = false;
    std::int64_t followersStart = 0;
    std::int64_t followersEnd = 0;
    std::int64_t viewerPeak = 0;
    std::vector<GiftTotal> giftsByKind;  // by value, largest first
    std::int64_t giftEvents = 0;
    std::int64_t totalValue = 0;
    std::vector<Gifter> gifters;  // every gifter, by value, largest first (the top 10 lead)
    std::int64_t gaps = 0;
    std::int64_t gapSeconds = 0;
};

// Sessions, newest first.
std::vector<HistorySessionRow> ListHistorySessions(sqlite3* db);

// "last" or a session id; false with `error` set when there is no such session.
bool ResolveHistorySession(sqlite3* db, const std::string& which, std::int64_t* id,
                           std::string* error);

bool LoadHistoryRecap(sqlite3* db, std::int64_t id, HistoryRecap* recap, std::string* error);

// One JSON object (UTF-8, texts with invalid bytes shown as U+FFFD).
std::string HistoryRecapJson(const HistoryRecap& recap);

// "感谢 甲 的 火箭×2，乙 的 鲜花×30" for every gifter, the most generous first; empty without
// gifts.
std::string ThankYouText(const HistoryRecap& recap);
