#pragma once
// Which window-system plug-in the program asks for before the application object exists. In a
// Wayland session that also offers X11 (XWayland) the program runs on X11: there it can stay
// above other windows, pin click-through and grab its hot key, which a Wayland client cannot.

#include <QString>
#include <QStringList>

struct PlatformEnvironment {
    QString waylandDisplay;  // WAYLAND_DISPLAY
    QString display;         // DISPLAY
    QString qpaPlatform;     // QT_QPA_PLATFORM, the user's own choice
    QStringList arguments;   // the command line, where "-platform NAME" is a choice too
};

// The plug-in to set in QT_QPA_PLATFORM: "xcb" when WAYLAND_DISPLAY and DISPLAY are both set and
// the user chose no plug-in, else empty (leave the choice to the user or to Qt).
QString ChoosePlatform(const PlatformEnvironment& env);

// Reads the environment and the command line, sets QT_QPA_PLATFORM when ChoosePlatform says so
// and answers the line to log once the log is open (empty when nothing was set). Call before the
// application object is made.
QString ApplyPlatformChoice(int argc, char** argv);
