#pragma once
// What the overlay does differently when it runs as a native Wayland client, where a client can
// neither keep itself above other windows nor grab a global key, and where its global position
// is unknown. The decisions are pure functions; the few calls that act go through them.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWindow;

// Whether the window system is a native Wayland one ("wayland", "wayland-egl", ...).
bool IsNativeWayland(const QString& platformName);
bool IsNativeWayland();  // of the running application

// Whether the desktop is a Wayland session, also when this program runs on XWayland there: a
// native Wayland platform, WAYLAND_DISPLAY set, or XDG_SESSION_TYPE "wayland". An X11 key grab
// then fires only while an X11 window has the focus, so the hot key cannot be counted on.
bool IsWaylandSession(const QString& platformName, const QString& waylandDisplay,
                      const QString& sessionType);
bool IsWaylandSession();  // of the running application and its environment

struct SessionCapabilities {
    bool keepAbove = true;  // the window system keeps a stay-on-top window above others
    bool hotKey = true;     // a global key can be grabbed
    bool tray = true;       // a tray (status notifier host) is there
};

// What a session on `platformName` can do; `trayAvailable` as QSystemTrayIcon says.
SessionCapabilities CapabilitiesOf(const QString& platformName, bool trayAvailable);

// The one line logged at the overlay's first start on a native Wayland session: what is missing
// and what helps (the compositor's window rules, a desktop shortcut running the command line).
// Empty when nothing is missing.
QString SessionLimitsLine(const QString& platformName, const SessionCapabilities& caps);

// Where the tray's menu opens. On X11 at the pointer as always; on native Wayland the pointer's
// global position is stale (last seen inside one of our windows), so at the tray icon when its
// place is known, else centred on the overlay.
QPoint TrayMenuPosition(bool nativeWayland, const QPoint& pointer, const QRect& trayIcon,
                        const QRect& overlay, const QSize& menu);

// Click-through for a shown window: the input-transparent flag everywhere, and on native Wayland
// also a 1x1 input mask, as the flag alone lets clicks through nowhere there. Off clears both.
void SetClickThrough(QWindow* window, bool on);
