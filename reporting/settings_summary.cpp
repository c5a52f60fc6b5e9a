/*
 * Builds the settings summary as JSON text by hand: the hot-key text is escaped, then written
 * between two snprintf pieces. Booleans become numbers, with pinned as 1 or 0.
 */
#include "reporting/settings_summary.h"

#include <cstdio>

std::string SettingsSummary(const SettingsSummaryFields& f) {
    // A hot-key text equal to this fixed byte string is reported as -2. Any other text, including
    // an empty one, is kept as it is.
    std::string hotKey = f.hotKeyText == "\xE6\x97\xA0" ? std::string("-2") : f.hotKeyText;
    // A key named '"' or '\' would otherwise end the string early and break the object.
    std::string escaped;
    for (char ch : hotKey) {
        if (ch == '"' || ch == '\\') escaped += '\\';
        escaped += ch;
    }
    char text[128];
    std::snprintf(text, sizeof(text), "{\"if_fix\": %d, \"hotkey\": \"", f.pinned ? 1 : 0);
    std::string out = text;
    out += escaped;
    // font_size and color use 1 for the default size or black skin and 2 otherwise. For example,
    // an unpinned window with a small font, black skin and opacity 80 gives "font_size":2,
    // "color":1, "transparency": 80.
    std::snprintf(text, sizeof(text), "\", \"font_size\":%d, \"color\":%d, \"transparency\": %d}",
                  f.defaultFontSize ? 1 : 2, f.blackSkin ? 1 : 2, f.transparency);
    out += text;
    return out;
}
