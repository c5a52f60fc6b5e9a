/*
 * Turns the two retention settings into a HistoryRetention, keeping its defaults for negative
 * values.
 */
#include "history/history_settings.h"

#include "core/setting_keys.h"

HistoryRetention HistoryRetentionFrom(int days, int sizeMb) {
    HistoryRetention r;
    if (days >= 0) r.days = days;
    // The cast comes first, then the shift multiplies by 1,048,576: 500 gives 524,288,000 bytes.
    if (sizeMb >= 0) r.maxBytes = static_cast<std::int64_t>(sizeMb) << 20;
    return r;
}

HistoryRetention HistoryRetentionFromSettings() {
    return HistoryRetentionFrom(readSettingInt(Setting::HistoryDays),
                                readSettingInt(Setting::HistorySizeMb));
}
