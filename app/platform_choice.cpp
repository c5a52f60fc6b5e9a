/*
 * Gathers WAYLAND_DISPLAY, DISPLAY, QT_QPA_PLATFORM and the arguments, lets ChoosePlatform decide,
 * and exports a non-empty choice into QT_QPA_PLATFORM for the application object to read.
 */
#include "app/platform_choice.h"

#include <QByteArray>

QString ChoosePlatform(const PlatformEnvironment& env) {
    // A value made only of blanks counts as no choice.
    if (!env.qpaPlatform.trimmed().isEmpty()) return {};
    for (const QString& arg : env.arguments)
        if (arg == QLatin1String("-platform") || arg == QLatin1String("--platform") ||
            arg.startsWith(QLatin1String("-platform=")) ||
            arg.startsWith(QLatin1String("--platform=")))
            return {};
    // Both must be set. For example, WAYLAND_DISPLAY=wayland-0 with an empty DISPLAY gives an
    // empty result and leaves the choice to Qt.
    if (env.waylandDisplay.isEmpty() || env.display.isEmpty()) return {};
    return QStringLiteral("xcb");
}

QString ApplyPlatformChoice(int argc, char** argv) {
    PlatformEnvironment env;
    env.waylandDisplay = QString::fromLocal8Bit(qgetenv("WAYLAND_DISPLAY"));
    env.display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    env.qpaPlatform = QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM"));
    for (int i = 1; i < argc; ++i) env.arguments << QString::fromLocal8Bit(argv[i]);
    const QString choice = ChoosePlatform(env);
    if (choice.isEmpty()) return {};
    qputenv("QT_QPA_PLATFORM", choice.toLocal8Bit());
    return QStringLiteral(
               "Wayland session with XWayland (DISPLAY=%1): running on XWayland, "
               "QT_QPA_PLATFORM=%2; set QT_QPA_PLATFORM=wayland to run natively")
        .arg(env.display, choice);
}
