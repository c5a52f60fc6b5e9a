/*
 * Parses comma-separated text into size, point, rectangle, colour and margin values, and
 * constructs one ConverterRegistrar per property meta-type at static initialisation, pairing the
 * type id with a lambda that wraps the parse result in a QVariant. The geometric parsers share
 * realComponents, which reads exactly the leading components they need as floats; integer types
 * round them to nearest, while margins truncate. Colours read their components as integers
 * directly. Scalar and string types get a null converter, so the caller writes the raw QString to
 * the property.
 */
#include "xmlui/property_converters.h"

#include "xmlui/factory_registry.h"

#include <QStringList>
#include <QVariant>

#include <cmath>

namespace QUI {
namespace {

// Returns the components as single-precision reals, or an empty list when fewer than needed.
QList<float> realComponents(const QString& text, int needed) {
    // Empty text still splits into one empty part and falls back. Extra parts are dropped: "3,4,5"
    // with needed 2 gives 3 and 4.
    const QStringList parts = text.split(QLatin1Char(','));
    QList<float> values;
    if (parts.size() < needed) return values;
    // toFloat yields 0 for text it cannot read, so "3,x" gives 3 and 0.
    for (int i = 0; i < needed; ++i) values.append(parts.at(i).trimmed().toFloat());
    return values;
}

// Rounds half away from zero: 2.5 gives 3, -2.5 gives -3.
int roundToInt(float value) { return static_cast<int>(std::lround(value)); }

}  // namespace

QSize toSize(const QString& text) {
    const QList<float> v = realComponents(text, 2);
    if (v.isEmpty()) return QSize(-1, -1);
    // "10.6, 4.4" gives an 11 by 4 size.
    return QSize(roundToInt(v[0]), roundToInt(v[1]));
}

QSizeF toSizeF(const QString& text) {
    const QList<float> v = realComponents(text, 2);
    if (v.isEmpty()) return QSizeF(-1, -1);
    return QSizeF(v[0], v[1]);
}

QPoint toPoint(const QString& text) {
    const QList<float> v = realComponents(text, 2);
    if (v.isEmpty()) return QPoint(0, 0);
    return QPoint(roundToInt(v[0]), roundToInt(v[1]));
}

QRect toRect(const QString& text) {
    const QList<float> v = realComponents(text, 4);
    if (v.isEmpty()) return QRect();
    return QRect(roundToInt(v[0]), roundToInt(v[1]), roundToInt(v[2]), roundToInt(v[3]));
}

QRectF toRectF(const QString& text) {
    const QList<float> v = realComponents(text, 4);
    if (v.isEmpty()) return QRectF();
    return QRectF(v[0], v[1], v[2], v[3]);
}

QColor toColor(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() < 3) return QColor();
    // Without a fourth component the colour is opaque: "255,0,0" is full red, and "255,0,0,128" is
    // about half transparent. Components go through toInt, so a decimal such as "12.5" reads as 0.
    const int alpha = parts.size() > 3 ? parts.at(3).trimmed().toInt() : 255;
    return QColor(parts.at(0).trimmed().toInt(), parts.at(1).trimmed().toInt(),
                  parts.at(2).trimmed().toInt(), alpha);
}

QMargins toMargins(const QString& text) {
    const QList<float> v = realComponents(text, 4);
    // "1.9,2,3,4" gives a left margin of 1, not 2.
    if (v.isEmpty()) return QMargins(0, 0, 0, 0);
    // Truncated toward zero, as a plain conversion does.
    return QMargins(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                    static_cast<int>(v[3]));
}

int marginsMetaTypeId() {
    // A function-local static, so the type is registered only on the first call and every later
    // call returns the same id.
    static const int id = qRegisterMetaType<QMargins>("QMargins");
    return id;
}

namespace {

const ConverterRegistrar sizeConverter(QMetaType::QSize, [](const QString& t) {
    return QVariant::fromValue(toSize(t));
});
const ConverterRegistrar sizeFConverter(QMetaType::QSizeF, [](const QString& t) {
    return QVariant::fromValue(toSizeF(t));
});
const ConverterRegistrar pointConverter(QMetaType::QPoint, [](const QString& t) {
    return QVariant::fromValue(toPoint(t));
});
const ConverterRegistrar rectConverter(QMetaType::QRect, [](const QString& t) {
    return QVariant::fromValue(toRect(t));
});
const ConverterRegistrar rectFConverter(QMetaType::QRectF, [](const QString& t) {
    return QVariant::fromValue(toRectF(t));
});
const ConverterRegistrar colorConverter(QMetaType::QColor, [](const QString& t) {
    return QVariant::fromValue(toColor(t));
});
// The id comes from marginsMetaTypeId() rather than a QMetaType constant, so QMargins is
// registered before its converter is keyed on it.
const ConverterRegistrar marginsConverter(marginsMetaTypeId(), [](const QString& t) {
    return QVariant::fromValue(toMargins(t));
});
// Plain types pass their text through; the property assignment converts it.
const ConverterRegistrar stringConverter(QMetaType::QString, nullptr);
const ConverterRegistrar boolConverter(QMetaType::Bool, nullptr);
const ConverterRegistrar intConverter(QMetaType::Int, nullptr);
const ConverterRegistrar doubleConverter(QMetaType::Double, nullptr);
const ConverterRegistrar uintConverter(QMetaType::UInt, nullptr);

}  // namespace
}  // namespace QUI
