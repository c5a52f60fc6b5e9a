/*
 * Builds the deployment values from built-in local defaults, overlaid by the key lines of the
 * [deploy] section of an INI file. LoadDeployConfig reads one file with its own small parser.
 * Deploy chooses the file once, first by environment variable and then by program folder, and
 * caches the result in a function-local static whose initialisation C++ makes thread-safe.
 */
#include "core/deploy_config.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Returns empty text for all-blank input; otherwise strips spaces, tabs and line ends from both
// ends.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Compares with ASCII-only case folding. Both strings must end together, so deploy does not match
// deployment.
bool sameNoCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return i == a.size() && !b[i];
}

std::string programFolder() {
    char buf[4096];
    // readlink adds no terminating NUL, so the length n is used. The result keeps its trailing
    // slash so a file name can be appended.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return std::string();
    std::string path(buf, static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool fileExists(const std::string& path) {
    return !path.empty() && access(path.c_str(), R_OK) == 0;
}

}  // namespace

DeployConfig DefaultDeployConfig() {
    const std::string local = "http://127.0.0.1:18080";
    DeployConfig c;
    c.version_list_host = c.client_config_host = c.user_page_host = c.server_lookup_host = local;
    c.user_log_host = c.stats_host = c.legacy_query_host = local;
    c.download_page = local + "/download";
    // Development values, known to the simulator; a real deployment supplies its own file.
    c.http_credentials = "qxdev:qxdev-pass";
    c.device_token = "QXDEVTOKEN-0123456789abcdefghi";     // 30 characters
    c.handoff_base = "QXDEV-handoff-base-0123456789abcd";  // 33 characters
    c.report_key = "qxdevrkey1";                           // 10 characters
    c.legacy_key = "qxdevlkey2";                           // 10 characters
    return c;
}

DeployConfig LoadDeployConfig(const std::string& path, bool* ok) {
    DeployConfig c = DefaultDeployConfig();
    std::ifstream in(path, std::ios::binary);
    // ok reports only whether the file opened; the contents are not checked.
    if (ok) *ok = static_cast<bool>(in);
    if (!in) return c;
    c.source = path;

    struct Field {
        const char* key;
        std::string DeployConfig::*member;
    };
    static const Field kFields[] = {
        {"version_list_host", &DeployConfig::version_list_host},
        {"client_config_host", &DeployConfig::client_config_host},
        {"user_page_host", &DeployConfig::user_page_host},
        {"server_lookup_host", &DeployConfig::server_lookup_host},
        {"http_credentials", &DeployConfig::http_credentials},
        {"device_token", &DeployConfig::device_token},
        {"download_page", &DeployConfig::download_page},
        {"user_log_host", &DeployConfig::user_log_host},
        {"stats_host", &DeployConfig::stats_host},
        {"legacy_query_host", &DeployConfig::legacy_query_host},
        {"handoff_base", &DeployConfig::handoff_base},
        {"report_key", &DeployConfig::report_key},
        {"legacy_key", &DeployConfig::legacy_key},
    };

    std::string line;
    bool inDeploy = false;
    bool first = true;
    while (std::getline(in, line)) {
        // Without this step, a UTF-8 byte-order mark on the first line would keep the first header
        // or key from being recognised.
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        first = false;
        const std::string t = trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t[0] == '[') {
            const auto close = t.find(']');
            // A header counts only with a closing bracket. Any other header, or one missing the
            // bracket, ends the deploy section until the next header.
            inDeploy =
                close != std::string::npos && sameNoCase(trim(t.substr(1, close - 1)), "deploy");
            continue;
        }
        const auto eq = t.find('=');
        if (!inDeploy || eq == std::string::npos) continue;
        const std::string key = trim(t.substr(0, eq));
        for (const Field& f : kFields) {
            // Every matching line assigns, so the last occurrence of a key wins. An empty value
            // replaces the default with empty text.
            if (sameNoCase(key, f.key)) c.*f.member = trim(t.substr(eq + 1));
        }
    }
    // Base URLs are joined with paths that begin with "/".
    for (std::string* host :
         {&c.version_list_host, &c.client_config_host, &c.user_page_host, &c.server_lookup_host,
          &c.user_log_host, &c.stats_host, &c.legacy_query_host}) {
        while (!host->empty() && host->back() == '/') host->pop_back();
    }
    return c;
}

const DeployConfig& Deploy() {
    static const DeployConfig config = [] {
        // An empty variable counts as unset. A set but unreadable file yields the defaults with a
        // warning, and deploy.ini is not tried.
        if (const char* env = std::getenv("QXASSISTANT_DEPLOY"); env && *env) {
            bool ok = false;
            DeployConfig c = LoadDeployConfig(env, &ok);
            if (!ok)
                std::fprintf(stderr, "deployment file %s cannot be read; using defaults\n", env);
            return c;
        }
        const std::string local = programFolder() + "deploy.ini";
        if (fileExists(local)) return LoadDeployConfig(local);
        return DefaultDeployConfig();
    }();
    return config;
}
