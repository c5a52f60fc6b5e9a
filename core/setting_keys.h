#pragma once
// Every key of the settings file with its default and the rule its stored text is read by.
// All readers go through this table, so no default is written twice.

#include <QString>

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
    Count
};

enum class SettingRule {
    Number,      // lenient integer; the default when the text is empty
    Flag,        // on only when the text reads exactly 1; the default when empty
    OnWhenZero,  // the interaction kinds: on when the text reads 0 (or is empty)
    Opacity,     // "bk_trans": the value when it reads above 0, else the reader's own default
};

struct SettingKey {
    Setting id;
    const char* name;
    const char* defaultText;  // what an empty or missing value stands for
    SettingRule rule;
};

const SettingKey& settingKey(Setting id);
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
