/*
 * Turns the Qt platform name, the two session environment variables and the tray's presence into
 * the overlay's Wayland decisions, and applies the one that acts on a window. The functions with
 * arguments take every input as a parameter, and the overloads without arguments feed them from
 * the running application, so each decision can be checked without a display. CapabilitiesOf feeds
 * SessionLimitsLine, which speaks only for a native Wayland platform.
 */
#include "forms/wayland_session.h"

#include <QGuiApplication>
#include <QRegion>
#include <QStringList>
#include <QWindow>

bool IsNativeWayland(const QString& platformName) {
    // A prefix test, so "wayland-egl" counts as native while "xcb" does not.
    return platformName.startsWith(QLatin1String("wayland"));
}

bool IsNativeWayland() { return IsNativeWayland(QGuiApplication::platformName()); }

bool IsWaylandSession(const QString& platformName, const QString& waylandDisplay,
                      const QString& sessionType) {
    // Any one of the three signs is enough, so an X11 client under XWayland, whose platform is
    // "xcb", is still caught through the environment variables.
    return IsNativeWayland(platformName) || !waylandDisplay.isEmpty() ||
           sessionType == QLatin1String("wayland");
}

bool IsWaylandSession() {
    return IsWaylandSession(QGuiApplication::platformName(),
                            QString::fromLocal8Bit(qgetenv("WAYLAND_DISPLAY")),
                            QString::fromLocal8Bit(qgetenv("XDG_SESSION_TYPE")));
}

SessionCapabilities CapabilitiesOf(const QString& platformName, bool trayAvailable) {
    SessionCapabilities caps;
    const bool wayland = IsNativeWayland(platformName);
    caps.keepAbove = !wayland;
    // Only the xcb platform gets the hot key; native Wayland and any other name, such as
    // "offscreen", get false.
    caps.hotKey = platformName == QLatin1String("xcb");
    caps.tray = trayAvailable;
    return caps;
}

QString SessionLimitsLine(const QString& platformName, const SessionCapabilities& caps) {
    // The line is also empty on X11, even when the tray is missing there.
    if (!IsNativeWayland(platformName)) return {};
    QStringList missing;
    QStringList helps;
    if (!caps.keepAbove) {
        missing << QStringLiteral("keep-above");
        helps << QStringLiteral("KWin: a window rule for qxassistant with \"keep above\" forced")
              << QStringLiteral(
                     "sway: for_window [app_id=\"qxassistant\"] floating enable, "
                     "sticky enable");
    }
    if (!caps.hotKey) {
        missing << QStringLiteral("hot key");
        helps << QStringLiteral("a desktop shortcut running qxassistant --toggle-pin");
    }
    if (!caps.tray) {
        missing << QStringLiteral("tray");
        helps << QStringLiteral("the menu opens with a right click on the overlay");
    }
    // With keep-above and tray missing, the line reads "native Wayland session: keep-above, tray
    // unavailable; what helps: " and then the KWin rule, the sway rule and the right-click hint,
    // joined by "; ".
    if (missing.isEmpty()) return {};
    return QStringLiteral("native Wayland session: %1 unavailable; what helps: %2")
        .arg(missing.join(QStringLiteral(", ")), helps.join(QStringLiteral("; ")));
}

QPoint TrayMenuPosition(bool nativeWayland, const QPoint& pointer, const QRect& trayIcon,
                        const QRect& overlay, const QSize& menu) {
    // The 5,5 offset opens the menu just beside the pointer tip rather than under it.
    if (!nativeWayland) return pointer + QPoint(5, 5);
    if (trayIcon.isValid() && !trayIcon.isEmpty()) return trayIcon.topLeft();
    // Centre minus half the menu size: a 200x100 menu over an overlay centred at (500,400) opens
    // at (400,350).
    return overlay.center() - QPoint(menu.width() / 2, menu.height() / 2);
}

void SetClickThrough(QWindow* window, bool on) {
    if (!window) return;
    window->setFlag(Qt::WindowTransparentForInput, on);
    // The mask is a 1x1 region at the window's corner, and an empty QRegion clears the mask, so
    // turning it off restores full input on Wayland.
    if (IsNativeWayland()) window->setMask(on ? QRegion(0, 0, 1, 1) : QRegion());
}
