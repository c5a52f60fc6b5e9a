#pragma once
// The folders the program keeps its files in. Paths use "/" and folders end with "/".

#include <QString>

// $APPDATA when it is set, non-empty and at most 255 characters; otherwise $XDG_CONFIG_HOME,
// else $HOME/.config. No trailing "/".
QString AppDataFolder();

// AppDataFolder() + "/qxassistant/": settings, cached images and crash dumps live here.
QString DataFolder();

// DataFolder() + "usr_config.ini".
QString SettingsFilePath();

// Makes sure the data folder exists (one level; a failure is ignored) and returns
// DataFolder() + number + ".png". Gift icons are cached by sale id, portraits by short number.
QString CachedImagePath(long long number);
