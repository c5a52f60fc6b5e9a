/*
 * Reads one session's figures from the history database into a HistoryRecap, then writes them out
 * as JSON or as a thank-you sentence. ListHistorySessions and ResolveHistorySession pick a session
 * id. LoadHistoryRecap fills the recap from that id, using the sessions row, the writer's running
 * totals in chat_minutes, chatters and gift_totals, and two indexed event queries. It merges gift
 * rows by kind and by viewer in memory. HistoryRecapJson and ThankYouText only read a recap that
 * is already filled, so LoadHistoryRecap must succeed first.
 */
#include "history/history_recap.h"

#include "history/history_event.h"
#include "history/json_out.h"
#include "history/sqlite_db.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {
// Plain ints so oneRow can bind them as the ?2 parameter.
constexpr int kChat = static_cast<int>(HistoryKind::Chat);
constexpr int kViewers = static_cast<int>(HistoryKind::Viewers);
constexpr int kGap = static_cast<int>(HistoryKind::Gap);

// sessionAt reads columns 0 to 5 by index, so any SELECT handed to it, LoadHistoryRecap's
// included, must start with these six. COALESCE turns a missing end into 0, the value
// HistorySessionRow uses for not ended.
const char kSessionColumns[] =
    "SELECT id, host_number, room_id, host_nick, started_ms, COALESCE(ended_ms, 0) FROM sessions";

HistorySessionRow sessionAt(const SqliteStmt& q) {
    HistorySessionRow r;
    r.id = q.intAt(0);
    r.hostNumber = static_cast<int>(q.intAt(1));
    r.roomId = static_cast<int>(q.intAt(2));
    r.hostNick = q.bytesAt(3);
    r.startedMs = q.intAt(4);
    r.endedMs = q.intAt(5);
    return r;
}

// One row of integers for `sql` with ?1 = session and ?2 = kind.
bool oneRow(sqlite3* db, const char* sql, std::int64_t id, int kind, SqliteStmt** out,
            std::unique_ptr<SqliteStmt>* holder) {
    // Resetting destroys the previous call's statement, so a pointer from an earlier call dangles
    // after this; callers read each row before the next oneRow.
    holder->reset(new SqliteStmt(db, sql));
    SqliteStmt& q = **holder;
    // On a failed prepare `*out` is left untouched and false returned, so the caller keeps its
    // zero defaults.
    if (!q.ok()) return false;
    q.bindInt(1, id);
    q.bindInt(2, kind);
    *out = &q;
    // Only the first row is looked at; no row and a step error both give false.
    return q.step() == SQLITE_ROW;
}

void appendKey(std::string* out, const char* key) {
    out->push_back('"');
    *out += key;
    *out += "\":";
}
void appendInt(std::string* out, const char* key, std::int64_t v) {
    appendKey(out, key);
    *out += std::to_string(v);
}
}  // namespace

// A failed prepare or step ends the list early and returns what was read, with no error reported.
std::vector<HistorySessionRow> ListHistorySessions(sqlite3* db) {
    std::vector<HistorySessionRow> rows;
    SqliteStmt q(db, (std::string(kSessionColumns) + " ORDER BY id DESC").c_str());
    while (q.ok() && q.step() == SQLITE_ROW) rows.push_back(sessionAt(q));
    return rows;
}

bool ResolveHistorySession(sqlite3* db, const std::string& which, std::int64_t* id,
                           std::string* error) {
    // max(id) on an empty table gives one row holding NULL, hence the isNull check.
    if (which == "last") {
        SqliteStmt q(db, "SELECT max(id) FROM sessions");
        if (!q.ok() || q.step() != SQLITE_ROW || q.isNull(0)) {
            *error = "there are no sessions";
            return false;
        }
        *id = q.intAt(0);
        return true;
    }
    // Digits only and at most 18 of them, so std::stoll cannot overflow: 18 nines is below the
    // int64 maximum of about 9.22e18, while 19 digits may not be. Signs and spaces are rejected
    // too.
    if (which.empty() || which.size() > 18 ||
        which.find_first_not_of("0123456789") != std::string::npos) {
        *error = "a session is a number or \"last\": " + which;
        return false;
    }
    SqliteStmt q(db, "SELECT id FROM sessions WHERE id=?");
    q.bindInt(1, std::stoll(which));
    if (!q.ok() || q.step() != SQLITE_ROW) {
        *error = "no session " + which;
        return false;
    }
    *id = q.intAt(0);
    return true;
}

// Clears `*recap` first so any figure whose query returns no row reads 0; only the sessions read
// and the gift read make the call fail.
bool LoadHistoryRecap(sqlite3* db, std::int64_t id, HistoryRecap* recap, std::string* error) {
    *recap = HistoryRecap();
    {
        // The extra columns follow the session's own.
        SqliteStmt s(db,
                     "SELECT id, host_number, room_id, host_nick, started_ms,"
                     " COALESCE(ended_ms, 0), followers_start IS NOT NULL,"
                     " COALESCE(followers_start, 0), COALESCE(followers_end, 0)"
                     " FROM sessions WHERE id=?");
        s.bindInt(1, id);
        // A step with no row means the id is missing; a failed prepare reports SQLite's message
        // instead.
        if (!s.ok() || s.step() != SQLITE_ROW) {
            *error = s.ok() ? "no session " + std::to_string(id) : sqlite3_errmsg(db);
            return false;
        }
        recap->session = sessionAt(s);
        // Column 6 is 1 only when followers_start was written, so haveFollowers tells a real 0
        // from no reading.
        recap->haveFollowers = s.intAt(6) != 0;
        recap->followersStart = s.intAt(7);
        recap->followersEnd = s.intAt(8);
    }
    std::unique_ptr<SqliteStmt> holder;
    SqliteStmt* q = nullptr;
    std::int64_t end = recap->session.endedMs;
    if (end == 0) {
        // No end written: the program was killed or is still in the room.
        SqliteStmt last(db, "SELECT ts_ms FROM events WHERE session_id=? ORDER BY id DESC LIMIT 1");
        last.bindInt(1, id);
        if (last.ok() && last.step() == SQLITE_ROW && !last.isNull(0)) end = last.intAt(0);
    }
    // With no end and no events, end stays 0 and the clamp turns 0 - 1,700,000,000,000 into a
    // length of 0.
    recap->lengthMs = std::max<std::int64_t>(0, end - recap->session.startedMs);

    // Chat figures from the writer's running totals.
    if (oneRow(db,
               "SELECT COALESCE(sum(chats), 0), (SELECT count(*) FROM chatters WHERE"
               " session_id=?1) FROM chat_minutes WHERE session_id=?1 AND ?2=?2",
               id, kChat, &q, &holder)) {
        recap->chatMessages = q->intAt(0);
        recap->chatters = q->intAt(1);
    }
    // Highest count wins; on a tie ORDER BY minute picks the earliest minute.
    if (oneRow(db,
               "SELECT minute, chats FROM chat_minutes WHERE session_id=?1 AND ?2=?2"
               " ORDER BY chats DESC, minute LIMIT 1",
               id, kChat, &q, &holder)) {
        // minute is ts_ms / 60000 in the schema, so this gives the minute's start: minute
        // 28,333,334 becomes 1,700,000,040,000 ms.
        recap->peakMinuteMs = q->intAt(0) * 60000;
        recap->peakPerMinute = q->intAt(1);
    }
    if (oneRow(db, "SELECT COALESCE(max(number), 0) FROM events WHERE session_id=?1 AND kind=?2",
               id, kViewers, &q, &holder)) {
        recap->viewerPeak = q->intAt(0);
    }
    // Each Gap event's number is the gap in seconds, as HistoryStore::onGap records it, summed
    // here.
    if (oneRow(
            db,
            "SELECT count(*), COALESCE(sum(number), 0) FROM events WHERE session_id=?1 AND kind=?2",
            id, kGap, &q, &holder)) {
        recap->gaps = q->intAt(0);
        recap->gapSeconds = q->intAt(1);
    }

    // Gifts from the writer's totals by viewer and kind (combos merged).
    SqliteStmt g(db,
                 "SELECT nick, gift, count, value, events FROM gift_totals WHERE session_id=?1");
    g.bindInt(1, id);
    // std::map keeps names in byte order, which the stable sorts below keep as the tie order for
    // equal values.
    std::map<std::string, GiftTotal> byKind;
    std::map<std::string, Gifter> byNick;
    int rc = SQLITE_DONE;
    while (g.ok() && (rc = g.step()) == SQLITE_ROW) {
        const std::string nick = g.bytesAt(0);
        // The row's count and value are already per viewer and gift; its events column is summed
        // into giftEvents.
        GiftTotal t{g.bytesAt(1), g.intAt(2), g.intAt(3)};
        recap->giftEvents += g.intAt(4);
        recap->totalValue += t.value;
        // Example: rows (A, rose, 30, 30), (B, rose, 2, 2) and (A, rocket, 2, 1000) merge into
        // rose 32/32 and rocket 2/1000, and into gifters A with 1030 and B with 2.
        GiftTotal& k = byKind[t.gift];
        k.gift = t.gift;
        k.count += t.count;
        k.value += t.value;
        Gifter& who = byNick[nick];
        who.nick = nick;
        who.value += t.value;
        who.gifts.push_back(t);
    }
    // A failed prepare or a step error ends the loop early; the partly filled recap is then
    // returned with false.
    if (!g.ok() || rc != SQLITE_DONE) {
        *error = sqlite3_errmsg(db);
        return false;
    }
    // Generic, so the same largest-value-first order serves GiftTotal and Gifter.
    auto byValue = [](const auto& a, const auto& b) { return a.value > b.value; };
    for (auto& [name, t] : byKind) recap->giftsByKind.push_back(t);
    std::stable_sort(recap->giftsByKind.begin(), recap->giftsByKind.end(), byValue);
    for (auto& [nick, who] : byNick) {
        std::stable_sort(who.gifts.begin(), who.gifts.end(), byValue);
        recap->gifters.push_back(std::move(who));
    }
    // In the example above A comes before B, and in A's list the rocket comes before the rose.
    std::stable_sort(recap->gifters.begin(), recap->gifters.end(), byValue);
    return true;
}

std::string HistoryRecapJson(const HistoryRecap& r) {
    std::string o = "{";
    appendInt(&o, "session", r.session.id);
    o += ',';
    appendInt(&o, "host_number", r.session.hostNumber);
    o += ',';
    appendInt(&o, "room", r.session.roomId);
    o += ',';
    appendKey(&o, "host_nick");
    AppendJsonString(&o, r.session.hostNick);
    o += ',';
    appendInt(&o, "start", r.session.startedMs);
    o += ',';
    appendKey(&o, "end");
    // An endedMs of 0 means not ended and becomes JSON null rather than 0.
    o += r.session.endedMs ? std::to_string(r.session.endedMs) : std::string("null");
    o += ',';
    appendInt(&o, "length_ms", r.lengthMs);
    o += ',';
    appendInt(&o, "chat_messages", r.chatMessages);
    o += ',';
    appendInt(&o, "chatters", r.chatters);
    o += ',';
    appendInt(&o, "peak_per_minute", r.peakPerMinute);
    o += ',';
    appendInt(&o, "peak_minute", r.peakMinuteMs);
    o += ',';
    appendKey(&o, "follower_change");
    // null when no follower count was written at the start; otherwise the signed change, e.g. 1200
    // then 1185 gives -15.
    o += r.haveFollowers ? std::to_string(r.followersEnd - r.followersStart) : std::string("null");
    o += ',';
    appendInt(&o, "viewer_peak", r.viewerPeak);
    o += ',';
    appendKey(&o, "gifts");
    o += '[';
    for (std::size_t i = 0; i < r.giftsByKind.size(); ++i) {
        if (i) o += ',';
        o += '{';
        appendKey(&o, "gift");
        AppendJsonString(&o, r.giftsByKind[i].gift);
        o += ',';
        appendInt(&o, "count", r.giftsByKind[i].count);
        o += ',';
        appendInt(&o, "value", r.giftsByKind[i].value);
        o += '}';
    }
    o += "],";
    appendInt(&o, "gift_events", r.giftEvents);
    o += ',';
    appendInt(&o, "total_value", r.totalValue);
    o += ',';
    appendKey(&o, "top_gifters");
    o += '[';
    // Only the first ten gifters are listed, while gifts and total_value cover all of them.
    for (std::size_t i = 0; i < r.gifters.size() && i < 10; ++i) {
        if (i) o += ',';
        o += '{';
        appendKey(&o, "nick");
        AppendJsonString(&o, r.gifters[i].nick);
        o += ',';
        appendInt(&o, "value", r.gifters[i].value);
        o += '}';
    }
    o += "],";
    appendInt(&o, "gaps", r.gaps);
    o += ',';
    appendInt(&o, "gap_seconds", r.gapSeconds);
    o += '}';
    return o;
}

std::string ThankYouText(const HistoryRecap& r) {
    // Every gifter is named, not just the top ten, in the recap's order, each with all their kinds
    // as name×count. No gifters gives an empty string, not the opening words alone.
    if (r.gifters.empty()) return std::string();
    std::string text = "感谢 ";
    for (std::size_t i = 0; i < r.gifters.size(); ++i) {
        const Gifter& who = r.gifters[i];
        if (i) text += "，";
        text += who.nick + " 的 ";
        for (std::size_t k = 0; k < who.gifts.size(); ++k) {
            if (k) text += "、";
            text += who.gifts[k].gift + "×" + std::to_string(who.gifts[k].count);
        }
    }
    return text;
}
