#pragma once
// The deployment's fixed values: service hosts, HTTP credentials, the chat join's device token,
// the report keys and the download page. Read once, from section [deploy] of:
//   1. the file named by $QXASSISTANT_DEPLOY, when set;
//   2. else deploy.ini in the program folder;
//   3. else the built-in defaults, which point at the platform simulator on this machine.
// Keys missing from the file keep their defaults. Free of Qt: libBeacon.so uses it too.
// The secrets in here are never logged or shown.

#include <string>

struct DeployConfig {
    std::string version_list_host;
    std::string client_config_host;
    std::string user_page_host;
    std::string server_lookup_host;
    std::string http_credentials;  // "name:password" for HTTP basic authentication
    std::string device_token;      // 30 characters
    std::string download_page;
    std::string user_log_host;
    std::string stats_host;
    std::string legacy_query_host;
    std::string handoff_base;  // 33 characters
    std::string report_key;    // 10 characters
    std::string legacy_key;    // 10 characters

    std::string source;  // the file the values came from, empty for the built-in defaults

    // The report services' full addresses.
    std::string userLogUrl() const { return user_log_host + "/query"; }
    std::string statsCoreUrl() const { return stats_host + "/query?subtype=core"; }
    std::string legacyUrl() const { return legacy_query_host + "/"; }
};

// The built-in development values.
DeployConfig DefaultDeployConfig();

// The defaults overlaid with section [deploy] of `path`; `ok` tells whether the file was read.
DeployConfig LoadDeployConfig(const std::string& path, bool* ok = nullptr);

// The process's configuration, read on first use by the lookup order above (thread-safe).
const DeployConfig& Deploy();
