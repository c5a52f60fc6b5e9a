#pragma once
// The library's small HTTP/1.1 client: one request over one non-blocking TCP connection, driven
// step by step by a sender thread. The request text is exactly what the services expect; the
// answer is read to its end and not looked at. Plain http only.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace beacon {

struct HttpTarget {
    std::string host;  // without the port
    std::uint16_t port = 80;
    std::string hostLine;  // host, plus ":port" when the port is not 80
    std::string path;      // starts with "/"
};

// Splits "http://host[:port][/path]" (scheme optional). False for any scheme but http, an empty
// host, a bad port, or a control character or space anywhere in the URL (it would end the
// request line early and let the rest pass for headers).
bool ParseHttpUrl(const std::string& url, HttpTarget* target);

// The exact request texts.
std::string BuildGetRequest(const HttpTarget& target);
std::string BuildPostRequest(const HttpTarget& target, const std::string& body);

class HttpRequest {
public:
    enum class Step { Pending, Done, Failed };

    // Null when the URL is refused, the host does not resolve, or the connection fails at once.
    static std::unique_ptr<HttpRequest> Get(const std::string& url);
    static std::unique_ptr<HttpRequest> Post(const std::string& url, const std::string& body);
    ~HttpRequest();

    // One step: connect, send, or read what is there. Never blocks.
    Step step();

private:
    HttpRequest(int fd, std::string request);
    bool answerComplete() const;

    int m_fd;
    std::string m_request;
    std::size_t m_sent = 0;
    bool m_connected = false;
    std::string m_head;  // the answer's head, kept until the blank line is seen
    bool m_headDone = false;
    long long m_contentLength = -1;
    long long m_bodyRead = 0;
    std::chrono::steady_clock::time_point m_started;
    std::chrono::steady_clock::time_point m_lastProgress;
};

}  // namespace beacon
