/*
 * Parses a request head from a byte buffer. It checks the three parts of the request line, splits
 * the target into path and query, and keeps only Last-Event-ID from the headers. QueryValue then
 * reads one parameter at a time from the query.
 */
#include "pagefeed/http_request.h"

#include <QList>
#include <QUrl>

namespace {

// A method must be upper-case ASCII letters only, such as GET; an empty one fails.
bool IsToken(const QByteArray& s) {
    if (s.isEmpty()) return false;
    for (char c : s)
        if (c < 'A' || c > 'Z') return false;
    return true;
}

bool HasControl(const QByteArray& s) {
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return true;
    }
    return false;
}

}  // namespace

HeadParse ParseRequestHead(const QByteArray& buffer, HttpRequest& out) {
    const int end = buffer.indexOf("\r\n\r\n");
    // Without a blank line, a buffer under the limit is Incomplete. A blank line found too late is
    // TooLarge: one at offset 8190 gives 8194, which is over 8192.
    if (end < 0 || end + 4 > kMaxRequestHead)
        return buffer.size() >= kMaxRequestHead ? HeadParse::TooLarge : HeadParse::Incomplete;

    // Every line of the head, the last included, ends in CR LF; split on LF, each keeps its CR.
    QList<QByteArray> lines = buffer.left(end + 2).split('\n');
    // The split leaves an empty item after the final LF; dropping it leaves only real lines, the
    // first being the request line.
    lines.removeLast();
    for (const QByteArray& line : lines)
        if (!line.endsWith('\r')) return HeadParse::Bad;
    QByteArray requestLine = lines.first();
    requestLine.chop(1);

    const QList<QByteArray> parts = requestLine.split(' ');
    // Parts are split on single spaces, so a doubled space gives four parts and Bad.
    if (parts.size() != 3 || !IsToken(parts[0]) || !parts[2].startsWith("HTTP/1."))
        return HeadParse::Bad;
    const QByteArray& target = parts[1];
    if (!target.startsWith('/') || HasControl(target)) return HeadParse::Bad;

    HttpRequest r;
    r.method = parts[0];
    const int q = target.indexOf('?');
    r.path = q < 0 ? target : target.left(q);
    r.query = q < 0 ? QByteArray() : target.mid(q + 1);
    // A fragment is cut from the query only: in a target without "?", a "#" stays in the path.
    const int fragment = r.query.indexOf('#');
    if (fragment >= 0) r.query.truncate(fragment);

    for (int i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        line.chop(1);
        const int colon = line.indexOf(':');
        // A header line with no colon, or with nothing before it, is Bad.
        if (colon <= 0) return HeadParse::Bad;
        const QByteArray name = line.left(colon).trimmed().toLower();
        if (name.contains(' ') || name.contains('\t')) return HeadParse::Bad;
        // If Last-Event-ID repeats, the last one wins.
        if (name == "last-event-id") r.lastEventId = line.mid(colon + 1).trimmed();
    }
    // out is written only here, so every other result leaves it as it was.
    out = r;
    return HeadParse::Done;
}

QByteArray QueryValue(const QByteArray& query, const QByteArray& name) {
    // The first matching pair wins. Keys are compared before decoding, so a percent-encoded name
    // does not match. "+" becomes a space before percent-decoding, so "%2B" still yields a plus.
    for (const QByteArray& pair : query.split('&')) {
        const int eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        if (key != name) continue;
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        value.replace('+', ' ');
        return QByteArray::fromPercentEncoding(value);
    }
    return {};
}
