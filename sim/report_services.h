#pragma once
// The statistics services the reporting library talks to:
//   GET  /query?c=..&ts=..&sig=..&data=..                  user-log service (signed query)
//   GET  /query?subtype=core&c=..&ts=..&sig=..&data=..     statistics-core service
//   POST /  with the body "content=..."                    legacy query service
// Each request is logged as it arrived, then decoded and verified with the deployment's report
// keys; the decoded text (or why it was refused) goes on a second line. The keys themselves are
// never logged. These routes take no HTTP credentials: the library sends none.

#include <string>

namespace httplib {
class Server;
}

// Whether a request goes to one of the report services (the credential check skips them).
bool IsReportServiceRequest(const std::string& method, const std::string& path);

// Adds the report routes to the server.
void RegisterReportServices(httplib::Server& server);
