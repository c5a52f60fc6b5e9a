#pragma once
// The head of one HTTP request from a page, read with hard bounds: the server only needs the
// method, the target and a few headers, and a peer that sends more than a head's worth of bytes
// is refused rather than buffered.

#include <QByteArray>

inline constexpr int kMaxRequestHead = 8192;

struct HttpRequest {
    QByteArray method;
    QByteArray path;   // the target up to "?", percent-decoding left to the router
    QByteArray query;  // after "?", without it
    QByteArray lastEventId;
};

enum class HeadParse {
    Incomplete,  // no blank line yet, and still within kMaxRequestHead
    Done,
    Bad,      // not a request line and headers
    TooLarge  // kMaxRequestHead bytes without the end of the head
};

// Reads the head at the start of `buffer`; `out` is filled when Done.
HeadParse ParseRequestHead(const QByteArray& buffer, HttpRequest& out);

// The value of `name` in a query string ("a=1&b=2"), percent-decoded; empty when missing.
QByteArray QueryValue(const QByteArray& query, const QByteArray& name);
