#pragma once
// The qxhistory commands over an open connection (read-only but for compact). Each returns an
// exit status (HistoryExit); results go to `out`, messages for people to `err`.

#include "qxhistory/history_options.h"

#include <cstdio>
#include <sqlite3.h>
#include <string>

int RunHistoryList(sqlite3* db, std::FILE* out, std::FILE* err);
int RunHistoryRecap(sqlite3* db, const HistoryOptions& options, std::FILE* out, std::FILE* err);
int RunHistoryExport(sqlite3* db, const HistoryOptions& options, std::FILE* out, std::FILE* err);
// Refuses (kHistoryNoDatabase) while a program records into the file at `path`.
int RunHistoryCompact(sqlite3* db, const std::string& path, std::FILE* out, std::FILE* err);
