#include "core/setting_keys.h"

#include "core/settings_store.h"

#include <cstddef>

namespace {

using R = SettingRule;
using S = Setting;

// clang-format off
const SettingKey kKeys[] = {
    {S::BkColor,                   "bk_color",                      "0",  R::Number},
    {S::FontSize,                  "font_size",                     "0",  R::Number},
    {S::BkTrans,                   "bk_trans",                      "",   R::Opacity},
    {S::ChatWealth,                "chat_wealth",                   "1",  R::Number},
    {S::ShowChatOnWealth,          "show_chat_on_wealth",           "0",  R::Flag},
    {S::ShowChatTime,              "show_chat_time",                "0",  R::Flag},
    {S::EnterWealth,               "enter_wealth",                  "10", R::Number},
    {S::ShowEnterOnWealth,         "show_enter_on_wealth",          "1",  R::Flag},
    {S::ShowEnterFromLiveNotify,   "show_enter_from_live_notify",   "1",  R::Flag},
    {S::ShowEnterFromDecree,       "show_enter_from_decree",        "1",  R::Flag},
    {S::ShowEnterFromShout,        "show_enter_from_shout",         "1",  R::Flag},
    {S::ShowEnterFromBigV,         "show_enter_from_bigV",          "1",  R::Flag},
    {S::ShowEnterFromWonderful,    "show_enter_from_wonderful",     "1",  R::Flag},
    {S::ShowEnterFromGameCategory, "show_enter_from_game_category", "1",  R::Flag},
    {S::IconWealth,                "icon_wealth",                   "10", R::Number},
    {S::ShowIconOnWealth,          "show_icon_on_wealth",           "1",  R::Flag},
    {S::ShowRole,                  "show_role",                     "1",  R::Flag},
    {S::ShowFansBadge,             "show_fans_badge",               "1",  R::Flag},
    {S::ShowNoble,                 "show_noble",                    "1",  R::Flag},
    {S::ShowGuard,                 "show_guard",                    "1",  R::Flag},
    {S::ShowClientType,            "show_client_type",              "0",  R::Flag},
    {S::SplitGiftMessage,          "split_gift_message",            "0",  R::Flag},
    {S::ShowFreeGift,              "show_free_gift",                "1",  R::Flag},
    {S::GiftPrice,                 "gift_price",                    "0",  R::Number},
    {S::ShowGiftOnPrice,           "show_gift_on_price",            "0",  R::Flag},
    {S::FilterSong,                "filter_song",                   "0",  R::OnWhenZero},
    {S::FilterTopic,               "filter_topic",                  "0",  R::OnWhenZero},
    {S::FilterSupport,             "filter_support",                "0",  R::OnWhenZero},
    {S::FixedKeyModifier,          "fixed_key_modifier",            "0",  R::Number},
    {S::FixedKeyVkey,              "fixed_key_vkey",                "0",  R::Number},
    {S::NotShowNewTip,             "not_show_new_tip",              "0",  R::Flag},
};
// clang-format on

static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == static_cast<std::size_t>(Setting::Count),
              "one row per setting");

}  // namespace

const SettingKey& settingKey(Setting id) { return kKeys[static_cast<int>(id)]; }

QString settingName(Setting id) { return QString::fromLatin1(settingKey(id).name); }

int LenientInt(const QString& text) {
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    long long value = 0;
    for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > 2147483648LL) value = 2147483648LL;  // saturate rather than overflow
    }
    if (negative) value = -value;
    if (value > 2147483647LL) value = 2147483647LL;
    return static_cast<int>(value);
}

QString readSettingText(Setting id) {
    const QString stored = ReadSetting(settingName(id));
    return stored.isEmpty() ? QString::fromLatin1(settingKey(id).defaultText) : stored;
}

int readSettingInt(Setting id) { return LenientInt(readSettingText(id)); }

bool readSettingFlag(Setting id) {
    const int v = readSettingInt(id);
    return settingKey(id).rule == SettingRule::OnWhenZero ? v == 0 : v == 1;
}

int readOpacity(int fallback) {
    const int v = LenientInt(ReadSetting(settingName(Setting::BkTrans)));
    return v > 0 ? v : fallback;
}

int FontPixelSize(int choice) {
    if (choice == 1) return 15;
    if (choice > 1) return 17;
    return 13;
}

int readFontPixelSize() { return FontPixelSize(readSettingInt(Setting::FontSize)); }

bool isVersionSuppressed(const QString& versionText) {
    return LenientInt(ReadSetting(versionText)) != 0;
}
