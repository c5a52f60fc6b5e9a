#pragma once
// Points the process's file log at a temporary file so a test can read what was logged.

#include "log/file_log.h"

#include <QFile>
#include <QTemporaryDir>

class LogCapture {
public:
    LogCapture() {
        m_path = m_dir.path() + QStringLiteral("/test.log");
        LogOpen(m_path);
    }
    // Everything logged since the last call.
    QString take() {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly)) return QString();
        const QByteArray all = file.readAll();
        const QString fresh = QString::fromUtf8(all.mid(m_offset));
        m_offset = all.size();
        return fresh;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    qsizetype m_offset = 0;
};
