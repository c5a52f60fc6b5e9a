/*
 * Builds the settings table from the rows in setting_rows.def and checks it at compile time, so a
 * Setting value can index the table directly. LenientInt reads stored text as a number. The read
 * helpers go through Settings::instance(), which first syncs with the file.
 */
#include "core/setting_keys.h"

#include "core/settings_store.h"

#include <cstddef>

namespace {

using R = SettingRule;
using C = SettingControl;

// clang-format off
constexpr SettingKey kKeys[] = {
#define PLAIN(id, key, def, rule) {Setting::id, key, def, R::rule, C::None, nullptr},
#define BOX(id, key, def, rule, control, field) {Setting::id, key, def, R::rule, C::CheckBox, control},
#define NUMBER(id, key, def, kind, control, field) {Setting::id, key, def, R::Number, C::kind, control},
#include "core/setting_rows.def"
#undef PLAIN
#undef BOX
#undef NUMBER
};
// clang-format on

constexpr std::size_t kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);
// A row added to the enum but not to the table, or the other way round, stops the build here.
static_assert(kKeyCount == static_cast<std::size_t>(Setting::Count), "one row per setting");

// The rows are looked up by their id, so the table must stay in the enum's order.
constexpr bool RowsInEnumOrder() {
    // Each row's id must equal its index, because settingKey indexes the array by the enum's
    // value.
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
    // Saturating at 2147483648 lets "-2147483648" come out as the lowest int. For " 99999999999x"
    // the value stops at 2147483648 and is then clamped to 2147483647. For "-42abc" the digits
    // stop at "a", giving -42.
    long long value = 0;
    for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > 2147483648LL) value = 2147483648LL;  // saturate rather than overflow
    }
    if (negative) value = -value;
    if (value > 2147483647LL) value = 2147483647LL;
    return static_cast<int>(value);
}

QString readSettingText(Setting id) { return Settings::instance().text(id); }
int readSettingInt(Setting id) { return Settings::instance().number(id); }
bool readSettingFlag(Setting id) { return Settings::instance().flag(id); }

int readOpacity(int fallback) {
    // The raw stored value is read by name and not through text(). An empty or missing value
    // therefore reads 0, which selects the caller's fallback rather than the table default.
    const int v = LenientInt(Settings::instance().value(settingName(Setting::BkTrans)));
    return v > 0 ? v : fallback;
}

// Values of 2, 3 or higher all give 17, and 0 or any negative gives 13.
int FontPixelSize(int choice) {
    if (choice == 1) return 15;
    if (choice > 1) return 17;
    return 13;
}

int readFontPixelSize() { return FontPixelSize(readSettingInt(Setting::FontSize)); }

bool isVersionSuppressed(const QString& versionText) {
    // The version text itself is the key. Any stored value whose leading number is nonzero counts
    // as suppressed, so "2" counts and "abc" does not.
    return LenientInt(Settings::instance().value(versionText)) != 0;
}

QString windowPlaceKey(const QString& window, const QString& screenSet) {
    // For example, window "main" and screen set "ab12" give "main_place_ab12".
    return window + QStringLiteral("_place_") + screenSet;
}
