#pragma once
// The overlay's display settings as plain data: one field per settings row that names one
// (core/setting_rows.def), with that row's default. The settings object keeps the one live copy
// (Settings::filters()); the decisions made with them live with the overlay
// (forms/display_filters.h).

#include "core/setting_keys.h"

struct DisplayFilters {
#define PLAIN(id, key, def, rule)
#define BOX(id, key, def, rule, control, field) bool field = DefaultFlag(def, SettingRule::rule);
#define NUMBER(id, key, def, kind, control, field) int field = DefaultNumber(def);
#include "core/setting_rows.def"
#undef PLAIN
#undef BOX
#undef NUMBER

    // Every field read from the settings object, by its row's rule.
    static DisplayFilters fromSettings();
};
