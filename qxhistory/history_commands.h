#pragma once
// The three qxhistory commands over an open, read-only connection. Each returns an exit status
// (HistoryExit); results go to `out`, messages for people to `err`.

#include "qxhistory/history_options.h"

#include <cstdio>
#include <sqlite3.h>

int RunHistoryList(sqlite3* db, std::FILE* out, std::FILE* err);
int RunHistoryRecap(sqlite3* db, const HistoryOptions& options, std::FILE* out, std::FILE* err);
int RunHistoryExport(sqlite3* db, const HistoryOptions& options, std::FILE* out, std::FILE* err);
