// The program's entry point: crash capture, plug-in folder, the application object, fonts, the
// file log, then the login window and the event loop.
#include "app/crash_capture.h"
#include "app/platform_choice.h"
#include "app/quit_signals.h"
#include "core/log_folder.h"
#include "forms/qloginform.h"
#include "link/room_service.h"
#include "log/file_log.h"
#include "reporting/install_usage_reporter.h"
#include "xmlui/font_substitutes.h"

#include <QApplication>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcApp, "qx.app", QtInfoMsg)
}

int main(int argc, char* argv[]) {
    InstallCrashCapture();
    // Qt's image-format plug-ins (GIF, WebP) may ship in a "plugins" folder beside the program.
    QCoreApplication::addLibraryPath(QStringLiteral("plugins"));
    // Decided before the application object picks its window system.
    const QString platformNote = ApplyPlatformChoice(argc, argv);
    // Wayland compositors match window rules on this name (the app_id).
    QGuiApplication::setDesktopFileName(QStringLiteral("qxassistant"));
    QApplication app(argc, argv);
    // The overlay and its companions come and go while the login window is hidden; the program
    // ends through the overlay's "退出软件" or by closing the login window, never because the last
    // visible window happened to close.
    QApplication::setQuitOnLastWindowClosed(false);
    QUI::installFontSubstitutions();
    // Beside the program, or in the user's state folder when the program folder is not ours.
    const std::string logs = PrepareLogFolder(QCoreApplication::applicationDirPath().toStdString());
    if (!logs.empty()) LogOpen(QString::fromStdString(logs) + QStringLiteral("/qxassistant.log"));
    if (!platformNote.isEmpty()) {
        qCInfo(lcApp, "%s", qPrintable(platformNote));
        LogWrite("%s", platformNote.toUtf8().constData());
    }
    InstallUsageReporter();

    // SIGTERM and SIGINT end the program as "退出软件" does.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app,
                     [](int) { QCoreApplication::quit(); });

    auto* login = new QLoginForm();
    login->show();
    const int result = app.exec();
    delete login;
    RoomService::instance()->Shutdown();
    return result;
}
