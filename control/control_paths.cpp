#include "control/control_paths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Empty when `st` is a folder of this user closed to everyone else, else why not.
QString PrivateFolderError(const QByteArray& path, const struct stat& st) {
    const QString name = QFile::decodeName(path);
    if (!S_ISDIR(st.st_mode)) return QStringLiteral("%1 is not a folder").arg(name);
    if (st.st_uid != ::getuid())
        return QStringLiteral("%1 belongs to another user (uid %2)").arg(name).arg(st.st_uid);
    if ((st.st_mode & 077) != 0)
        return QStringLiteral("%1 is open to other users (mode %2)")
            .arg(name)
            .arg(st.st_mode & 0777, 3, 8, QLatin1Char('0'));
    return {};
}

// The temp-folder fallback: another user could have made the folder first (to read or replace
// our socket), so it must be ours, a folder (not a link) and closed to everyone else.
QString CheckTempFolder(const QByteArray& path) {
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("cannot create %1: %2")
            .arg(QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return QStringLiteral("cannot read %1").arg(QFile::decodeName(path));
    return PrivateFolderError(path, st);
}

}  // namespace

ControlPlace FindControlPlace() {
    ControlPlace place;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QByteArray folder;
    struct stat st {};
    // The session's runtime folder is followed if it is a link, as long as what it names is
    // private; only a missing one falls back to the temp folder.
    if (!runtime.isEmpty() && ::stat(runtime.constData(), &st) == 0) {
        folder = runtime;
        place.error = PrivateFolderError(folder, st);
        if (!place.error.isEmpty()) place.error = QStringLiteral("XDG_RUNTIME_DIR: ") + place.error;
    } else {
        folder =
            QFile::encodeName(QDir::tempPath()) + "/qxassistant-" + QByteArray::number(::getuid());
        place.error = CheckTempFolder(folder);
    }
    if (!place.error.isEmpty()) return place;
    place.folder = QFile::decodeName(folder);
    place.socketPath = place.folder + QStringLiteral("/qxassistant.sock");
    place.lockPath = place.folder + QStringLiteral("/qxassistant.lock");
    return place;
}
