/*
 * Maintains the history file: it ends sessions left open, deletes finished sessions by age and by
 * size, and compacts the file. Each deletion goes through removeSession, which clears one session
 * from every table. ApplyHistoryRetention runs these deletions in one write transaction and
 * measures the size with usedBytes after each one. CompactHistory is separate and rewrites the
 * whole file.
 */
#include "history/history_retention.h"

#include "history/history_log.h"
#include "history/sqlite_db.h"

#include <vector>

namespace {
// Live data in bytes is the pages in use times the page size, e.g. (1000 - 200) × 4096 =
// 3,276,800. Deleted rows free pages at once, so the figure drops inside the transaction. A failed
// read gives 0, which ends the size loop.
std::int64_t usedBytes(sqlite3* db) {
    SqliteStmt q(db,
                 "SELECT (SELECT page_count FROM pragma_page_count()) - (SELECT freelist_count FROM"
                 " pragma_freelist_count()), (SELECT page_size FROM pragma_page_size())");
    if (!q.ok() || q.step() != SQLITE_ROW) return 0;
    return q.intAt(0) * q.intAt(1);
}

bool removeSession(sqlite3* db, std::int64_t id) {
    // The sessions row goes last, after every table that refers to it by session_id.
    for (const char* sql :
         {"DELETE FROM events WHERE session_id=?", "DELETE FROM chat_minutes WHERE session_id=?",
          "DELETE FROM chatters WHERE session_id=?", "DELETE FROM gift_totals WHERE session_id=?",
          "DELETE FROM sessions WHERE id=?"}) {
        SqliteStmt q(db, sql);
        if (!q.ok()) return false;
        q.bindInt(1, id);
        // Any delete that doesn't finish stops the removal; the caller rolls back.
        if (q.step() != SQLITE_DONE) return false;
    }
    return true;
}
}  // namespace

bool CloseUnendedHistorySessions(sqlite3* db, std::string* error) {
    // The last event by arrival is one index step away, even in a session of millions.
    SqliteStmt close(db,
                     "UPDATE sessions SET ended_ms = COALESCE((SELECT ts_ms FROM events WHERE"
                     " session_id = sessions.id ORDER BY id DESC LIMIT 1), started_ms)"
                     " WHERE ended_ms IS NULL");
    if (!close.ok() || close.step() != SQLITE_DONE) {
        *error = sqlite3_errmsg(db);
        return false;
    }
    // sqlite3_changes counts the rows this UPDATE changed, so a clean start logs nothing.
    if (const int closed = sqlite3_changes(db))
        qCInfo(lcHistory, "history: %d sessions left open by an earlier run ended", closed);
    return true;
}

bool ApplyHistoryRetention(sqlite3* db, const HistoryRetention& retention, std::int64_t nowMs,
                           std::string* error) {
    int removed = 0;
    // IMMEDIATE takes the write lock before the first read, so the chosen sessions cannot change
    // before they are deleted.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *error = sqlite3_errmsg(db);
        return false;
    }
    bool ok = true;
    if (retention.days > 0) {
        // For example, 90 days is 7,776,000,000 ms before nowMs.
        const std::int64_t cutoff = nowMs - static_cast<std::int64_t>(retention.days) * 86400000;
        SqliteStmt old(
            db,
            "SELECT id FROM sessions WHERE started_ms < ? AND ended_ms IS NOT NULL ORDER BY id");
        old.bindInt(1, cutoff);
        // Ids are collected first so the SELECT is finished before the deletes change the sessions
        // table.
        std::vector<std::int64_t> ids;
        while (old.ok() && old.step() == SQLITE_ROW) ids.push_back(old.intAt(0));
        for (std::int64_t id : ids) {
            ok = ok && removeSession(db, id);
            ++removed;
        }
    }
    if (ok && retention.maxBytes > 0) {
        // Oldest finished session first, one at a time; when no finished session is left it stops,
        // even if the data is still over the limit.
        while (ok && usedBytes(db) > retention.maxBytes) {
            SqliteStmt oldest(
                db, "SELECT id FROM sessions WHERE ended_ms IS NOT NULL ORDER BY id LIMIT 1");
            if (!oldest.ok() || oldest.step() != SQLITE_ROW) break;
            ok = removeSession(db, oldest.intAt(0));
            ++removed;
        }
    }
    if (!ok || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *error = sqlite3_errmsg(db);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    if (removed > 0) {
        // Returns freed pages to the file system when the file uses incremental auto-vacuum. Its
        // result is ignored because the removals are already committed.
        sqlite3_exec(db, "PRAGMA incremental_vacuum", nullptr, nullptr, nullptr);
        qCInfo(lcHistory, "history: %d old sessions removed", removed);
    }
    return true;
}

bool CompactHistory(sqlite3* db, std::string* error) {
    // VACUUM takes the new auto_vacuum setting with it; the checkpoint moves the rewritten pages
    // from the write-ahead log into the file and cuts the file to its new length.
    for (const char* sql :
         {"PRAGMA auto_vacuum=INCREMENTAL", "VACUUM", "PRAGMA wal_checkpoint(TRUNCATE)"}) {
        // Stops at the first statement that fails; the later ones do not run.
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            *error = sqlite3_errmsg(db);
            return false;
        }
    }
    return true;
}
