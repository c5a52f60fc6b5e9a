#pragma once
// The two picture operations: a gift icon squeezed to a fixed size, and the host's portrait
// cropped to the ellipse inscribed in it. Both write PNG files. Any thread (QImage only).

#include <QImage>
#include <QString>

// Loads `source` (any format Qt reads) and writes `target` as a PNG of exactly width x height,
// stretched without keeping the aspect ratio, smoothly. Does nothing when the source cannot be
// read or is empty.
void ScaleToPng(const QString& source, const QString& target, int width, int height);

// Writes `target` as a PNG of the image's size in which only the inscribed ellipse shows the
// image; the corners are transparent. An existing file is replaced.
void CircularPortrait(const QImage& image, const QString& target);
