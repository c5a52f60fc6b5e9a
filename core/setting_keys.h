#pragma once
// Every key of the settings file with its default, the rule its stored text is read by and,
// where they apply, the settings window's control and the display-filter field it fills. The rows
// live in core/setting_rows.def; the settings object, the settings window and the display
// filters are all made from them, so a setting is described once.

#include <QString>

enum class Setting {
#define PLAIN(id, key, def, rule) id,
#define BOX(id, key, def, rule, control, field) id,
#define NUMBER(id, key, def, kind, control, field) id,
#include "core/setting_rows.def"
#undef PLAIN
#undef BOX
#undef NUMBER
    Count
};

enum class SettingRule {
    Number,      // lenient integer; the default when the text is empty
    Flag,        // on only when the text reads exactly 1; the default when empty
    OnWhenZero,  // the interaction kinds: on when the text reads 0 (or is empty)
    Opacity,     // "bk_trans": the value when it reads above 0, else the reader's own default
    Text,        // the stored text as it is; the default when empty
};

// The settings window's control for a key, when it has exactly one.
enum class SettingControl {
    None,         // no control, or one the window handles by hand (radio groups, slider, hot key)
    CheckBox,     // stores the flag by the rule
    NumberField,  // stores the text as typed; filled with the read number
    TextField,    // as NumberField, but filled with the stored text unchanged
};

struct SettingKey {
    Setting id;
    const char* name;
    const char* defaultText;  // what an empty or missing value stands for
    SettingRule rule;
    SettingControl controlKind;
    const char* control;  // the settings window control's object name; null without one
};

// LenientInt of a default's text, for the compile-time defaults of DisplayFilters.
constexpr int DefaultNumber(const char* text) {
    int i = 0;
    bool negative = false;
    if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
    int value = 0;
    for (; text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}
constexpr bool DefaultFlag(const char* text, SettingRule rule) {
    return rule == SettingRule::OnWhenZero ? DefaultNumber(text) == 0 : DefaultNumber(text) == 1;
}

const SettingKey& settingKey(Setting id);
// The rows in table order (the order the settings window fills its controls in).
const SettingKey* settingKeysBegin();
const SettingKey* settingKeysEnd();
struct SettingKeyRange {
    const SettingKey* begin() const { return settingKeysBegin(); }
    const SettingKey* end() const { return settingKeysEnd(); }
};
inline SettingKeyRange settingKeys() { return {}; }
QString settingName(Setting id);

// Optional sign, leading digits, the rest ignored; empty or non-numeric text gives 0.
int LenientInt(const QString& text);

// The stored text, or the table's default when it is empty or missing; from the settings object's
// memory (Settings::instance(), core/settings_store.h).
QString readSettingText(Setting id);
int readSettingInt(Setting id);
bool readSettingFlag(Setting id);

// "bk_trans": the stored value when it reads above 0, else `fallback` (200 for the overlay and
// the settings window, 120 for the interaction window).
int readOpacity(int fallback);
inline constexpr int kOverlayOpacity = 200;
inline constexpr int kInteractionOpacity = 120;

// "font_size" choice to pixels: 1 gives 15, above 1 gives 17, anything else 13.
int FontPixelSize(int choice);
int readFontPixelSize();

// The update prompt remembers "do not remind me" per offered version text: one key per version.
bool isVersionSuppressed(const QString& versionText);

// Where a window was last, for one arrangement of screens: "<window>_place_<screen set>" holds
// "x,y,width,height" (the window's frame in global coordinates). The screen set is a short digest
// of the screens' names and geometries, so each arrangement keeps its own places.
QString windowPlaceKey(const QString& window, const QString& screenSet);
