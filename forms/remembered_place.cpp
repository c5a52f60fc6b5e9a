/*
 * Turns a set of screens into a short hash key and a place into text and back, and checks whether
 * a stored place can still be reached. RememberedPlace builds the key with windowPlaceKey and
 * ScreenSetKey, reads the text through the caller's reader, parses it and tests it against each
 * screen. PlaceSetting gives the matching key and text for saving.
 */
#include "forms/remembered_place.h"

#include "core/setting_keys.h"

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include <algorithm>

QString ScreenSetKey(const QList<ScreenShape>& screens) {
    QStringList parts;
    for (const ScreenShape& s : screens) {
        const QRect& g = s.geometry;
        parts << QStringLiteral("%1@%2,%3,%4x%5")
                     .arg(s.name)
                     .arg(g.x())
                     .arg(g.y())
                     .arg(g.width())
                     .arg(g.height());
    }
    // Sorting makes the key independent of screen order: [B, A] and [A, B] hash the same joined
    // text.
    parts.sort();
    const QByteArray digest =
        QCryptographicHash::hash(parts.join(QLatin1Char(';')).toUtf8(), QCryptographicHash::Sha1);
    // Only the first 12 hex digits of the SHA-1 digest, which is 48 bits, are kept.
    return QString::fromLatin1(digest.toHex().left(12));
}

QString PlaceText(const QRect& place) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(place.x())
        .arg(place.y())
        .arg(place.width())
        .arg(place.height());
}

std::optional<QRect> ParsePlace(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) return std::nullopt;
    }
    // Zero or negative sizes are rejected, so "0,0,0,0" gives nothing even though it is four
    // numbers.
    if (v[2] <= 0 || v[3] <= 0) return std::nullopt;
    return QRect(v[0], v[1], v[2], v[3]);
}

std::pair<QString, QString> PlaceSetting(const QString& window, const QList<ScreenShape>& screens,
                                         const QRect& place) {
    return {windowPlaceKey(window, ScreenSetKey(screens)), PlaceText(place)};
}

std::optional<QRect> RememberedPlace(const QString& window, const QList<ScreenShape>& screens,
                                     const std::function<QString(const QString&)>& stored) {
    if (screens.isEmpty()) return std::nullopt;
    const auto place = ParsePlace(stored(windowPlaceKey(window, ScreenSetKey(screens))));
    if (!place) return std::nullopt;
    for (const ScreenShape& s : screens) {
        const QRect seen = s.geometry.intersected(*place);
        // A single screen must show min(40, size) in each direction. A 30-pixel-wide place needs
        // all 30 columns on that screen, and a 300-wide one needs 40. With 25 columns on every
        // screen, it is rejected.
        if (seen.width() >= std::min(kMinimumVisible, place->width()) &&
            seen.height() >= std::min(kMinimumVisible, place->height()))
            return place;
    }
    return std::nullopt;
}

QList<ScreenShape> CurrentScreens() {
    QList<ScreenShape> shapes;
    for (QScreen* s : QGuiApplication::screens()) shapes.append({s->name(), s->geometry()});
    return shapes;
}
