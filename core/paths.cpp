/*
 * Builds the program's file paths from environment variables. The base folder is taken from
 * APPDATA, then XDG_CONFIG_HOME, then HOME. The data folder, the settings file and the cached
 * image names are each built by appending to the one before.
 */
#include "core/paths.h"

#include <QDir>

#include <cstdlib>

namespace {
QString envText(const char* name) {
    const char* v = std::getenv(name);
    return v ? QString::fromLocal8Bit(v) : QString();
}
}  // namespace

QString AppDataFolder() {
    const QString appData = envText("APPDATA");
    // An APPDATA longer than 255 characters is skipped as if unset.
    if (!appData.isEmpty() && appData.size() <= 255) return appData;
    const QString xdg = envText("XDG_CONFIG_HOME");
    if (!xdg.isEmpty()) return xdg;
    // With HOME unset as well, the result is "/.config".
    return envText("HOME") + QStringLiteral("/.config");
}

QString DataFolder() { return AppDataFolder() + QStringLiteral("/qxassistant/"); }

QString SettingsFilePath() { return DataFolder() + QStringLiteral("usr_config.ini"); }

QString CachedImagePath(long long number) {
    const QString folder = DataFolder();
    // mkdir makes one level only, so the data folder is not created unless its parent already
    // exists.
    QDir().mkdir(folder);
    return folder + QString::number(number) + QStringLiteral(".png");
}
