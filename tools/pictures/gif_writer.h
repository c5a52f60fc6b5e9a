#pragma once
// Writes an endlessly looping animated GIF with giflib (Qt reads GIF but cannot write it).
// Frames are flattened on an opaque background and share one palette of at most 256 colours.

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

namespace pictures {

bool writeAnimatedGif(const QString& path, const QList<QImage>& frames, int delayMs,
                      const QColor& background);

}  // namespace pictures
