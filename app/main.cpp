// The program's entry point: crash capture, the command line (control commands go to the running
// program and end here), plug-in folder, the application object, the single-instance lock, fonts,
// the file log, then the login window, the control socket and the event loop.
#include "app/command_line.h"
#include "app/crash_capture.h"
#include "app/platform_choice.h"
#include "app/quit_signals.h"
#include "control/control_client.h"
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
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

Q_LOGGING_CATEGORY(lcApp, "qx.app", QtInfoMsg)

bool RaiseRunningProgram(const QString& socketPath) {
    return !socketPath.isEmpty() &&
           SendControlRequest(socketPath, "raise").outcome == ControlReply::Answered;
}

}  // namespace

int main(int argc, char* argv[]) {
    InstallCrashCapture();
    // Before the application object: the commands need no display and start nothing.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const ControlPlace place = FindControlPlace();
    const CommandLineOutcome outcome = RunCommandLine(arguments, place.socketPath);
    if (!outcome.startProgram) return outcome.exitCode;
    // One program per user: a plain second start brings the running one's window forward.
    if (RaiseRunningProgram(place.socketPath)) return 0;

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

    // The lock decides between two programs started at once; a killed holder's lock is stale
    // (its process is gone), and so is the socket file it left behind.
    std::unique_ptr<QLockFile> lock;
    if (place.folder.isEmpty()) {
        std::fprintf(stderr, "qxassistant: no control socket (%s)\n", qPrintable(place.error));
    } else {
        lock = std::make_unique<QLockFile>(place.lockPath);
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0)) {
            if (lock->error() == QLockFile::LockFailedError) {
                for (int i = 0; i < 50; ++i) {
                    if (RaiseRunningProgram(place.socketPath)) return 0;
                    QThread::msleep(100);
                }
                std::fprintf(stderr, "qxassistant: another qxassistant runs but does not answer\n");
                return 1;
            }
            std::fprintf(stderr, "qxassistant: cannot take the lock %s\n",
                         qPrintable(place.lockPath));
            lock.reset();
        }
    }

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
