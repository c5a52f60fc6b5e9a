#pragma once
// The info text of the "clk_game_23_2" event raised when the settings window closes: a small
// JSON object with the display settings as they stand.

#include <string>

struct SettingsSummaryFields {
    bool pinned = false;          // the overlay is pinned
    std::string hotKeyText;       // the hot-key field's text, UTF-8; "无" for none
    bool defaultFontSize = true;  // the default font size is selected
    bool blackSkin = true;        // the black skin is selected
    int transparency = 0;         // the opacity slider's value
};

// {"if_fix": 1, "hotkey": "Ctrl+F1", "font_size":1, "color":1, "transparency": 80}
std::string SettingsSummary(const SettingsSummaryFields& fields);
