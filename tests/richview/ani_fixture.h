/*
 * Builds ANI test data: header lines for the magic word, frame count, picture name, delay mode and
 * delays, each ended by a chosen line ending, followed by a PNG holding all frames side by side.
 * AniRecipe sets every field, and MakeAni writes them in that fixed order. FakeNow holds one
 * shared counter that tests move by hand and FakeTick reads.
 */
#pragma once
// Builds ANI files for the tests: frame i of the strip is filled with FrameColor(i).

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>

inline QColor FrameColor(int i) {
    return QColor::fromHsv((i * 37) % 360, 200, 120 + (i * 13) % 120);
}

inline QByteArray PngStrip(int frames, int frameWidth, int frameHeight) {
    // qMax keeps at least one frame, so a zero or negative frame count still gets a drawable
    // strip.
    QImage strip(frameWidth * qMax(frames, 1), frameHeight, QImage::Format_ARGB32);
    QPainter painter(&strip);
    for (int i = 0; i < qMax(frames, 1); ++i)
        painter.fillRect(i * frameWidth, 0, frameWidth, frameHeight, FrameColor(i));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    strip.save(&buffer, "PNG");
    return png;
}

struct AniRecipe {
    int frames = 2;
    int frameWidth = 24;
    int frameHeight = 24;
    int delayMode = 1;
    QList<int> delays = {100, 100};
    QByteArray eol = QByteArrayLiteral("\r\n");
    QByteArray countText;  // overrides the count line when set
};

inline QByteArray MakeAni(const AniRecipe& recipe) {
    QByteArray out = "ANI" + recipe.eol;
    // countText replaces only the count line while the strip is still drawn with frames, letting
    // tests state a count that disagrees with the pixels.
    out += (recipe.countText.isEmpty() ? QByteArray::number(recipe.frames) : recipe.countText) +
           recipe.eol;
    out += "000.png" + recipe.eol;
    out += QByteArray::number(recipe.delayMode) + recipe.eol;
    for (int delay : recipe.delays) out += QByteArray::number(delay) + recipe.eol;
    out += PngStrip(recipe.frames, recipe.frameWidth, recipe.frameHeight);
    return out;
}

inline QString WriteFile(const QString& dir, const QString& name, const QByteArray& bytes) {
    const QString path = QDir(dir).filePath(name);
    QFile file(path);
    // Returns an empty path when the file cannot be opened.
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(bytes);
    return path;
}

// A controllable millisecond counter for the animation pool.
inline quint32& FakeNow() {
    // Static, so every caller shares one counter; it starts at 1000.
    static quint32 now = 1000;
    return now;
}
inline quint32 FakeTick() { return FakeNow(); }
