#pragma once
// The HTTP server under the simulator's services: the library's server with our own connection
// loop. The library ends a kept-alive connection only on the exact header value
// "Connection: close", but connection options are case-insensitive, and the reporting library
// sends "Connection: Close"; such a client waits for the end of the answer, which would then
// only come with the keep-alive time-out. Our loop closes on any spelling.

#include <httplib.h>

class SimHttpServer : public httplib::Server {
private:
    // Runs on one of the server's worker threads per accepted connection: serves requests on it
    // until the client asks to close, goes quiet for the keep-alive time, has sent the most
    // requests one connection may carry, or the server stops; then closes the socket.
    bool process_and_close_socket(socket_t sock) override;

    // Waits for the next request's first byte; false when the keep-alive time passes first, the
    // client closed, or the server is stopping.
    bool waitForNextRequest(socket_t sock) const;
};

// Whether a Connection header value carries the option "close" (a comma-separated list of
// options, compared without regard to case).
bool ConnectionAsksToClose(const std::string& value);
