#include "core/settings_store.h"

#include "core/ini_text.h"
#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
const QString kSection = QStringLiteral("assistant_setting");
}

QString ReadIniValue(const QString& filePath, const QString& section, const QString& key,
                     const QString& defaultValue) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) return defaultValue;
    const QString value = ini::readValue(file.readAll(), section, key);
    if (value.isNull()) return defaultValue;
    return value.left(kMaxSettingLength);
}

bool WriteIniValue(const QString& filePath, const QString& section, const QString& key,
                   const QString& value) {
    if (!ini::isStorableKey(key)) return false;
    QByteArray old;
    QFile current(filePath);
    if (current.open(QIODevice::ReadOnly)) {
        old = current.readAll();
        current.close();
    } else if (current.exists()) {
        return false;  // unreadable: rewriting it would lose what it holds
    }
    const QByteArray bytes = ini::withValue(old, section, key.trimmed(), ini::storableValue(value));
    if (bytes == old) return true;

    QSaveFile out(filePath);
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.write(bytes);
    return out.commit();
}

QString ReadSetting(const QString& key, const QString& defaultValue) {
    return ReadIniValue(SettingsFilePath(), kSection, key, defaultValue);
}

bool WriteSetting(const QString& key, const QString& value) {
    // The data folder normally exists (the image cache makes it at start-up); making it here too
    // means a first change on a fresh profile is not silently lost.
    QDir().mkpath(DataFolder());
    return WriteIniValue(SettingsFilePath(), kSection, key, value);
}
