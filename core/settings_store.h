#pragma once
// The settings store: one section of key=value lines in the settings file. No cache: every read
// goes to the file and every write goes straight to it. Used on the window thread.

#include <QString>

// The stored value of `key`, cut to 259 characters, or `defaultValue` when the key or the file is
// missing. Callers pass an empty default and apply their own (see setting_keys.h).
QString ReadSetting(const QString& key, const QString& defaultValue = QString());

// Stores `value` under `key`, creating the file (and the data folder) when needed. The file is
// replaced whole through a temporary file, so a crash never leaves it half written. A key that
// could not be read back as itself is refused and line breaks in a value become spaces.
// Returns whether the file was written.
bool WriteSetting(const QString& key, const QString& value);

// The same on a given file and section: the store's implementation, and what tests drive.
QString ReadIniValue(const QString& filePath, const QString& section, const QString& key,
                     const QString& defaultValue = QString());
bool WriteIniValue(const QString& filePath, const QString& section, const QString& key,
                   const QString& value);

inline constexpr int kMaxSettingLength = 259;
