// The program's entry point: crash capture, the command line (control commands go to the running
// program and end here), the single-instance lock, plug-in folder, the application object, fonts,
// the file log, then the login window, the control socket and the event loop.
#include "app/command_line.h"
#include "app/crash_capture.h"
#include "app/platform_choice.h"
#include "app/quit_signals.h"
#include "app/single_instance.h"
#include "control/control_paths.h"
#include "control/control_server.h"
#include "core/log_folder.h"
#include "forms/program_control.h"
#include "forms/qloginform.h"
#include "link/room_service.h"
#include "log/file_log.h"
#include "reporting/install_usage_reporter.h"
#include "xmlui/font_substitutes.h"

#include <QApplication>
#include <QLockFile>
#include <QLoggingCategory>

#include <cstdio>
#include <memory>

namespace {

Q_LOGGING_CATEGORY(lcApp, "qx.app", QtInfoMsg)

}  // namespace

int main(int argc, char* argv[]) {
    InstallCrashCapture();
    // Before the application object: the commands need no display and start nothing.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const ControlPlace place = FindControlPlace();
    const CommandLineOutcome outcome = RunCommandLine(arguments, place);
    if (!outcome.startProgram) return outcome.exitCode;
    // One program per user: a plain second start brings the running one's window forward.
    StartupClaim claim = ClaimSingleInstance(place);
    if (!claim.message.isEmpty())
        std::fprintf(stderr, "qxassistant: %s\n", qPrintable(claim.message));
    if (claim.outcome == StartupClaim::Raised) return 0;
    if (claim.outcome != StartupClaim::Start) return 1;
    const std::unique_ptr<QLockFile> lock = std::move(claim.lock);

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
    // `qxassistant --pin` and friends, and later plain starts, reach this program here.
    ProgramControl control(login);
    ControlServer server(&control);
    if (lock) server.listen(place.socketPath);
    const int result = app.exec();
    delete login;
    RoomService::instance()->Shutdown();
    return result;
}
