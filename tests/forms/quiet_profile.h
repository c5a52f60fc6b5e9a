#pragma once
// Window tests run in a data folder of their own whose settings say the new-user tips were seen,
// so no tip window opens over the window under test.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

inline bool UseQuietProfile(const QTemporaryDir& dir) {
    if (!dir.isValid()) return false;
    qputenv("APPDATA", dir.path().toUtf8());
    QDir().mkpath(dir.path() + QStringLiteral("/qxassistant"));
    QFile ini(dir.path() + QStringLiteral("/qxassistant/usr_config.ini"));
    return ini.open(QIODevice::WriteOnly) &&
           ini.write("[assistant_setting]\nnot_show_new_tip=1\n") > 0;
}
