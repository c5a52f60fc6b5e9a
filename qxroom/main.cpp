// qxroom: logs in to a host's room as the program does, without any window, and prints the
// room's traffic as JSON lines on standard output. Messages for people go to standard error.

#include "app/quit_signals.h"
#include "core/deploy_config.h"
#include "qxroom/room_client.h"
#include "qxroom/room_options.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    RoomOptions options;
    std::string error;
    if (!ParseRoomOptions(args, &options, &error)) {
        std::fprintf(stderr, "qxroom: %s\n%s", error.c_str(), RoomUsage().c_str());
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(RoomUsage().c_str(), stdout);
        return kExitDone;
    }
    if (!options.deployFile.empty()) {
        bool ok = false;
        LoadDeployConfig(options.deployFile, &ok);
        if (!ok) {
            std::fprintf(stderr, "qxroom: cannot read %s\n", options.deployFile.c_str());
            return kExitUsage;
        }
        ::setenv("QXASSISTANT_DEPLOY", options.deployFile.c_str(), 1);
    }

    // Standard output carries the JSON lines only: the network code's console lines go to
    // standard error with the other messages.
    std::fflush(stdout);
    const int jsonFd = ::dup(STDOUT_FILENO);
    std::FILE* json = jsonFd >= 0 ? ::fdopen(jsonFd, "w") : nullptr;
    if (!json || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::perror("qxroom: standard output");
        return kExitUsage;
    }

    QCoreApplication app(argc, argv);
    QuitSignals stopSignals;  // SIGINT and SIGTERM
    std::signal(SIGPIPE, SIG_IGN);

    int code = kExitDone;
    {
        RoomClient client(options, json);
        QObject::connect(&client, &RoomClient::finished, &app, [&](int c) {
            code = c;
            app.exit(c);
        });
        QObject::connect(&stopSignals, &QuitSignals::quitRequested, &app, [&](int) {
            std::fprintf(stderr, "qxroom: stopped\n");
            app.exit(kExitDone);
        });
        client.start();
        app.exec();
    }  // the client's threads end here
    std::fflush(json);
    std::fflush(stderr);
    // The room service's link thread runs until the process ends: leave without running static
    // destructors under its feet.
    std::_Exit(code);
}
