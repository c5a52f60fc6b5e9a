#pragma once
// Where a window reopens: the place it had when last seen with the same screens attached. Pure
// over screen descriptions and a reader of stored texts, so any arrangement can be tried.

#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

struct ScreenShape {
    QString name;
    QRect geometry;
};

// A short stable text naming the set of screens (order does not matter): a changed resolution,
// a screen added or removed give another text.
QString ScreenSetKey(const QList<ScreenShape>& screens);

// "x,y,width,height" and back; nothing for text that is not four numbers with a positive size.
QString PlaceText(const QRect& place);
std::optional<QRect> ParsePlace(const QString& text);

// How much of a window must lie on one screen for its remembered place to be used: enough to
// grab and drag it back.
inline constexpr int kMinimumVisible = 40;

// The settings key and text that remember `place` of `window` for these screens.
std::pair<QString, QString> PlaceSetting(const QString& window, const QList<ScreenShape>& screens,
                                         const QRect& place);

// The remembered place of `window` for these screens, read through `stored` (settings key ->
// stored text, empty when none). Nothing when none was stored for this set of screens, the text
// is damaged, or too little of it would be on a screen: the window then takes its default
// placement, on the primary screen.
std::optional<QRect> RememberedPlace(const QString& window, const QList<ScreenShape>& screens,
                                     const std::function<QString(const QString&)>& stored);

// The screens attached now.
QList<ScreenShape> CurrentScreens();
