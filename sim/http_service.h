#pragma once
// The platform's HTTP services as the program calls them: version list, gift catalogue and
// icons, update check, user lookup, chat-server lookup, portraits, the download page, and the
// report services (report_services.h). Listens on 127.0.0.1 only; every service the program
// reaches with credentials checks them against the deployment file.

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

struct SimHttpConfig {
    std::string credentials;             // "name:password" the requests must carry
    std::string offerVersion = "1.2.0";  // what the update check offers
    int chatPort = 0;                    // what the chat-server lookup answers
    int deadPort = 0;                    // > 0: the lookup names 127.0.0.1:deadPort first
    int delayMs = 0;                     // every answer waits this long (a slow server)
};

class SimHttpService {
public:
    explicit SimHttpService(SimHttpConfig config);
    ~SimHttpService();
    SimHttpService(const SimHttpService&) = delete;
    SimHttpService& operator=(const SimHttpService&) = delete;

    // Binds 127.0.0.1:port (0 picks a free port); returns the port taken, or -1.
    int bind(int port);
    // Serves on a thread of its own ("qxsim-http") until stop().
    void start();
    void stop();

    // The base URL the answers use for icons and portraits, e.g. "http://127.0.0.1:18080".
    std::string baseUrl() const;

private:
    void registerRoutes();
    bool authorized(const std::string& header) const;

    SimHttpConfig m_config;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = -1;
    std::string m_expectedAuthorization;
    std::vector<std::string> m_giftIcons;  // PNG bytes by catalogue index
    std::vector<std::string> m_portraits;  // PNG bytes by account index
};
