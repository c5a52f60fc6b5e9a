#pragma once
// What the xmlui fuzzers share: one offscreen QApplication for the whole run, and a scratch file
// the loaders read their input from.

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>

namespace fuzzsupport {

inline void StartApplication(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(*argc, *argv);
    (void)app;
}

// Writes the input to a file of this process and returns its path.
inline QString WriteScratch(const unsigned char* data, size_t size, const char* suffix) {
    static const QString path = QDir::tempPath() + QStringLiteral("/qx_fuzz_%1%2")
                                                       .arg(QCoreApplication::applicationPid())
                                                       .arg(QString::fromLatin1(suffix));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    return path;
}

}  // namespace fuzzsupport
