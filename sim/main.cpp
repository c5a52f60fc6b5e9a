// qxsim: a local stand-in for the QX platform (HTTP services and chat server) on 127.0.0.1.

#include "core/deploy_config.h"
#include "sim/chat_server.h"
#include "sim/http_service.h"
#include "sim/sim_log.h"
#include "sim/sim_options.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Set by the signal handler, by the duration timer, and after chat.run returns; it is passed to
// chat.run as the shutdown flag.
std::atomic<bool> g_stop{false};

// Only sets the atomic flag; the shutdown itself happens in main.
void onSignal(int) { g_stop.store(true); }

// A loopback port bound and never listened on: every connect to it is refused at once, and no
// other program can take it while qxsim runs. Returns the port (the socket in `fd`), or -1.
int reserveDeadPort(int* fd) {
    *fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (*fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port is left at 0, so bind picks a free loopback port and getsockname reads back which
    // one it was.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(*fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(*fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(*fd);
        *fd = -1;
        return -1;
    }
    // The port comes back in network byte order and is converted for the caller.
    return ntohs(address.sin_port);
}

}  // namespace

int main(int argc, char** argv) {
    SimOptions options;
    std::string error;
    // Exit code 2 means bad options, 1 means a port that cannot be bound, and 0 means help or a
    // normal stop.
    if (!ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        std::fprintf(stderr, "qxsim: %s\n%s", error.c_str(), SimUsage().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(SimUsage().c_str(), stdout);
        return 0;
    }

    const DeployConfig& deploy = Deploy();
    SimLog("qxsim deployment: %s",
           deploy.source.empty() ? "built-in development values" : deploy.source.c_str());

    ChatServerConfig chatConfig;
    chatConfig.deviceToken = deploy.device_token;
    chatConfig.rate = options.rate;
    chatConfig.burst = options.burst;
    chatConfig.seed = options.seed;
    chatConfig.dropAfter = options.dropAfter;
    chatConfig.hostile = options.hostile;
    chatConfig.stamp = options.stamp;
    chatConfig.markup = options.markup;
    chatConfig.chatOnly = options.chatOnly;
    chatConfig.viewers = options.viewers;
    chatConfig.mute = {options.muteAfter, options.muteFor};
    chatConfig.offAir = {options.offAirAfter, options.offAirFor};
    chatConfig.stallAfter = options.stallAfter;
    chatConfig.stallFor = options.stallFor;
    ChatServer chat(chatConfig);
    // The chat server binds first, because the HTTP chat-server lookup must name the port it
    // actually took.
    const int chatPort = chat.bind(options.chatPort);
    if (chatPort < 0) {
        std::fprintf(stderr, "qxsim: cannot listen on 127.0.0.1:%d for the chat server\n",
                     options.chatPort);
        return 1;
    }

    SimHttpConfig httpConfig;
    httpConfig.credentials = deploy.http_credentials;
    httpConfig.offerVersion = options.offerVersion;
    httpConfig.chatPort = chatPort;
    httpConfig.delayMs = options.httpDelayMs;
    // The dead socket stays open until shutdown, so its port stays reserved the whole run.
    int deadSocket = -1;
    if (options.deadServerFirst) {
        httpConfig.deadPort = reserveDeadPort(&deadSocket);
        if (httpConfig.deadPort < 0) {
            std::fprintf(stderr, "qxsim: cannot reserve a dead port on 127.0.0.1\n");
            return 1;
        }
        SimLog("qxsim chat-server lookup names 127.0.0.1:%d (dead) first", httpConfig.deadPort);
    }
    SimHttpService http(httpConfig);
    const int httpPort = http.bind(options.httpPort);
    if (httpPort < 0) {
        std::fprintf(stderr, "qxsim: cannot listen on 127.0.0.1:%d for HTTP\n", options.httpPort);
        return 1;
    }
    // Set only after the HTTP bind, because the base URL contains the HTTP port.
    chat.setBaseUrl(http.baseUrl());

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Handlers are installed before serving starts, so an early Ctrl-C still sets the flag instead
    // of killing the process.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Otherwise a write to a peer that has closed would end the process with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);

    http.start();
    SimLog("qxsim ready http=%d chat=%d", httpPort, chatPort);

    std::thread timer;
    if (options.duration > 0) {
        // Checks every 20 ms, so a signal before the duration is up also ends the timer thread
        // promptly.
        timer = std::thread([d = options.duration] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(d);
            while (!g_stop.load() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            g_stop.store(true);
        });
    }
    // Blocks on this thread until the chat server returns; g_stop is then set, so the timer thread
    // also exits before the join.
    chat.run(g_stop);
    g_stop.store(true);
    if (timer.joinable()) timer.join();
    // HTTP stops after the chat loop; closing the dead socket last frees its port.
    http.stop();
    if (deadSocket >= 0) ::close(deadSocket);
    SimLog("qxsim stopped");
    return 0;
}
