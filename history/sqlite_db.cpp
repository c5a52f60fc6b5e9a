/*
 * Wraps the SQLite C calls that open and close a connection, run plain SQL, report errors, and
 * prepare and read statements. Failures come back as false, a null statement or an empty string.
 */
#include "history/sqlite_db.h"

bool SqliteDb::open(const std::string& path, int flags, int busyTimeoutMs) {
    close();
    const int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    // A failed open can still allocate a handle. Its message is kept before the handle is closed,
    // and sqlite3_errstr covers a null handle.
    if (rc != SQLITE_OK) {
        m_openError = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    // Primary result codes only, so errorCode gives codes such as SQLITE_IOERR rather than their
    // extended variants.
    sqlite3_extended_result_codes(m_db, 0);
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
    return true;
}

void SqliteDb::close() {
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool SqliteDb::exec(const char* sql) {
    return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string SqliteDb::error() const {
    // After a failed open this returns the kept message; before any open it returns "not open".
    if (!m_db) return m_openError.empty() ? std::string("not open") : m_openError;
    return std::string(sqlite3_errmsg(m_db)) + " (code " + std::to_string(sqlite3_errcode(m_db)) +
           ")";
}

SqliteStmt::SqliteStmt(sqlite3* db, const char* sql) {
    // A null db or a failed prepare leaves m_stmt null, which ok() reports.
    if (db && sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) m_stmt = nullptr;
}

SqliteStmt::~SqliteStmt() { sqlite3_finalize(m_stmt); }

std::string SqliteStmt::bytesAt(int col) const {
    const void* data = sqlite3_column_blob(m_stmt, col);
    const int size = sqlite3_column_bytes(m_stmt, col);
    // A NULL column and an empty one both give an empty string.
    if (!data || size <= 0) return std::string();
    return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}
