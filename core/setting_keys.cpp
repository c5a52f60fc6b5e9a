#include "core/setting_keys.h"

#include "core/assistant_logic.h"
#include "core/display_settings.h"
#include "core/settings_store.h"

#include <cstddef>

namespace {

using R = SettingRule;
using S = Setting;
using C = SettingControl;
using L = AssistantLogic;
using F = DisplayFilters;

// A key read where it is needed; any control it has is handled by hand.
constexpr SettingKey Plain(S id, const char* name, const char* def, R rule) {
    return {id, name, def, rule, C::None, nullptr, nullptr, nullptr, nullptr, nullptr};
}

// A check box of the settings window; `field` is null where the overlay reacts by hand.
constexpr SettingKey Box(S id, const char* name, const char* def, R rule, const char* control,
                         FlagSignal signal, FlagField field) {
    return {id, name, def, rule, C::CheckBox, control, signal, nullptr, field, nullptr};
}

// A number typed into a text field of the settings window.
constexpr SettingKey Number(S id, const char* name, const char* def, C kind, const char* control,
                            NumberSignal signal, NumberField field) {
    return {id, name, def, R::Number, kind, control, nullptr, signal, nullptr, field};
}

// clang-format off
constexpr SettingKey kKeys[] = {
    Plain(S::BkColor,   "bk_color",  "0", R::Number),
    Plain(S::FontSize,  "font_size", "0", R::Number),
    Plain(S::BkTrans,   "bk_trans",  "",  R::Opacity),
    Number(S::ChatWealth, "chat_wealth", "1", C::NumberField, "chatMinimumWealth",
           &L::sigChatWealthChange, &F::chatWealth),
    Box(S::ShowChatOnWealth, "show_chat_on_wealth", "0", R::Flag, "chkShowChatOnWealth",
        &L::sigShowChatOnWealthChecked, &F::showChatOnWealth),
    Box(S::ShowChatTime, "show_chat_time", "0", R::Flag, "chkShowChatTime",
        &L::sigShowChatTimeChecked, &F::showChatTime),
    Number(S::EnterWealth, "enter_wealth", "10", C::NumberField, "enterMinimumWealth",
           &L::sigEnterWealthChange, &F::enterWealth),
    Box(S::ShowEnterOnWealth, "show_enter_on_wealth", "1", R::Flag, "chkShowEnterOnWealth",
        &L::sigShowEnterOnWealthChecked, &F::showEnterOnWealth),
    Box(S::ShowEnterFromLiveNotify, "show_enter_from_live_notify", "1", R::Flag,
        "chkShowEnterFromLiveNotify", &L::sigShowEnterFromLiveNotifyChecked,
        &F::showEnterFromLiveNotify),
    Box(S::ShowEnterFromDecree, "show_enter_from_decree", "1", R::Flag, "chkShowEnterFromDecree",
        &L::sigShowEnterFromDecreeChecked, &F::showEnterFromDecree),
    Box(S::ShowEnterFromShout, "show_enter_from_shout", "1", R::Flag, "chkShowEnterFromShout",
        &L::sigShowEnterFromShoutChecked, &F::showEnterFromShout),
    Box(S::ShowEnterFromBigV, "show_enter_from_bigV", "1", R::Flag, "chkShowEnterFromBigV",
        &L::sigShowEnterFromBigVChecked, &F::showEnterFromBigV),
    Box(S::ShowEnterFromWonderful, "show_enter_from_wonderful", "1", R::Flag,
        "chkShowEnterFromWonderful", &L::sigShowEnterFromWonderfulChecked,
        &F::showEnterFromWonderful),
    Box(S::ShowEnterFromGameCategory, "show_enter_from_game_category", "1", R::Flag,
        "chkShowEnterFromGameCategory", &L::sigShowEnterFromGameCategoryChecked,
        &F::showEnterFromGameCategory),
    Number(S::IconWealth, "icon_wealth", "10", C::NumberField, "iconMinimumWealth",
           &L::sigIconWealthChange, &F::iconWealth),
    Box(S::ShowIconOnWealth, "show_icon_on_wealth", "1", R::Flag, "chkShowIconOnWealth",
        &L::sigShowIconOnWealthChecked, &F::showIconOnWealth),
    Box(S::ShowRole, "show_role", "1", R::Flag, "chkShowRole",
        &L::sigShowRoleChecked, &F::showRole),
    Box(S::ShowFansBadge, "show_fans_badge", "1", R::Flag, "chkShowFansBadge",
        &L::sigShowFansBadgeChecked, &F::showFansBadge),
    Box(S::ShowNoble, "show_noble", "1", R::Flag, "chkShowNoble",
        &L::sigShowNobleChecked, &F::showNoble),
    Box(S::ShowGuard, "show_guard", "1", R::Flag, "chkShowGuard",
        &L::sigShowGuardChecked, &F::showGuard),
    Box(S::ShowClientType, "show_client_type", "0", R::Flag, "chkShowClientType",
        &L::sigShowClientTypeChecked, &F::showClientType),
    // The overlay moves its gift pane on this one, so it has no filter field.
    Box(S::SplitGiftMessage, "split_gift_message", "0", R::Flag, "chkSeperateGiftMessage",
        &L::sigSplitGiftMessageChecked, nullptr),
    // The free-gift box comes before the price box: filled last, the price filter wins when a
    // hand-edited file turns both on.
    Box(S::ShowFreeGift, "show_free_gift", "1", R::Flag, "chkShowFreeGift",
        &L::sigShowFreeGiftChecked, &F::showFreeGift),
    Number(S::GiftPrice, "gift_price", "0", C::TextField, "giftMinimumValue",
           &L::sigGiftPriceChange, &F::giftPrice),
    Box(S::ShowGiftOnPrice, "show_gift_on_price", "0", R::Flag, "chkShowGiftOnPrice",
        &L::sigShowGiftOnPriceChecked, &F::showGiftOnPrice),
    Box(S::FilterSong, "filter_song", "0", R::OnWhenZero, "chkSongKey",
        &L::sigSongChecked, &F::filterSong),
    Box(S::FilterTopic, "filter_topic", "0", R::OnWhenZero, "chkTopicKey",
        &L::sigTopicChecked, &F::filterTopic),
    Box(S::FilterSupport, "filter_support", "0", R::OnWhenZero, "chkSupportKey",
        &L::sigSupportChecked, &F::filterSupport),
    Plain(S::FixedKeyModifier, "fixed_key_modifier", "0", R::Number),
    Plain(S::FixedKeyVkey,     "fixed_key_vkey",     "0", R::Number),
    Plain(S::NotShowNewTip,    "not_show_new_tip",   "0", R::Flag),
    // The browser-source page: its port (the next free one is used when taken), its secret and
    // the address it listens on (empty: 127.0.0.1 only).
    Plain(S::PagePort,         "page_port",          "18090", R::Number),
    Plain(S::PageToken,        "page_token",         "",  R::Number),
    Plain(S::PageAddress,      "page_address",       "",  R::Number),
    // The interaction window's "每人一票" box.
    Plain(S::OnePerViewer,      "one_vote_per_viewer", "0", R::Flag),
    // The overlay header's messages-per-minute meter; the overlay reacts by hand.
    Box(S::ShowActivityMeter, "show_activity_meter", "1", R::Flag, "chkShowActivityMeter",
        &L::sigShowActivityMeterChecked, nullptr),
    // Chat-line marks: "新" on a viewer's first line of the session, "首次" on a viewer never
    // seen in this room before.
    Box(S::MarkNewViewer, "mark_new_viewer", "0", R::Flag, "chkMarkNewViewer",
        &L::sigMarkNewViewerChecked, nullptr),
    Box(S::MarkFirstVisit, "mark_first_visit", "1", R::Flag, "chkMarkFirstVisit",
        &L::sigMarkFirstVisitChecked, nullptr),
    Plain(S::HistoryDays,      "history_days",       "90", R::Number),
    Plain(S::HistorySizeMb,    "history_size_mb",    "500", R::Number),
    Plain(S::RecapNoAutoShow,  "recap_no_auto_show", "0", R::Flag),
};
// clang-format on

constexpr std::size_t kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);
static_assert(kKeyCount == static_cast<std::size_t>(Setting::Count), "one row per setting");

// The rows are looked up by their id, so the table must stay in the enum's order.
constexpr bool RowsInEnumOrder() {
    for (std::size_t i = 0; i < kKeyCount; ++i)
        if (static_cast<std::size_t>(kKeys[i].id) != i) return false;
    return true;
}
static_assert(RowsInEnumOrder(), "rows in the order of enum Setting");

}  // namespace

const SettingKey& settingKey(Setting id) { return kKeys[static_cast<int>(id)]; }
const SettingKey* settingKeysBegin() { return kKeys; }
const SettingKey* settingKeysEnd() { return kKeys + kKeyCount; }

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

QString windowPlaceKey(const QString& window, const QString& screenSet) {
    return window + QStringLiteral("_place_") + screenSet;
}
