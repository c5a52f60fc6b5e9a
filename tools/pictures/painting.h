#pragma once
// Shared helpers of the picture generator: a canvas per picture, colours, shapes and text.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

namespace pictures {

// The program's accent colour.
inline const QColor kBlue(0x27, 0xac, 0xe5);

// A transparent ARGB picture and an antialiased painter on it.
struct Canvas {
    Canvas(int width, int height);
    QImage image;
    QPainter painter;
};

// Where pictures go: OUTDIR/<relative path>. Creates folders as needed; false on failure.
void setOutputRoot(const QString& root);
QString outputPath(const QString& relativePath);  // OUTDIR/relativePath, folders created
bool save(const QImage& image, const QString& relativePath, int quality = -1);
int savedCount();

QFont uiFont(int pixelSize, bool bold = false);
QLinearGradient verticalGradient(const QRectF& rect, const QColor& top, const QColor& bottom);
QPainterPath roundedRect(const QRectF& rect, qreal radius);
// Text centred in rect, with a soft dark shadow one pixel below when shadow is set.
void drawCentredText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                     const QColor& color, bool shadow = false);
QColor mix(const QColor& a, const QColor& b, qreal t);

// The groups of pictures; each returns false when a file could not be written.
bool drawFramePictures();
bool drawControlPictures();
bool drawIconPictures();
bool drawLevelPictures();
bool drawTipPictures();

}  // namespace pictures
