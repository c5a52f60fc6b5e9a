#pragma once
// Text-to-value conversions for the structured property types of the layout language. Numbers
// are separated by ","; blanks around a number are allowed, empty components read as 0, and
// components beyond those needed are ignored. Each has a fallback for too few components.

#include <QColor>
#include <QMargins>
#include <QMetaType>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

Q_DECLARE_METATYPE(QMargins)

namespace QUI {

QSize toSize(const QString& text);        // fallback -1 x -1
QSizeF toSizeF(const QString& text);      // fallback -1 x -1
QPoint toPoint(const QString& text);      // fallback 0,0
QRect toRect(const QString& text);        // fallback null rectangle
QRectF toRectF(const QString& text);      // fallback null rectangle
QColor toColor(const QString& text);      // r,g,b[,a]; fallback invalid colour
QMargins toMargins(const QString& text);  // fallback all 0

// The meta-type id of QMargins, registered under the name "QMargins".
int marginsMetaTypeId();

}  // namespace QUI
