/*
 * Reads one session's events from the events table, drops the kinds not asked for, and writes each
 * event as a JSON line or a CSV row to the caller's sink. forEachEvent runs the query and the row
 * loop for both formats, and the two formatters only build a line from a Stored row. A sink that
 * refuses a chunk, or a SQLite failure, stops the export with error set, and any output already
 * handed to the sink stays there.
 */
#include "history/history_export.h"

#include "history/json_out.h"
#include "history/sqlite_db.h"

#include <QDateTime>

#include <algorithm>

namespace {
// One row as read back; a NULL number arrives as 0 through the query's COALESCE.
struct Stored {
    std::int64_t ts;
    HistoryKind kind;
    std::string nick, text, gift;
    std::int64_t count, value, number;
};

// Calls `each` for every event of the session, in arrival order, of the wanted kinds.
bool forEachEvent(sqlite3* db, std::int64_t session, const std::vector<HistoryKind>& kinds,
                  const std::function<bool(const Stored&)>& each, std::string* error) {
    SqliteStmt q(db,
                 "SELECT ts_ms, kind, nick, text, gift, COALESCE(count, 0), COALESCE(value, 0),"
                 " COALESCE(number, 0) FROM events WHERE session_id=? ORDER BY id");
    if (!q.ok()) {
        *error = sqlite3_errmsg(db);
        return false;
    }
    q.bindInt(1, session);
    int rc;
    // One Stored is reused for every row; each field is assigned before every call, so nothing
    // carries over from a skipped or earlier row.
    Stored e;
    while ((rc = q.step()) == SQLITE_ROW) {
        e.kind = static_cast<HistoryKind>(q.intAt(1));
        // The kind is read first, so an unwanted row is skipped before its texts are copied.
        if (!kinds.empty() && std::find(kinds.begin(), kinds.end(), e.kind) == kinds.end())
            continue;
        e.ts = q.intAt(0);
        e.nick = q.bytesAt(2);
        e.text = q.bytesAt(3);
        e.gift = q.bytesAt(4);
        e.count = q.intAt(5);
        e.value = q.intAt(6);
        e.number = q.intAt(7);
        if (!each(e)) {
            *error = "the output cannot be written";
            return false;
        }
    }
    // The loop also ends on an error code, which this check tells apart from the end of the rows.
    if (rc != SQLITE_DONE) {
        *error = sqlite3_errmsg(db);
        return false;
    }
    return true;
}

// Writes a leading comma, so it fits only after the opening "ts" and "kind" pair that every line
// starts with.
void key(std::string* o, const char* name) {
    *o += ",\"";
    *o += name;
    *o += "\":";
}
}  // namespace

bool ParseHistoryKinds(const std::string& list, std::vector<HistoryKind>* kinds,
                       std::string* error) {
    // Cleared first, so a failed parse leaves behind only the kinds that came before the bad name.
    kinds->clear();
    std::size_t start = 0;
    // The <= checks the item after the last comma too, so "chat," fails on its empty name, and so
    // does an empty list.
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string name = list.substr(start, comma - start);
        HistoryKind kind;
        if (!HistoryKindFromName(name, &kind)) {
            *error =
                "unknown kind \"" + name + "\" (kinds: chat, gift, entry, follow, viewers, gap)";
            return false;
        }
        kinds->push_back(kind);
        start = comma + 1;
    }
    return true;
}

bool ExportHistoryJsonl(sqlite3* db, std::int64_t session, const std::vector<HistoryKind>& kinds,
                        const ExportSink& sink, std::string* error) {
    std::string line;
    return forEachEvent(
        db, session, kinds,
        [&](const Stored& e) {
            line =
                "{\"ts\":" + std::to_string(e.ts) + ",\"kind\":\"" + HistoryKindName(e.kind) + "\"";
            // A kind outside the enum, read from the database, matches no case and writes only
            // "ts" and "kind":"unknown".
            switch (e.kind) {
                case HistoryKind::Chat:
                    key(&line, "nick"), AppendJsonString(&line, e.nick);
                    key(&line, "text"), AppendJsonString(&line, e.text);
                    break;
                case HistoryKind::Gift:
                    key(&line, "nick"), AppendJsonString(&line, e.nick);
                    key(&line, "gift"), AppendJsonString(&line, e.gift);
                    // Numbers go in bare; texts go through AppendJsonString.
                    key(&line, "count"), line += std::to_string(e.count);
                    key(&line, "value"), line += std::to_string(e.value);
                    break;
                case HistoryKind::Entry:
                    key(&line, "nick"), AppendJsonString(&line, e.nick);
                    break;
                case HistoryKind::Follow:
                    key(&line, "followers"), line += std::to_string(e.number);
                    break;
                case HistoryKind::Viewers:
                    key(&line, "viewers"), line += std::to_string(e.number);
                    break;
                case HistoryKind::Gap:
                    key(&line, "seconds"), line += std::to_string(e.number);
                    break;
            }
            line += "}\n";
            // A false from the sink ends forEachEvent, which then sets the error.
            return sink(line);
        },
        error);
}

bool ExportHistoryCsv(sqlite3* db, std::int64_t session, const std::vector<HistoryKind>& kinds,
                      const ExportSink& sink, std::string* error) {
    // The header goes first, behind the UTF-8 byte order mark, so a session with no matching
    // events still produces a header line.
    if (!sink(
            "\xEF\xBB\xBFts,time,kind,nick,text,gift,count,value,followers,viewers,seconds\r\n")) {
        *error = "the output cannot be written";
        return false;
    }
    std::string line;
    return forEachEvent(
        db, session, kinds,
        [&](const Stored& e) {
            // Local time of the machine running the export, to the second; the ts column keeps the
            // exact milliseconds.
            const std::string time = QDateTime::fromMSecsSinceEpoch(e.ts)
                                         .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                         .toStdString();
            const bool gift = e.kind == HistoryKind::Gift;
            // Blank for the columns that do not belong to the row's kind: a gift of 3 worth 300
            // fills count and value with 3 and 300, and leaves followers, viewers and seconds
            // empty.
            auto num = [](bool on, std::int64_t v) {
                return on ? std::to_string(v) : std::string();
            };
            // ts, time and kind are written unquoted, while nick, text and gift go through
            // CsvField; every row keeps all ten commas, so each one has the header's eleven
            // columns.
            line = std::to_string(e.ts) + ',' + time + ',' + HistoryKindName(e.kind) + ',' +
                   CsvField(e.nick) + ',' + CsvField(e.text) + ',' + CsvField(e.gift) + ',' +
                   num(gift, e.count) + ',' + num(gift, e.value) + ',' +
                   num(e.kind == HistoryKind::Follow, e.number) + ',' +
                   num(e.kind == HistoryKind::Viewers, e.number) + ',' +
                   num(e.kind == HistoryKind::Gap, e.number) + "\r\n";
            return sink(line);
        },
        error);
}
