#include "core/settings_store.h"

#include "core/ini_text.h"
#include "core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <sys/stat.h>
#include <time.h>

namespace {

const QString kSection = QStringLiteral("assistant_setting");

// A file stamped this close to the moment it was read may still change within the same tick of
// the file system's clock, keeping its stamp: such a stamp is not trusted until it is older.
constexpr qint64 kClockTickNs = 100'000'000;

qint64 nowNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The file's bytes; false when it exists but cannot be read (rewriting it would lose it).
bool readFile(const QString& path, QByteArray* bytes) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        *bytes = file.readAll();
        return true;
    }
    bytes->clear();
    return !file.exists();
}

bool replaceFile(const QString& path, const QByteArray& bytes) {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.write(bytes);
    return out.commit();
}

QString cut(const QString& value) {
    return value.isNull() ? QString() : value.left(kMaxSettingLength);
}

}  // namespace

bool Settings::Stamp::operator==(const Stamp& o) const {
    return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
           modified == o.modified && statusChanged == o.statusChanged;
}

Settings::Stamp Settings::stampOf(const QString& path) {
    Stamp s;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    s.statusChanged = qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return s;
}

Settings& Settings::instance() {
    // Never destroyed: worker threads may still read settings while the process exits.
    static Settings* const settings = new Settings;
    return *settings;
}

Settings::Settings() {
    // The watch needs the application's event loop; without one (a helper tool) reads still
    // notice changes by the file's stamp.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // Announcements of changes found by a read on another thread are queued to the window thread.
    if (app->thread() != QThread::currentThread()) {
        moveToThread(app->thread());
        return;
    }
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &Settings::sync);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &Settings::sync);
}

void Settings::watch() {
    if (!m_watcher || QThread::currentThread() != thread()) return;
    // A write replaces the file, which ends a watch on it: the folder's watch sees the new one.
    const QFileInfo file(m_path);
    const QStringList wanted{m_path, file.absolutePath()};
    QStringList stale;
    for (const QString& p : m_watcher->files() + m_watcher->directories())
        if (!wanted.contains(p)) stale << p;
    if (!stale.isEmpty()) m_watcher->removePaths(stale);
    for (const QString& p : wanted)
        if (QFileInfo::exists(p) && !m_watcher->files().contains(p) &&
            !m_watcher->directories().contains(p))
            m_watcher->addPath(p);
}

std::vector<Setting> Settings::loadLocked(const QByteArray& bytes, const Stamp& stamp,
                                          qint64 readAt) {
    m_stamp = stamp;
    m_stampTrusted =
        !stamp.exists || readAt - std::max(stamp.modified, stamp.statusChanged) > kClockTickNs;
    std::vector<Setting> changedIds;
    if (m_loaded && bytes == m_bytes) return changedIds;
    const QHash<QString, QString> values = ini::sectionValues(bytes, kSection);
    for (const SettingKey& row : settingKeys()) {
        const QString key = QString::fromLatin1(row.name).toCaseFolded();
        if (cut(values.value(key)) != cut(m_values.value(key))) changedIds.push_back(row.id);
    }
    m_bytes = bytes;
    m_values.clear();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        m_values.insert(it.key(), cut(it.value()));
    if (!changedIds.empty() || !m_loaded) {
#define PLAIN(id, key, def, rule)
#define BOX(id, key, def, rule, control, field) m_filters.field = flagLocked(Setting::id);
#define NUMBER(id, key, def, kind, control, field) m_filters.field = numberLocked(Setting::id);
#include "core/setting_rows.def"
#undef PLAIN
#undef BOX
#undef NUMBER
        m_loaded = true;
    }
    return changedIds;
}

std::vector<Setting> Settings::syncLocked() {
    const QString path = SettingsFilePath();
    const bool moved = path != m_path;
    if (moved) {
        m_path = path;
        watch();
    }
    const Stamp stamp = stampOf(m_path);
    if (!moved && stamp == m_stamp && m_stampTrusted) return {};
    const qint64 readAt = nowNs();
    QByteArray bytes;
    if (!readFile(m_path, &bytes)) return {};  // unreadable for now: keep what was read before
    return loadLocked(bytes, stamp, readAt);
}

void Settings::announce(const std::vector<Setting>& ids) {
    for (Setting id : ids) emit changed(id);
}

void Settings::sync() {
    std::vector<Setting> ids;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        ids = syncLocked();
        watch();
    }
    announce(ids);
}

// A read that finds the file changed by someone else announces it later, from the event loop,
// so no receiver runs inside a read.
void Settings::syncForReadLocked() {
    std::vector<Setting> ids = syncLocked();
    if (!ids.empty())
        QMetaObject::invokeMethod(
            this, [this, ids] { announce(ids); }, Qt::QueuedConnection);
}

QString Settings::value(const QString& key) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    syncForReadLocked();
    return m_values.value(key.toCaseFolded());
}

QString Settings::textLocked(Setting id) const {
    const SettingKey& row = settingKey(id);
    const QString stored = m_values.value(QString::fromLatin1(row.name).toCaseFolded());
    return stored.isEmpty() ? QString::fromLatin1(row.defaultText) : stored;
}

int Settings::numberLocked(Setting id) const { return LenientInt(textLocked(id)); }

bool Settings::flagLocked(Setting id) const {
    const int v = numberLocked(id);
    return settingKey(id).rule == SettingRule::OnWhenZero ? v == 0 : v == 1;
}

QString Settings::text(Setting id) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    syncForReadLocked();
    return textLocked(id);
}

int Settings::number(Setting id) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    syncForReadLocked();
    return numberLocked(id);
}

bool Settings::flag(Setting id) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    syncForReadLocked();
    return flagLocked(id);
}

const DisplayFilters& Settings::filters() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    syncForReadLocked();
    return m_filters;
}

bool Settings::setFlag(Setting id, bool on) {
    const bool one = settingKey(id).rule == SettingRule::OnWhenZero ? !on : on;
    return set(id, one ? QStringLiteral("1") : QStringLiteral("0"));
}

bool Settings::setValue(const QString& key, const QString& value) {
    return setValues({{key, value}});
}

bool Settings::setValues(const std::vector<std::pair<QString, QString>>& values) {
    for (const auto& kv : values)
        if (!ini::isStorableKey(kv.first)) return false;
    std::vector<Setting> ids;
    bool ok = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        ids = syncLocked();
        // The data folder normally exists (the image cache makes it at start-up); making it here
        // too means a first change on a fresh profile is not silently lost.
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        // The file as it is now, not as it was last read: a change another process made a moment
        // ago is kept.
        const Stamp before = stampOf(m_path);
        qint64 readAt = nowNs();
        QByteArray old;
        if (readFile(m_path, &old)) {
            for (Setting id : loadLocked(old, before, readAt)) ids.push_back(id);
            QByteArray bytes = old;
            for (const auto& kv : values)
                bytes = ini::withValue(bytes, kSection, kv.first.trimmed(),
                                       ini::storableValue(kv.second));
            ok = bytes == old || replaceFile(m_path, bytes);
            if (ok && bytes != old) {
                const Stamp after = stampOf(m_path);
                readAt = nowNs();
                for (Setting id : loadLocked(bytes, after, readAt)) ids.push_back(id);
            }
        }
        watch();
    }
    announce(ids);
    return ok;
}

QString ReadSetting(const QString& key, const QString& defaultValue) {
    const QString value = Settings::instance().value(key);
    return value.isNull() ? defaultValue : value;
}

bool WriteSetting(const QString& key, const QString& value) {
    return Settings::instance().setValue(key, value);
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
    if (!readFile(filePath, &old)) return false;
    const QByteArray bytes = ini::withValue(old, section, key.trimmed(), ini::storableValue(value));
    return bytes == old || replaceFile(filePath, bytes);
}
