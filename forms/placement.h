#pragma once
// Where the overlay's companion windows go. Pure over rectangles so the rules can be tried
// against any screen arrangement; the Place* wrappers read the real screens.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

// The interaction window beside the overlay (frame `overlay`, global coordinates): the first
// screen holding the point 10 px right of the overlay's top-right corner decides; the window goes
// there when its right edge also fits on that screen, else to the overlay's left, 10 px apart.
// Returns the global top-left, or nothing when no screen holds the probe point.
std::optional<QPoint> BesideOverlayPosition(const QRect& overlay, int windowWidth,
                                            const QList<QRect>& screens);

// The gift window under the overlay when the point 20 px below its bottom-left corner is on a
// screen, else over it when the point 20 px above its top-left corner is. The answer is relative
// to the overlay's top-left, as the gift window is the overlay's child: (0, H + 10 - G) or
// (0, 10 - G), G being the gift pane's height.
std::optional<QPoint> GiftWindowOffset(const QRect& overlay, int giftPaneHeight,
                                       const QList<QRect>& screens);

// Moves `window` beside `overlay` by BesideOverlayPosition; leaves it where it is when no screen
// fits. The interaction window calls this too when it wants to line up again.
void PlaceBesideOverlay(QWidget* overlay, QWidget* window);

QList<QRect> ScreenRects();
