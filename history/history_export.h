#pragma once
// Exports of one session's events in arrival order.
//
// JSON lines: one object per event with "ts" (ms since the epoch) and "kind" (chat, gift, entry,
// follow, viewers, gap), then by kind "nick" and "text" (chat); "nick", "gift", "count" and
// "value" (gift); "nick" (entry); "followers"; "viewers"; "seconds" (gap).
//
// CSV: UTF-8 with a byte order mark (spreadsheets then read it as UTF-8), CR LF line ends, a
// header line, texts as CsvField writes them: the bytes as stored, quoted when needed, and a text
// that a spreadsheet would run as a formula behind an apostrophe.

#include "core/csv_field.h"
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

// "chat,gift" -> kinds; false with `error` naming an unknown kind.
bool ParseHistoryKinds(const std::string& list, std::vector<HistoryKind>* kinds,
                       std::string* error);
