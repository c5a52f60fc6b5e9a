#pragma once
// Writes an ANI animation: "ANI", the frame count, the picture name and delay mode 1 as CR LF
// lines, one delay line per frame, then the frames side by side as one PNG strip.

#include <QImage>
#include <QList>
#include <QString>

bool WriteAni(const QString& path, const QString& pictureName, const QList<QImage>& frames,
              int delayMs);
