#pragma once
// The history database's schema: its version lives in PRAGMA user_version and every version from
// the first is reached by running the migration steps above the file's version in order, each in
// its own transaction. docs/history.md describes the tables.

#include <sqlite3.h>
#include <string>

constexpr int kHistorySchemaVersion = 1;

struct HistoryMigration {
    int toVersion;
    const char* sql;
};
// Every step, oldest first; step N takes a database from version N-1 to N.
const HistoryMigration* HistoryMigrations(int* count);

// Brings the database to kHistorySchemaVersion. False with `error` set when a step fails or the
// file is newer than this program knows (it is then left alone).
bool MigrateHistory(sqlite3* db, std::string* error);

// The file's version (PRAGMA user_version); -1 when it cannot be read.
int HistoryVersion(sqlite3* db);
