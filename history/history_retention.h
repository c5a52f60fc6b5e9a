#pragma once
// Removing old sessions, run by the writer thread when it opens the file, before the run's
// first session: never while a session is being written.

#include "history/history_writer.h"

#include <cstdint>
#include <sqlite3.h>
#include <string>

// Removes the sessions (and their events) that started more than `days` days before `nowMs`,
// then the oldest finished sessions while the data takes more than `maxBytes`. A session without
// an end (another program may be writing it) is removed only by age. False with `error` set
// when the database refuses.
bool ApplyHistoryRetention(sqlite3* db, const HistoryRetention& retention, std::int64_t nowMs,
                           std::string* error);
