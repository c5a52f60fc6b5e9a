// What the overlay says and does on a native Wayland session.
#include "forms/wayland_session.h"

#include <QTest>

class TestWaylandSession : public QObject {
    Q_OBJECT

private slots:
    // The tray column is the tray availability passed in, and trayShown is what the capabilities
    // should report. On Wayland, keep-above and the hot key are both expected off. Offscreen keeps
    // keep-above but has no hot key.
    void capabilities() {
        struct Case {
            const char* platform;
            bool tray;
            bool keepAbove, hotKey, trayShown;
        } cases[] = {
            {"xcb", true, true, true, true},          {"xcb", false, true, true, false},
            {"wayland", true, false, false, true},    {"wayland-egl", false, false, false, false},
            {"offscreen", false, true, false, false},
        };
        for (const Case& c : cases) {
            // The platform name is matched by prefix or by family, since "wayland-egl" behaves
            // like "wayland".
            const SessionCapabilities caps = CapabilitiesOf(QLatin1String(c.platform), c.tray);
            QVERIFY2(caps.keepAbove == c.keepAbove && caps.hotKey == c.hotKey &&
                         caps.tray == c.trayShown,
                     c.platform);
        }
    }

    // A Wayland session is known also on XWayland, where the platform plug-in is "xcb".
    void waylandSession() {
        // Detection is expected to succeed on xcb whenever either the Wayland display value or the
        // session type says Wayland. A session type of "x11" or "tty" alone does not count.
        struct Case {
            const char* platform;
            const char* waylandDisplay;
            const char* sessionType;
            bool wayland;
        } cases[] = {
            {"xcb", "", "", false},         {"xcb", "", "x11", false},
            {"xcb", "wayland-1", "", true}, {"xcb", "", "wayland", true},
            {"wayland", "", "", true},      {"offscreen", "", "tty", false},
        };
        for (const Case& c : cases)
            QVERIFY2(IsWaylandSession(QLatin1String(c.platform), QLatin1String(c.waylandDisplay),
                                      QLatin1String(c.sessionType)) == c.wayland,
                     c.platform);
    }

    // The line names exactly what is missing, with the rules and the command that help.
    void limitsLine() {
        // These fragments must appear in the line whenever keep-above or the hot key is missing.
        const char* kwin = "\"keep above\"";
        const char* sway = "for_window [app_id=\"qxassistant\"] floating enable, sticky enable";
        const char* command = "qxassistant --toggle-pin";
        struct Case {
            const char* platform;
            SessionCapabilities caps;
            QList<const char*> present, absent;
        } cases[] = {
            {"xcb", {false, false, false}, {}, {}},  // empty: X11 logs nothing
            {"wayland",
             {false, false, true},
             {"keep-above, hot key unavailable", kwin, sway, command},
             {"tray"}},
            {"wayland",
             {false, false, false},
             {"keep-above, hot key, tray unavailable", kwin, sway, command, "right click"},
             {}},
            {"wayland", {true, true, false}, {"tray unavailable"}, {sway, command}},
            {"wayland", {true, true, true}, {}, {}},
        };
        for (const Case& c : cases) {
            const QString line = SessionLimitsLine(QLatin1String(c.platform), c.caps);
            // The line must be empty exactly when the case lists nothing to find. The present and
            // absent checks then pin down which hints appear.
            QVERIFY2(line.isEmpty() == c.present.isEmpty(), qPrintable(line));
            for (const char* text : c.present)
                QVERIFY2(line.contains(QLatin1String(text)),
                         qPrintable(line + QStringLiteral(" / ") + QLatin1String(text)));
            for (const char* text : c.absent)
                QVERIFY2(!line.contains(QLatin1String(text)),
                         qPrintable(line + QStringLiteral(" / ") + QLatin1String(text)));
        }
    }

    // Three cases cover the menu position. On X11 the menu opens 5 px right of and below the
    // pointer, (905, 705). On Wayland it opens at the icon's top-left. With an empty icon rect, it
    // is centred on the overlay: (249, 349) minus half the menu (80, 60) gives (169, 289).
    void trayMenuPosition() {
        // QRect centre uses integer halves of right and bottom, (100 + 399) / 2 = 249 and (100 +
        // 599) / 2 = 349.
        const QRect overlay(100, 100, 300, 500);  // centre (249, 349)
        const QSize menu(160, 120);
        const QPoint pointer(900, 700);
        struct Case {
            const char* what;
            bool wayland;
            QRect tray;
            QPoint expected;
        } cases[] = {
            {"X11: at the pointer", false, QRect(1800, 1050, 24, 24), QPoint(905, 705)},
            {"Wayland: at the icon", true, QRect(1800, 1050, 24, 24), QPoint(1800, 1050)},
            {"Wayland, icon place unknown: centred on the overlay", true, QRect(),
             QPoint(169, 289)},
        };
        for (const Case& c : cases)
            QVERIFY2(TrayMenuPosition(c.wayland, pointer, c.tray, overlay, menu) == c.expected,
                     c.what);
    }
};

QTEST_MAIN(TestWaylandSession)
#include "tst_wayland_session.moc"
