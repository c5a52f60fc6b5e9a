#pragma once
// Every key of the settings file with its default, the rule its stored text is read by and,
// where they apply, the settings window's control, the controller signal that announces a change
// and the overlay's display-filter field. The settings window, the overlay and the filter reader
// loop over this table, so a setting is described once.

#include "core/xsignals.h"

#include <QString>

class AssistantLogic;
struct DisplayFilters;

enum class Setting {
    BkColor,
    FontSize,
    BkTrans,
    ChatWealth,
    ShowChatOnWealth,
    ShowChatTime,
    EnterWealth,
    ShowEnterOnWealth,
    ShowEnterFromLiveNotify,
    ShowEnterFromDecree,
    ShowEnterFromShout,
    ShowEnterFromBigV,
    ShowEnterFromWonderful,
    ShowEnterFromGameCategory,
    IconWealth,
    ShowIconOnWealth,
    ShowRole,
    ShowFansBadge,
    ShowNoble,
    ShowGuard,
    ShowClientType,
    SplitGiftMessage,
    ShowFreeGift,
    GiftPrice,
    ShowGiftOnPrice,
    FilterSong,
    FilterTopic,
    FilterSupport,
    FixedKeyModifier,
    FixedKeyVkey,
    NotShowNewTip,
    PagePort,
    PageToken,
    PageAddress,
    OnePerViewer,
    ShowActivityMeter,
    MarkNewViewer,
    MarkFirstVisit,
    HistoryDays,      // sessions kept this many days (0 keeps all)
    HistorySizeMb,    // the history's data kept under this many MB (0 no cap)
    RecapNoAutoShow,  // "不再自动显示": no recap window after a logout
    Count
};

enum class SettingRule {
    Number,      // lenient integer; the default when the text is empty
    Flag,        // on only when the text reads exactly 1; the default when empty
    OnWhenZero,  // the interaction kinds: on when the text reads 0 (or is empty)
    Opacity,     // "bk_trans": the value when it reads above 0, else the reader's own default
};

// The settings window's control for a key, when it has exactly one.
enum class SettingControl {
    None,         // no control, or one the window handles by hand (radio groups, slider, hot key)
    CheckBox,     // stores the flag by the rule, announces the ticked state
    NumberField,  // stores the text as typed, announces its number; filled with the read number
    TextField,    // as NumberField, but filled with the stored text unchanged
};

using FlagSignal = xsignals::signal<void(bool)> AssistantLogic::*;
using NumberSignal = xsignals::signal<void(int)> AssistantLogic::*;
using FlagField = bool DisplayFilters::*;
using NumberField = int DisplayFilters::*;

struct SettingKey {
    Setting id;
    const char* name;
    const char* defaultText;  // what an empty or missing value stands for
    SettingRule rule;
    // Where they apply; null where they do not.
    SettingControl controlKind;
    const char* control;  // the settings window control's object name
    FlagSignal flagSignal;
    NumberSignal numberSignal;
    FlagField flagField;
    NumberField numberField;
};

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

// The stored text, or the table's default when it is empty or missing.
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
