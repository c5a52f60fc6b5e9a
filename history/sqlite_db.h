#pragma once
// Thin owners of a SQLite connection and a prepared statement. Every value from the room goes in
// through a bound parameter: no text is ever built into SQL. A connection belongs to the thread
// that opened it.

#include <cstdint>
#include <sqlite3.h>
#include <string>

class SqliteDb {
public:
    SqliteDb() = default;
    ~SqliteDb() { close(); }
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Opens `path` (flags as sqlite3_open_v2) with a busy time-out; false with error() set.
    bool open(const std::string& path, int flags, int busyTimeoutMs = 5000);
    void close();
    sqlite3* get() const { return m_db; }
    // Runs statements without parameters; false with error() set.
    bool exec(const char* sql);
    // The connection's last error, with its code.
    std::string error() const;
    int errorCode() const { return m_db ? sqlite3_errcode(m_db) : SQLITE_CANTOPEN; }

private:
    sqlite3* m_db = nullptr;
    std::string m_openError;
};

class SqliteStmt {
public:
    SqliteStmt(sqlite3* db, const char* sql);
    ~SqliteStmt();
    SqliteStmt(const SqliteStmt&) = delete;
    SqliteStmt& operator=(const SqliteStmt&) = delete;

    bool ok() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }
    // Parameters count from 1.
    void bindInt(int i, std::int64_t v) { sqlite3_bind_int64(m_stmt, i, v); }
    // Raw bytes with their length (NUL and invalid UTF-8 kept as they are).
    void bindBlob(int i, const std::string& v) {
        sqlite3_bind_blob(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return sqlite3_step(m_stmt); }
    void reset() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    // One write with the values bound: steps once and resets for the next; the step's result.
    int run() {
        const int rc = step();
        reset();
        return rc;
    }
    std::int64_t intAt(int col) const { return sqlite3_column_int64(m_stmt, col); }
    bool isNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
    // The column's bytes exactly, whatever their type.
    std::string bytesAt(int col) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
};
