#pragma once
// The history's settings: retention from "history_days" and "history_size_mb".

#include "history/history_writer.h"

// Negative values fall back to the defaults (90 days, 500 MB); 0 means no limit.
HistoryRetention HistoryRetentionFrom(int days, int sizeMb);
// From the settings file.
HistoryRetention HistoryRetentionFromSettings();
