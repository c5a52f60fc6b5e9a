// The window system asked for before start: XWayland in a Wayland session that has one, unless
// the user chose.
#include "app/platform_choice.h"

#include <QTest>

class TestPlatformChoice : public QObject {
    Q_OBJECT

private slots:
    void choice() {
        struct Case {
            const char* what;
            const char *wayland, *display, *qpa;
            QList<const char*> args;
            const char* expected;
        } cases[] = {
            {"Wayland with XWayland", "wayland-0", ":0", "", {}, "xcb"},
            {"Wayland without XWayland", "wayland-0", "", "", {}, ""},
            {"plain X11", "", ":0", "", {}, ""},
            {"no display at all", "", "", "", {}, ""},
            {"the user's QT_QPA_PLATFORM", "wayland-0", ":0", "wayland", {}, ""},
            {"the user's offscreen", "wayland-0", ":1", "offscreen", {}, ""},
            {"a blank QT_QPA_PLATFORM is no choice", "wayland-0", ":0", "  ", {}, "xcb"},
            {"-platform on the command line", "wayland-0", ":0", "", {"-platform", "wayland"}, ""},
            {"-platform=NAME", "wayland-0", ":0", "", {"-platform=wayland"}, ""},
            {"other arguments", "wayland-0", ":0", "", {"--show"}, "xcb"},
        };
        for (const Case& c : cases) {
            PlatformEnvironment env{
                QLatin1String(c.wayland), QLatin1String(c.display), QLatin1String(c.qpa), {}};
            for (const char* arg : c.args) env.arguments << QLatin1String(arg);
            QVERIFY2(ChoosePlatform(env) == QLatin1String(c.expected), c.what);
        }
    }

    // The choice lands in the environment, with one line to log; a second program start in the
    // same environment (the user's choice now set) changes nothing.
    void appliedToTheEnvironment() {
        qputenv("WAYLAND_DISPLAY", "wayland-1");
        qputenv("DISPLAY", ":7");
        qunsetenv("QT_QPA_PLATFORM");
        char name[] = "qxassistant";
        char* argv[] = {name, nullptr};
        const QString line = ApplyPlatformChoice(1, argv);
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("xcb"));
        QVERIFY2(line.contains(QLatin1String("XWayland")) && line.contains(QLatin1String(":7")),
                 qPrintable(line));
        QVERIFY(ApplyPlatformChoice(1, argv).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPlatformChoice)
#include "tst_platform_choice.moc"
