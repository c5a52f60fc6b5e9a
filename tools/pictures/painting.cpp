/*
 * Shared state and helpers for the picture groups. setOutputRoot stores the output folder in a
 * file-local root, outputPath joins it with each relative path, and save writes a picture there
 * and counts it for savedCount. Canvas gives each picture a transparent premultiplied image with a
 * painter already begun on it, and callers end that painter before saving the image. The remaining
 * helpers build fonts, gradients, rounded paths, centred text and colour blends.
 */
#include "tools/pictures/painting.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace pictures {
namespace {

// Empty until setOutputRoot runs; with an empty root, outputPath builds paths that start at the
// filesystem root.
QString g_root;
int g_saved = 0;

}  // namespace

Canvas::Canvas(int width, int height) : image(width, height, QImage::Format_ARGB32_Premultiplied) {
    image.fill(Qt::transparent);
    painter.begin(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

void setOutputRoot(const QString& root) { g_root = root; }

QString outputPath(const QString& relativePath) {
    const QString path = g_root + QLatin1Char('/') + relativePath;
    // Creates the file's folder on every call; its result is not checked, so a failure shows up
    // only as a failed write in save.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

bool save(const QImage& image, const QString& relativePath, int quality) {
    const QString path = outputPath(relativePath);
    // Straight alpha keeps the files small and identical across runs.
    const QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // A null format lets QImage choose the writer from the file suffix, and quality -1 keeps the
    // writer's default.
    if (!out.save(path, nullptr, quality)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    ++g_saved;
    return true;
}

int savedCount() { return g_saved; }

QFont uiFont(int pixelSize, bool bold) {
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

QLinearGradient verticalGradient(const QRectF& rect, const QColor& top, const QColor& bottom) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

QPainterPath roundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void drawCentredText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                     const QColor& color, bool shadow) {
    painter.save();
    painter.setFont(font);
    if (shadow) {
        painter.setPen(QColor(0, 0, 0, 90));
        // The shadow copy is drawn 0.8 pixels lower and first, so the main text covers all of it
        // but its lower edge.
        painter.drawText(rect.translated(0, 0.8), Qt::AlignCenter, text);
    }
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, text);
    painter.restore();
}

QColor mix(const QColor& a, const QColor& b, qreal t) {
    // Linear blend per channel, alpha included: t 0 gives a, t 1 gives b, and t 0.22 keeps 78% of
    // a.
    return QColor::fromRgbF(
        a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
        a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

}  // namespace pictures
