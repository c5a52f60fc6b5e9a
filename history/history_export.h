#pragma once
// Exports of one session's events in arrival order.
//
// JSON lines: one object per event with "ts" (ms since the epoch) and "kind" (chat, gift, entry,
// follow, viewers, gap), then by kind "nick" and "text" (chat); "nick", "gift", "count" and
// "value" (gift); "nick" (entry); "followers"; "viewers"; "seconds" (gap).
//
// CSV: UTF-8 with a byte order mark (spreadsheets then read it as UTF-8), CR LF line ends, a
// header line, every field quoted when it holds a comma, quote, CR or LF (quotes doubled). Texts
// are the bytes as stored.

#include "history/history_event.h"

#include <cstdint>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <vector>

// Receives the output piece by piece; false stops the export (e.g. a full disk).
using ExportSink = std::function<bool(const std::string& chunk)>;

// `kinds` empty: every kind. False with `error` set when the database or the sink fails.
bool ExportHistoryJsonl(sqlite3* db, std::int64_t session, const std::vector<HistoryKind>& kinds,
                        const ExportSink& sink, std::string* error);
bool ExportHistoryCsv(sqlite3* db, std::int64_t session, const std::vector<HistoryKind>& kinds,
                      const ExportSink& sink, std::string* error);

// One CSV field, quoted when needed.
std::string CsvField(const std::string& bytes);
// "chat,gift" -> kinds; false with `error` naming an unknown kind.
bool ParseHistoryKinds(const std::string& list, std::vector<HistoryKind>* kinds,
                       std::string* error);
