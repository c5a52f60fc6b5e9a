#include "control/control_paths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The temp-folder fallback: another user could have made the folder first (to read or replace
// our socket), so it must be ours, a folder (not a link) and closed to everyone else.
QString CheckPrivateFolder(const QByteArray& path) {
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("cannot create %1: %2")
            .arg(QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return QStringLiteral("cannot read %1").arg(QFile::decodeName(path));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        return QStringLiteral("%1 is not a private folder of this user")
            .arg(QFile::decodeName(path));
    return {};
}

}  // namespace

ControlPlace FindControlPlace() {
    ControlPlace place;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QFile::decodeName(runtime)).exists()) {
        place.folder = QFile::decodeName(runtime);
    } else {
        const QByteArray folder =
            QFile::encodeName(QDir::tempPath()) + "/qxassistant-" + QByteArray::number(::getuid());
        place.error = CheckPrivateFolder(folder);
        if (!place.error.isEmpty()) return place;
        place.folder = QFile::decodeName(folder);
    }
    place.socketPath = place.folder + QStringLiteral("/qxassistant.sock");
    place.lockPath = place.folder + QStringLiteral("/qxassistant.lock");
    return place;
}
