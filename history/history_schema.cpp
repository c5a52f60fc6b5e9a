#include "history/history_schema.h"

#include "history/sqlite_db.h"

namespace {
// Version 1. Texts from the room (nicknames, chat, gift names) are BLOBs: the bytes exactly as
// they arrived, NUL and invalid UTF-8 included. Events keep their arrival order in `id`.
const char kVersion1[] = R"sql(
CREATE TABLE sessions (
    id INTEGER PRIMARY KEY,
    host_number INTEGER NOT NULL,
    host_uid INTEGER NOT NULL,
    room_id INTEGER NOT NULL,
    channel_id INTEGER NOT NULL,
    host_nick BLOB NOT NULL,
    started_ms INTEGER NOT NULL,
    ended_ms INTEGER,
    followers_start INTEGER,
    followers_end INTEGER
);
CREATE TABLE events (
    id INTEGER PRIMARY KEY,
    session_id INTEGER NOT NULL REFERENCES sessions(id),
    ts_ms INTEGER NOT NULL,
    kind INTEGER NOT NULL,
    nick BLOB,
    text BLOB,
    gift BLOB,
    count INTEGER,
    value INTEGER,
    number INTEGER
);
-- Export and removal read one session in arrival order; the recap's viewer peak and gaps read
-- one kind of it.
CREATE INDEX events_by_session ON events(session_id);
CREATE INDEX events_by_kind ON events(session_id, kind, number);
-- Running totals the writer keeps in the same transaction as the events, so a recap of millions
-- of events reads a few hundred rows.
CREATE TABLE chat_minutes (
    session_id INTEGER NOT NULL,
    minute INTEGER NOT NULL,  -- ts_ms / 60000
    chats INTEGER NOT NULL,
    PRIMARY KEY (session_id, minute)
) WITHOUT ROWID;
CREATE TABLE chatters (
    session_id INTEGER NOT NULL,
    nick BLOB NOT NULL,
    PRIMARY KEY (session_id, nick)
) WITHOUT ROWID;
CREATE TABLE gift_totals (
    session_id INTEGER NOT NULL,
    nick BLOB NOT NULL,
    gift BLOB NOT NULL,
    count INTEGER NOT NULL,
    value INTEGER NOT NULL,
    events INTEGER NOT NULL,
    PRIMARY KEY (session_id, nick, gift)
) WITHOUT ROWID;
CREATE INDEX sessions_by_room ON sessions(room_id);
)sql";

// Ordered by toVersion; MigrateHistory relies on the last step reaching kHistorySchemaVersion.
const HistoryMigration kMigrations[] = {
    {1, kVersion1},
};
}  // namespace

const HistoryMigration* HistoryMigrations(int* count) {
    *count = static_cast<int>(sizeof(kMigrations) / sizeof(kMigrations[0]));
    return kMigrations;
}

int HistoryVersion(sqlite3* db) {
    SqliteStmt q(db, "PRAGMA user_version");
    if (!q.ok() || q.step() != SQLITE_ROW) return -1;
    return static_cast<int>(q.intAt(0));
}

bool MigrateHistory(sqlite3* db, std::string* error) {
    const int version = HistoryVersion(db);
    if (version < 0) {
        *error = sqlite3_errmsg(db);
        return false;
    }
    if (version > kHistorySchemaVersion) {
        *error = "the file has schema version " + std::to_string(version) +
                 ", newer than this program's " + std::to_string(kHistorySchemaVersion);
        return false;
    }
    int count = 0;
    const HistoryMigration* steps = HistoryMigrations(&count);
    for (int i = 0; i < count; ++i) {
        // Steps at or below the file's version were taken before; a version-1 file skips step 1
        // and runs nothing.
        if (steps[i].toVersion <= version) continue;
        // The version is read again under the write lock: a second program opening the same new
        // file at the same moment may have taken this step already.
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            *error = std::string("migration: ") + sqlite3_errmsg(db);
            return false;
        }
        // Another program got there first: the empty transaction is committed only to release the
        // lock, and the step is skipped.
        if (HistoryVersion(db) >= steps[i].toVersion) {
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            continue;
        }
        // The step's SQL, the version bump and COMMIT run as one sqlite3_exec, so the tables and
        // the new version commit together. This needs the step text to end in a semicolon, as
        // kVersion1 does.
        const std::string sql = std::string(steps[i].sql) +
                                "PRAGMA user_version = " + std::to_string(steps[i].toVersion) +
                                ";COMMIT;";
        // sqlite3_exec stops at the first failing statement with the transaction still open, so
        // the ROLLBACK undoes the step's partial changes.
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            *error = std::string("migration to version ") + std::to_string(steps[i].toVersion) +
                     " failed: " + sqlite3_errmsg(db);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    }
    return true;
}
