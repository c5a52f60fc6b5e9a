#pragma once
// Removing old sessions, run by the writer thread when it opens the file, before the run's
// first session: never while a session is being written.

#include "history/history_writer.h"

#include <cstdint>
#include <sqlite3.h>
#include <string>

// Ends every session without an end at the time of its last event (at its start when it has
// none): what a run that ended without closing its session (a crash, a SIGKILL, a power cut)
// leaves behind. Only for a writer that knows no other program is recording into the file.
bool CloseUnendedHistorySessions(sqlite3* db, std::string* error);

// Removes the finished sessions (and their events) that started more than `days` days before
// `nowMs`, then the oldest finished sessions while the data takes more than `maxBytes`. A session
// without an end is being recorded by another program and is never removed. False with `error`
// set when the database refuses.
bool ApplyHistoryRetention(sqlite3* db, const HistoryRetention& retention, std::int64_t nowMs,
                           std::string* error);

// Rewrites the whole file without the space of removed sessions and sets it to give that space
// back from then on (a file made before the program did so never shrinks). Holds the write lock
// while it runs: a program recording into the same file waits (up to its busy time-out). False
// with `error` set when the database refuses.
bool CompactHistory(sqlite3* db, std::string* error);
