#pragma once
// Writes an animated GIF with giflib: one palette of up to 255 colours shared by all frames (median
// cut over the opaque pixels), index 255 transparent, every frame replacing the one before.

#include <QImage>
#include <QList>
#include <QString>

bool WriteAnimatedGif(const QString& path, const QList<QImage>& frames, int delayMs);
