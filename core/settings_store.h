#pragma once
// The settings store: one section of key=value lines in the settings file, held in memory by one
// settings object. Reads come from memory; each write goes straight to the file and then names
// every setting it changed in Settings::changed. A write by another process (or a hand edit) is
// noticed too: a watch on the file announces it, and every read first compares the file's stamp
// (inode, size, times) with the one it was loaded at.

#include "core/display_settings.h"
#include "core/setting_keys.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <mutex>
#include <utility>
#include <vector>

class QFileSystemWatcher;

inline constexpr int kMaxSettingLength = 259;

// The settings file's one section, in memory. Created on the first instance() call (the window
// thread, before any worker thread exists) and never destroyed. Reads and writes may come from
// any thread; `changed` is raised on the thread that wrote, or on the object's own thread for a
// change another process made.
class Settings : public QObject {
    Q_OBJECT

public:
    // The object for the current settings file (it follows SettingsFilePath(), which tests move).
    static Settings& instance();

    // The stored value of `key`, cut to 259 characters; a null QString when the key or the file
    // is missing.
    QString value(const QString& key);
    // A table setting: the stored text, or the row's default when empty or missing; that text
    // as a lenient number; that number by the row's flag rule.
    QString text(Setting id);
    int number(Setting id);
    bool flag(Setting id);
    // The display filters as the file holds them now; the reference stays valid and follows
    // every change. Read on the window thread.
    const DisplayFilters& filters();

    // Stores `value` under `key` (line breaks become spaces), creating the file and the data
    // folder when needed; the file is replaced whole through a temporary file, so a crash never
    // leaves it half written. A key that could not be read back as itself is refused. Returns
    // whether the file holds the value now.
    bool setValue(const QString& key, const QString& value);
    // Several keys in one write, announced once all are stored.
    bool setValues(const std::vector<std::pair<QString, QString>>& values);
    bool set(Setting id, const QString& text) { return setValue(settingName(id), text); }
    bool setNumber(Setting id, int value) { return set(id, QString::number(value)); }
    // "1" when on, "0" when off; the other way round for an OnWhenZero row.
    bool setFlag(Setting id, bool on);

signals:
    // Once per table setting whose stored text a write or another process changed, after the
    // new value is readable.
    void changed(Setting id);

private:
    Settings();
    struct Stamp {
        bool exists = false;
        quint64 device = 0, inode = 0;
        qint64 size = 0, modified = 0, statusChanged = 0;  // times in ns
        bool operator==(const Stamp& o) const;
    };
    static Stamp stampOf(const QString& path);
    // Brings the memory in step with the file; returns the table settings whose text changed.
    // Called with m_mutex held.
    std::vector<Setting> syncLocked();
    void syncForReadLocked();
    std::vector<Setting> loadLocked(const QByteArray& bytes, const Stamp& stamp, qint64 readAt);
    QString textLocked(Setting id) const;
    int numberLocked(Setting id) const;
    bool flagLocked(Setting id) const;
    void announce(const std::vector<Setting>& ids);
    void sync();
    void watch();

    std::recursive_mutex m_mutex;
    QString m_path;
    Stamp m_stamp;
    bool m_stampTrusted = false;  // false while a write in the same clock tick could hide
    QByteArray m_bytes;
    bool m_loaded = false;
    QHash<QString, QString> m_values;  // case-folded key -> stored value, cut to 259
    DisplayFilters m_filters;
    QFileSystemWatcher* m_watcher = nullptr;
};

// The same through Settings::instance(): the stored value or `defaultValue`, and a write.
QString ReadSetting(const QString& key, const QString& defaultValue = QString());
bool WriteSetting(const QString& key, const QString& value);

// The same on a given file and section, without any memory: what tests drive.
QString ReadIniValue(const QString& filePath, const QString& section, const QString& key,
                     const QString& defaultValue = QString());
bool WriteIniValue(const QString& filePath, const QString& section, const QString& key,
                   const QString& value);
